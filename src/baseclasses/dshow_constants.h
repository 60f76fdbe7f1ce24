// The DirectShow result codes and event codes the layer answers and sends, from
// mingw-w64's headers. Any the headers lack are defined here once, with their
// published values.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <evcode.h>
#include <vfwmsgs.h>
