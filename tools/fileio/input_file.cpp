#include "fileio/input_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace toolfiles {
namespace {

// A piece's buffer grows by at most this much beyond the bytes already in it.
constexpr size_t kGrowthStep = size_t{1} << 20;

bool Grow(std::vector<uint8_t>* buffer, size_t size) {
    try {
        buffer->resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

InputFile::~InputFile() {
    if (file_)
        std::fclose(file_);
}

bool NamesStandardInput(const std::string& path) {
#ifdef _WIN32
    return path == "/dev/stdin";
#else
    (void)path;
    return false;
#endif
}

bool InputFile::Open(const std::string& path, std::string* error) {
    path_ = path;
#ifdef _WIN32
    if (NamesStandardInput(path)) {
        const int fd = _dup(_fileno(stdin));
        if (fd >= 0) {
            _setmode(fd, _O_BINARY);
            file_ = _fdopen(fd, "rb");
            if (!file_)
                _close(fd);
        }
    } else {
        file_ = std::fopen(path.c_str(), "rb");
    }
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    if (!file_) {
        *error = path + ": cannot open";
        return false;
    }
    return true;
}

size_t InputFile::ReadSome(uint8_t* dst, size_t size) {
    size_t got = 0;
    if (aheadPos_ < ahead_.size()) {
        got = std::min(size, ahead_.size() - aheadPos_);
        std::memcpy(dst, ahead_.data() + aheadPos_, got);
        aheadPos_ += got;
        if (aheadPos_ == ahead_.size()) {
            // Swapping with an empty vector frees the memory, which clear() would keep for the
            // rest of the input.
            std::vector<uint8_t>().swap(ahead_);
            aheadPos_ = 0;
        }
    }
    // A request may span both sources: with 10 bytes stored and 16 wanted, 10 are copied and 6
    // come from fread.
    if (got < size)
        got += std::fread(dst + got, 1, size - got, file_);
    return got;
}

bool InputFile::Peek(size_t limit, std::vector<uint8_t>* head, std::string* error) {
    // The bytes kept from an earlier look stay in front; the file gives the rest.
    std::vector<uint8_t> kept;
    kept.swap(ahead_);
    aheadPos_ = 0;
    if (kept.size() < limit) {
        std::vector<uint8_t> more;
        if (!ReadPiece(limit - kept.size(), &more, error)) {
            ahead_.swap(kept);
            return false;
        }
        try {
            kept.insert(kept.end(), more.begin(), more.end());
        } catch (const std::bad_alloc&) {
            *error = path_ + ": out of memory";
            return false;
        }
    }
    try {
        head->assign(kept.begin(),
                     kept.begin() + static_cast<ptrdiff_t>(std::min(limit, kept.size())));
    } catch (const std::bad_alloc&) {
        *error = path_ + ": out of memory";
        return false;
    }
    ahead_.swap(kept);
    return true;
}

bool InputFile::ReadPiece(size_t want, std::vector<uint8_t>* piece, std::string* error) {
    size_t have = 0;
    for (;;) {
        // After the first step the room doubles: for 5 MiB into an empty buffer the goals are 1,
        // 2, 4 and 5 MiB.
        size_t room = std::min(want, have + std::max(have, kGrowthStep));
        if (piece->size() < room && !Grow(piece, room)) {
            *error = path_ + ": out of memory";
            return false;
        }
        // A reused buffer may already be larger than room, or than want, which caps the goal.
        size_t goal = std::min(want, piece->size());
        size_t got = ReadSome(piece->data() + have, goal - have);
        have += got;
        // Falling short of the goal means the end or an error; ferror below decides which.
        if (have < goal || have == want)
            break;
    }
    piece->resize(have);  // keeps the capacity for the next piece
    if (std::ferror(file_)) {
        *error = path_ + ": read error";
        return false;
    }
    return true;
}

// *error is written only for a read error, so false with *error untouched means the input ended
// early.
bool InputFile::ReadExact(void* dst, size_t size, size_t* got, std::string* error) {
    *got = size ? ReadSome(static_cast<uint8_t*>(dst), size) : 0;
    if (std::ferror(file_)) {
        *error = path_ + ": read error";
        return false;
    }
    return *got == size;
}

bool InputFile::Skip(uint64_t size, std::string* error) {
    // Bytes kept ahead are passed first; the rest by seeking within a regular file.
    size_t fromAhead = 0;
    if (aheadPos_ < ahead_.size()) {
        fromAhead = static_cast<size_t>(std::min<uint64_t>(size, ahead_.size() - aheadPos_));
        aheadPos_ += fromAhead;
    }
    uint64_t rest = size - fromAhead;
    if (rest == 0)
        return true;
    if (Size() >= 0) {
#ifdef _WIN32
        // The stream already stands behind the stored bytes, so only the rest is sought.
        bool moved = _fseeki64(file_, static_cast<int64_t>(rest), SEEK_CUR) == 0;
        int64_t at = moved ? _ftelli64(file_) : -1;
#else
        bool moved = fseeko(file_, static_cast<off_t>(rest), SEEK_CUR) == 0;
        int64_t at = moved ? static_cast<int64_t>(ftello(file_)) : -1;
#endif
        if (!moved || at < 0) {
            *error = path_ + ": cannot seek";
            return false;
        }
        // At offset 90 of a 100-byte file, skipping 20 lands on 110 and gives false.
        return at <= Size();  // a seek past the end succeeds, but the bytes are not there
    }
    // Without a size there is no seeking, so the bytes are read and dropped.
    uint8_t scratch[65536];
    while (rest > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(rest, sizeof scratch));
        size_t got = std::fread(scratch, 1, want, file_);
        rest -= got;
        if (got < want)
            break;
    }
    if (std::ferror(file_)) {
        *error = path_ + ": read error";
        return false;
    }
    return rest == 0;
}

// Asks the open handle rather than the path, so renaming the file meanwhile does not change the
// answer.
int64_t InputFile::Size() const {
#ifdef _WIN32
    struct _stati64 st;
    if (_fstati64(_fileno(file_), &st) != 0 || !(st.st_mode & _S_IFREG))
        return -1;
#else
    struct stat st;
    if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
#endif
    return static_cast<int64_t>(st.st_size);
}

}  // namespace toolfiles
