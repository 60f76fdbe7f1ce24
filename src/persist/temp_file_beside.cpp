/*
 * Replaces a target file by way of a temporary one in its folder. Create comes first, since it
 * sets the path the other steps use; WriteFrom then fills the file from a stream, while Flush
 * forces content already in it to disk. MoveOver comes last. m_bExists is true from creation until
 * the move succeeds, and the destructor deletes the file while it holds.
 */
#include "persist/temp_file_beside.h"

#include "atl/handles.h"
#include "atl/text.h"
#include "buffers/last_error.h"
#include "persist/xml_paths.h"

namespace {

constexpr ULONG kFileChunk = 1024;

}  // namespace

CTempFileBeside::~CTempFileBeside() {
    if (m_bExists)
        DeleteFileA(m_path);
}

HRESULT CTempFileBeside::Create(const char* target) {
    const DWORD attributes = GetFileAttributesA(target);
    // INVALID_FILE_ATTRIBUTES has every bit set, so a missing target would look read-only without
    // the first test.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return E_ACCESSDENIED;
    VtNarrowText folder;
    HRESULT hr = GetPathDirectory(target, TRUE, &folder);
    if (FAILED(hr))
        return hr;
    // The 0 makes the call pick an unused name and create the file, which reserves it.
    if (!GetTempFileNameA(folder.Length() > 0 ? folder.Get() : ".", "vts", 0, m_path))
        return FailureFromLastError();
    m_bExists = true;
    return S_OK;
}

HRESULT CTempFileBeside::WriteFrom(IStream* stream) {
    VtFileHandle file(CreateFileA(m_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FailureFromLastError();
    BYTE chunk[kFileChunk];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, kFileChunk, &got);
        if (FAILED(hr))
            return hr;
        // Only a read of zero bytes ends the copy; a short one is written and the loop goes on.
        if (got == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(file.Get(), chunk, got, &written, nullptr))
            return FailureFromLastError();
        if (written != got)
            return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }
    return FlushFileBuffers(file.Get()) ? S_OK : FailureFromLastError();
}

HRESULT CTempFileBeside::Flush() {
    // OPEN_EXISTING keeps the content that CREATE_ALWAYS would empty.
    VtFileHandle file(CreateFileA(m_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FailureFromLastError();
    return FlushFileBuffers(file.Get()) ? S_OK : FailureFromLastError();
}

HRESULT CTempFileBeside::MoveOver(const char* target) {
    if (!MoveFileExA(m_path, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FailureFromLastError();
    m_bExists = false;
    return S_OK;
}
