// An input read once, front to back, in pieces: a regular file, a pipe or /dev/stdin
// alike. Bytes taken ahead of the pieces (to look at the stream's head) stay in front of
// them, so that nothing read is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace toolfiles {

// Under Wine the server opens files by their Unix names, so /dev/stdin would be the
// server's own standard input: on Windows that name stands for this process's.
bool NamesStandardInput(const std::string& path);

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const std::string& path, std::string* error);
    // Reads up to `limit` bytes from the front into *head and keeps them for the pieces
    // that follow. Call before any piece; a later call with a larger limit reads on
    // behind the bytes already kept, so a pipe loses nothing to a second look.
    bool Peek(size_t limit, std::vector<uint8_t>* head, std::string* error);
    // Fills *piece with the next `want` bytes, fewer only at the end of the input. The
    // buffer grows with the bytes that really arrive, so a huge `want` on a small input
    // allocates only what the input holds. False, with *error, on a read error or no
    // memory; an empty *piece means the end.
    bool ReadPiece(size_t want, std::vector<uint8_t>* piece, std::string* error);
    // Exactly `size` bytes into dst; false at the end of the input or on a read error,
    // with *got the bytes that were there.
    bool ReadExact(void* dst, size_t size, size_t* got, std::string* error);

    // Passes over `size` bytes, seeking where the input allows it; false at the end of
    // the input (as far as it can tell) or on an error.
    bool Skip(uint64_t size, std::string* error);
    // The input's size, or -1 when it has none (a pipe).
    int64_t Size() const;

private:
    size_t ReadSome(uint8_t* dst, size_t size);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<uint8_t> ahead_;
    size_t aheadPos_ = 0;
};

}  // namespace toolfiles
