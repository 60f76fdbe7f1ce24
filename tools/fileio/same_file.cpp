/*
 * Looks up a small identity record for each path, in a Windows or a POSIX form, and calls the
 * files the same when both lookups succeed and the records match.
 */
#include "fileio/same_file.h"

#include "fileio/input_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace toolfiles {
namespace {

#ifdef _WIN32
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};

bool IdentityOf(const std::string& path, FileIdentity* id) {
    const bool standardInput = NamesStandardInput(path);
    HANDLE h =
        standardInput
            ? GetStdHandle(STD_INPUT_HANDLE)
            : CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, while GetStdHandle gives null when the
    // process has no standard input.
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    // The standard input handle belongs to the whole process; closing it here would break later
    // reads from it.
    if (!standardInput)
        CloseHandle(h);
    if (ok) {
        id->volume = info.dwVolumeSerialNumber;
        id->indexHigh = info.nFileIndexHigh;
        id->indexLow = info.nFileIndexLow;
    }
    return ok;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}
#else
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

bool IdentityOf(const std::string& path, FileIdentity* id) {
    struct stat st;
    // stat follows symbolic links, so a link and its target get the same identity.
    if (stat(path.c_str(), &st) != 0)
        return false;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    return true;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}
#endif

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    FileIdentity ia;
    FileIdentity ib;
    // Both lookups must succeed before the comparison: two missing paths would otherwise match on
    // their zero defaults.
    return IdentityOf(a, &ia) && IdentityOf(b, &ib) && ia == ib;
}

}  // namespace toolfiles
