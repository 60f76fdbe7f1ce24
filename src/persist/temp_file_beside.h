// The temporary file through which a save replaces a settings file: made in the
// target's folder (so that the move stays within one volume), written, flushed to the
// disk, and only then moved over the target. Deleted when it goes unless it was moved.
#pragma once

#include <windows.h>
#include <objidl.h>

class CTempFileBeside {
public:
    CTempFileBeside() = default;
    CTempFileBeside(const CTempFileBeside&) = delete;
    CTempFileBeside& operator=(const CTempFileBeside&) = delete;
    ~CTempFileBeside();

    // Makes the (empty) file. A read-only target is refused with E_ACCESSDENIED before
    // anything is done, as MoveFileEx on Windows refuses to replace it (Wine, run as
    // root, would).
    HRESULT Create(const char* target);
    // The stream's bytes from its current position to its end become the file's
    // content, flushed to the disk.
    HRESULT WriteFrom(IStream* stream);
    // Flushes what others wrote into the file by its path.
    HRESULT Flush();
    HRESULT MoveOver(const char* target);

    const char* Path() const { return m_path; }

private:
    char m_path[MAX_PATH] = {};
    bool m_bExists = false;
};
