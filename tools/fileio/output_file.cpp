/*
 * Open chooses between writing in place and creating a temporary file, and a non-empty temp_ is
 * what later tells Commit and Discard that there is a file to rename or remove. Write records a
 * failure in ok_, which Commit checks before it lets the rename happen. A null file_ means no
 * output is in progress. Open and the destructor both go through Discard, so one object can serve
 * several outputs in turn.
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

// Opens a file that did not exist before, so that nothing already there is overwritten.
std::FILE* CreateNew(const std::string& path) {
#ifdef _WIN32
    int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    // The descriptor still belongs to this function when no stream could take it over.
    if (!f)
        _close(fd);
#else
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f)
        close(fd);
#endif
    return f;
}

// True when path names something other than a regular file: a device or a pipe.
bool IsSpecialFile(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    struct stat st;
    // A path that does not exist fails stat and so takes the temporary-file route.
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
#endif
}

// Plain rename on Windows refuses an existing target, hence the separate call with the replace
// flag.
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
    if (IsSpecialFile(path)) {
        file_ = std::fopen(path.c_str(), "wb");
    } else {
        for (int i = 0; i < kTempNameTries && !file_; ++i) {
            // For out.bin in process 42 the first try is out.bin.part-42-0. Staying in the
            // target's folder keeps the rename within one file system.
            temp_ = path + ".part-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(i);
            file_ = CreateNew(temp_);
            // Only a taken name is worth another try; a missing folder would fail the same way
            // each time.
            if (!file_ && errno != EEXIST)
                break;
        }
        // The last name tried was not created here, so Discard must not remove it.
        if (!file_)
            temp_.clear();
    }
    if (!file_) {
        *error = path + ": cannot create";
        return false;
    }
    // setvbuf has to come before the first write. Without the memory, stdio's own buffer serves.
    buffer_.reset(new (std::nothrow) char[kBufferBytes]);
    if (buffer_)
        std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!file_ || !ok_)
        return false;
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
    // fclose stands first so that the stream is closed even after a failure, and its result counts
    // because closing can fail too.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && !temp_.empty() && !ReplaceWith(temp_, path_)) {
        *error = path_ + ": cannot replace with the finished output";
        std::remove(temp_.c_str());
        temp_.clear();
        return false;
    }
    if (!ok) {
        *error = path_ + ": write error";
        if (!temp_.empty())
            std::remove(temp_.c_str());
    }
    temp_.clear();
    return ok;
}

void OutputFile::Discard() {
    if (file_) {
        // Closing comes first: it still flushes through buffer_, and Windows does not normally
        // remove an open file.
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::remove(temp_.c_str());
        temp_.clear();
    }
    buffer_.reset();
}

}  // namespace toolfiles
