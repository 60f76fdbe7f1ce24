// Shows the transcoder's property pages in the system's property frame, as graph
// editors do.
#pragma once

#include <windows.h>

#include <string>

// Creates the filter through COM and shows its pages (those its ISpecifyPropertyPages
// names, else its About page) in OleCreatePropertyFrame, until the frame is closed or,
// with closeAfterMs above 0, until that time has passed. 0 on success, else sets *error.
// REGDB_E_CLASSNOTREG in *hr when the server is not registered.
int ShowTranscoderPropertyFrame(DWORD closeAfterMs, HRESULT* hr, std::string* error);
