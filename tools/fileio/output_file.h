// An output file that appears under its name only when complete. The bytes go to a
// temporary file in its folder (part-PID-N.tmp), through a large buffer, and Commit
// renames that file over the name; a failure, destruction without Commit, or an
// interruption (see interrupt_cleanup.h) removes it, so no partial output is ever left.
// An existing output that is not a regular file (a device, a pipe) is written in place:
// there is nothing to rename there and nothing is left behind.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace toolfiles {

class OutputFile {
public:
    // Writes reach the file in blocks of this size at least, not one call per piece.
    static constexpr size_t kBufferBytes = size_t{1} << 20;

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with *error naming the path and the system's reason, when the temporary file
    // cannot be made.
    bool Open(const std::string& path, std::string* error);
    // False once any write has failed; the failure sticks.
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames. False, with *error, on any write, close or rename
    // failure; the temporary file is gone then.
    bool Commit(std::string* error);
    // Closes and removes the temporary file, if any.
    void Discard();

    bool ok() const { return file_ != nullptr && ok_; }

private:
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::string path_;
    std::string temp_;  // empty when written in place
    int cleanup_ = -1;  // the temporary file's registration for interruptions
    bool ok_ = true;
};

}  // namespace toolfiles
