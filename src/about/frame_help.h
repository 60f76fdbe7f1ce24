// F1 in a property frame: while the About page is active, the frame's window procedure
// is replaced by one that answers WM_HELP with the help lookup.
#pragma once

#include <windows.h>

#include "about/help_text.h"

// The first four bytes of a HelpSubclassRecord, in memory: 'V' 'O' 'R' 'N'.
constexpr DWORD HelpSubclassMarker =
    'V' | ('O' << 8) | ('R' << 16) | (static_cast<DWORD>('N') << 24);

// What the frame's user data points at while it is subclassed.
struct HelpSubclassRecord {
    DWORD marker;
    char name[kHelpTextBytes];
    HWND page;
    WNDPROC previousWndProc;
    LONG_PTR previousUserData;
    BOOL transform;
    // The records alive in this module, so that a frame's user data is recognised as one
    // without reading through a value some other code stored there.
    HelpSubclassRecord* next;
};

// Subclasses the frame, the page's top-level window, so that WM_HELP runs the lookup for
// name wherever the focus is in the frame. A frame already subclassed stays as it is (its
// record keeps its name); S_OK. E_OUTOFMEMORY, frame untouched, when the record cannot be
// made; E_INVALIDARG when the page is a top-level window itself.
HRESULT SubclassFrameForHelp(HWND page, const char* name, BOOL transform);
// Puts back the frame's window procedure, then its user data, and frees the record;
// nothing when the frame is not subclassed. Always S_OK.
HRESULT UnsubclassFrameForHelp(HWND page);
// The frame's window procedure while subclassed.
LRESULT CALLBACK FrameHelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
