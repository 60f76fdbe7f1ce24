#include "buffers/save_buffer_to_file.h"

#include "buffers/last_error.h"

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : m_h(h) {}
    ~FileHandle() {
        if (valid())
            CloseHandle(m_h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not NULL; the destructor closes
    // neither.
    bool valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h;
};

}  // namespace

HRESULT SaveBufferToFile(const char* path, const void* data, int n) {
    if (!path || (n > 0 && !data))
        return E_POINTER;
    if (n < 0)
        return E_INVALIDARG;
    FileHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return FailureFromLastError();
    DWORD written = 0;
    if (WriteFile(file.get(), data, static_cast<DWORD>(n), &written, nullptr) &&
        written == static_cast<DWORD>(n))
        return S_OK;
    // Read before the handle closes, which may change it.
    return FailureFromLastError();
}
