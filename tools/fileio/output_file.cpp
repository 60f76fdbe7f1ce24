/*
 * Open takes one of two routes: a special file is opened directly, while another path gets a new
 * temporary file, whose name goes into temp_ and is registered for removal. Write passes bytes to
 * stdio and notes a failure in ok_, which Commit checks before it renames. An empty temp_ means
 * nothing to rename or remove, a null file_ that no output is open. Commit and Discard both return
 * to that state, so Open can follow either.
 */
#include "fileio/output_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "fileio/interrupt_cleanup.h"

namespace toolfiles {
namespace {

// Enough tries to step past leftovers of processes that were killed.
constexpr int kTempNameTries = 100;

int CurrentProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

std::string ErrnoReason(int error) {
    return std::strerror(error);
}

#ifdef _WIN32
std::string SystemReason(DWORD error) {
    char text[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line break, unwanted inside an error line: "Access
    // is denied.\r\n" becomes "Access is denied". When nothing is left, the error number is given
    // instead.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.' ||
                     text[n - 1] == ' ')) {
        --n;
    }
    return n > 0 ? std::string(text, n) : "error " + std::to_string(error);
}
#endif

// Opens a file that did not exist before, so that nothing already there is overwritten.
// On failure *reason says why and *exists whether a file of that name was in the way.
std::FILE* CreateNew(const std::string& path, std::string* reason, bool* exists) {
#ifdef _WIN32
    // Shared for deletion: the console handler removes the file while it is open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        *reason = SystemReason(error);
        return nullptr;
    }
    // On success the descriptor owns the handle, so a later failure closes only the descriptor;
    // when this call itself fails, the handle still has to be closed.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        *exists = false;
        *reason = ErrnoReason(errno);
        CloseHandle(h);
        DeleteFileA(path.c_str());
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) {
        *exists = false;
        *reason = ErrnoReason(errno);
        _close(fd);
        DeleteFileA(path.c_str());
    }
#else
    // O_EXCL makes an existing name fail with EEXIST, which *exists passes on as the sign to try
    // another name.
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *exists = errno == EEXIST;
        *reason = ErrnoReason(errno);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        *exists = false;
        *reason = ErrnoReason(errno);
        close(fd);
        unlink(path.c_str());
    }
#endif
    return f;
}

// True when path names something other than a regular file: a device or a pipe.
bool IsSpecialFile(const std::string& path) {
#ifdef _WIN32
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD type = GetFileType(h);
    CloseHandle(h);
    return type != FILE_TYPE_DISK;
#else
    struct stat st;
    // A path that does not exist yet fails stat and counts as ordinary, which sends Open to the
    // temporary file.
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
#endif
}

// A short name in the output's folder: a name beside it made from its own could be
// longer than a name may be.
std::string TemporaryName(const std::string& path, int attempt) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\:");
#else
    const size_t slash = path.rfind('/');
#endif
    // The separator stays in folder: for process 812 and attempt 0, "out/a.bin" gives
    // "out/part-812-0.tmp" and plain "a.bin" gives "part-812-0.tmp".
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + "part-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(attempt) +
           ".tmp";
}

bool ReplaceWith(const std::string& temp, const std::string& path) {
#ifdef _WIN32
    return MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(temp.c_str(), path.c_str()) == 0;
#endif
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Open(const std::string& path, std::string* error) {
    Discard();
    path_ = path;
    ok_ = true;
    temp_.clear();
    std::string reason;
    if (IsSpecialFile(path)) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            reason = ErrnoReason(errno);
    } else {
        InterruptsHeld held;
        bool exists = true;
        // exists starts true so that the first try runs. Only a name already taken leads to
        // another try; a missing folder, say, ends the loop at once with that try's reason.
        for (int i = 0; i < kTempNameTries && !file_ && exists; ++i) {
            temp_ = TemporaryName(path, i);
            file_ = CreateNew(temp_, &reason, &exists);
        }
        if (file_)
            cleanup_ = RegisterTemporaryFile(temp_);
        else
            temp_.clear();
    }
    if (!file_) {
        *error = path + ": cannot create: " + reason;
        return false;
    }
    // Without memory for it the stream keeps its default buffering. setvbuf must come before the
    // first write, and the buffer must outlive the stream, so it is freed only after fclose.
    buffer_.reset(new (std::nothrow) char[kBufferBytes]);
    if (buffer_)
        std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!file_ || !ok_)
        return false;
    // A size of 0 skips fwrite, so data may be null then.
    if (size != 0 && std::fwrite(data, 1, size, file_) != size)
        ok_ = false;
    return ok_;
}

bool OutputFile::Commit(std::string* error) {
    if (!file_) {
        *error = path_ + ": not open";
        return false;
    }
    bool ok = ok_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose stands first so that it runs even after an earlier failure. Closing before the rename
    // means that an error seen only at close leaves the old output untouched.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    InterruptsHeld held;
    if (ok && !temp_.empty() && !ReplaceWith(temp_, path_)) {
        *error = path_ + ": cannot replace with the finished output";
        ok = false;
    } else if (!ok) {
        *error = path_ + ": write error";
    }
    if (!ok && !temp_.empty())
        std::remove(temp_.c_str());
    ForgetTemporaryFile(cleanup_);
    cleanup_ = -1;
    temp_.clear();
    return ok;
}

// Can be repeated; after Commit only the buffer is left to free.
void OutputFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        InterruptsHeld held;
        std::remove(temp_.c_str());
        ForgetTemporaryFile(cleanup_);
        cleanup_ = -1;
        temp_.clear();
    }
    buffer_.reset();
}

}  // namespace toolfiles
