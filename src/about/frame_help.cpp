#include "about/frame_help.h"

#include <new>

#include "about/help_lookup.h"
#include "about/help_shell.h"

namespace {

SRWLOCK g_recordsLock = SRWLOCK_INIT;
HelpSubclassRecord* g_records = nullptr;

void AddRecord(HelpSubclassRecord* record) {
    AcquireSRWLockExclusive(&g_recordsLock);
    record->next = g_records;
    g_records = record;
    ReleaseSRWLockExclusive(&g_recordsLock);
}

void RemoveRecord(HelpSubclassRecord* record) {
    AcquireSRWLockExclusive(&g_recordsLock);
    // Walks the links rather than the records, so removing the first record needs no special case:
    // link then points at g_records itself.
    for (HelpSubclassRecord** link = &g_records; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_recordsLock);
}

// The frame's record, when its user data is one of ours. A frame's user data may be
// anything its owner stored, so it is compared with the records alive before it is read.
HelpSubclassRecord* RecordOf(HWND frame) {
    if (!frame)
        return nullptr;
    auto* data = reinterpret_cast<HelpSubclassRecord*>(GetWindowLongPtrA(frame, GWLP_USERDATA));
    if (!data)
        return nullptr;
    HelpSubclassRecord* found = nullptr;
    AcquireSRWLockShared(&g_recordsLock);
    for (HelpSubclassRecord* record = g_records; record; record = record->next) {
        if (record == data) {
            found = record;
            break;
        }
    }
    ReleaseSRWLockShared(&g_recordsLock);
    // The marker is read only after the pointer matched a listed record, never through a foreign
    // value.
    return found && found->marker == HelpSubclassMarker ? found : nullptr;
}

// The frame is the page's top-level window, not its parent: a property frame may hold
// the page in a dialog of its own, and F1 on the frame's buttons reaches only the frame.
// None for a page that is a top-level window itself.
HWND FrameOf(HWND page) {
    if (!page)
        return nullptr;
    HWND frame = GetAncestor(page, GA_ROOT);
    return frame != page ? frame : nullptr;
}

}  // namespace

HRESULT SubclassFrameForHelp(HWND page, const char* name, BOOL transform) {
    HWND frame = FrameOf(page);
    if (!frame)
        return E_INVALIDARG;
    if (RecordOf(frame))
        return S_OK;
    auto* record = new (std::nothrow) HelpSubclassRecord;
    if (!record)
        return E_OUTOFMEMORY;
    record->marker = HelpSubclassMarker;
    CopyBounded(record->name, sizeof(record->name), name);
    record->page = page;
    record->transform = transform;
    record->previousUserData = GetWindowLongPtrA(frame, GWLP_USERDATA);
    AddRecord(record);
    SetWindowLongPtrA(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    record->previousWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameHelpWndProc)));
    return S_OK;
}

HRESULT UnsubclassFrameForHelp(HWND page) {
    HWND frame = FrameOf(page);
    HelpSubclassRecord* record = RecordOf(frame);
    if (!record)
        return S_OK;
    SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->previousWndProc));
    SetWindowLongPtrA(frame, GWLP_USERDATA, record->previousUserData);
    RemoveRecord(record);
    delete record;
    return S_OK;
}

LRESULT CALLBACK FrameHelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HelpSubclassRecord* record = RecordOf(hwnd);
    if (!record)
        return 0;
    if (msg == WM_HELP) {
        // A nonzero result means no help was shown, hence the message box. WM_HELP ends here
        // either way and does not reach the previous procedure.
        if (LaunchFilterHelp(record->name, record->transform) != 0)
            ShowHelpMessage(nullptr, kCantFindHelpText, record->name, MB_OK);
        return TRUE;
    }
    return CallWindowProcA(record->previousWndProc, hwnd, msg, wParam, lParam);
}
