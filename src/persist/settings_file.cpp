/*
 * Bounds a settings file's size before its bytes are used. One function reads the whole file
 * through a single handle, so the size it checks belongs to the file it reads; the other asks by
 * path alone and reads nothing. Both accept a file of exactly the limit.
 */
#include "persist/settings_file.h"

#include "atl/handles.h"
#include "buffers/last_error.h"

namespace {

HRESULT SizeWithinLimit(HANDLE file, ULONG* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length))
        return FailureFromLastError();
    // The negative test comes before the cast, which would turn such a length into a huge one.
    if (length.QuadPart < 0 || static_cast<ULONGLONG>(length.QuadPart) > kMaxSettingsFileSize)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    *size = static_cast<ULONG>(length.QuadPart);
    return S_OK;
}

}  // namespace

HRESULT ReadSettingsFile(const WCHAR* path, HGLOBAL* block, ULONG* size) {
    *block = nullptr;
    *size = 0;
    if (!path)
        return E_POINTER;
    VtFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FailureFromLastError();
    ULONG length = 0;
    HRESULT hr = SizeWithinLimit(file.Get(), &length);
    if (FAILED(hr))
        return hr;
    // A movable block of zero bytes cannot be locked, so an empty file gets one byte while *size
    // stays 0.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, length == 0 ? 1 : length);
    if (!memory)
        return E_OUTOFMEMORY;
    BYTE* p = static_cast<BYTE*>(GlobalLock(memory));
    ULONG done = 0;
    hr = p ? S_OK : E_OUTOFMEMORY;
    // ReadFile may deliver fewer bytes than asked, so each pass continues at p + done.
    while (SUCCEEDED(hr) && done < length) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), p + done, length - done, &got, nullptr))
            hr = FailureFromLastError();
        else if (got == 0)
            hr = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);  // shorter than it was a moment ago
        done += got;
    }
    if (p)
        GlobalUnlock(memory);
    if (FAILED(hr)) {
        GlobalFree(memory);
        return hr;
    }
    *block = memory;
    *size = length;
    return S_OK;
}

HRESULT CheckSettingsFileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return S_OK;  // no file: nothing to read
    // Both halves count: high 1 and low 0 mean 4294967296 bytes, which the low half alone would
    // show as 0.
    const ULONGLONG length = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return length > kMaxSettingsFileSize ? HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) : S_OK;
}
