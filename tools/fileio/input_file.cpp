#include "fileio/input_file.h"

#include <algorithm>
#include <cstring>
#include <new>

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

bool InputFile::Open(const std::string& path, std::string* error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "rb");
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
            std::vector<uint8_t>().swap(ahead_);
            aheadPos_ = 0;
        }
    }
    if (got < size)
        got += std::fread(dst + got, 1, size - got, file_);
    return got;
}

bool InputFile::Peek(size_t limit, std::vector<uint8_t>* head, std::string* error) {
    head->clear();
    if (!ReadPiece(limit, head, error))
        return false;
    ahead_ = *head;
    aheadPos_ = 0;
    return true;
}

bool InputFile::ReadPiece(size_t want, std::vector<uint8_t>* piece, std::string* error) {
    size_t have = 0;
    for (;;) {
        size_t room = std::min(want, have + std::max(have, kGrowthStep));
        if (piece->size() < room && !Grow(piece, room)) {
            *error = path_ + ": out of memory";
            return false;
        }
        size_t goal = std::min(want, piece->size());
        size_t got = ReadSome(piece->data() + have, goal - have);
        have += got;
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

bool InputFile::ReadExact(void* dst, size_t size, size_t* got, std::string* error) {
    *got = size ? ReadSome(static_cast<uint8_t*>(dst), size) : 0;
    if (std::ferror(file_)) {
        *error = path_ + ": read error";
        return false;
    }
    return *got == size;
}

}  // namespace toolfiles
