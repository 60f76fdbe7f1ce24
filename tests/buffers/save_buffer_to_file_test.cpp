// SaveBufferToFile into the test scratch folder. Short and failed writes are made by
// replacing this executable's import of WriteFile for the length of one call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffers/save_buffer_to_file.h"
#include "common/test_files.h"
#include "common/import_patch.h"

using buffers_test::ImportPatch;

namespace {

// Both replacements are called through the import slot in place of the real function, so their
// parameters and WINAPI calling convention must match this type exactly.
typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
// Filled from the patch before the code under test runs; the replacements call through it, so it
// must be set before either of them is reached.
WriteFileFunction g_realWriteFile = nullptr;

// Writes half the bytes and reports success with no error.
BOOL WINAPI HalfWriteFile(HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED ov) {
    BOOL ok = g_realWriteFile(h, data, n / 2, written, ov);
    // Leaves no error code behind, so the byte count in *written is the only sign that the write
    // fell short.
    SetLastError(0);
    return ok;
}

// Writes half the bytes and fails as a full disk does.
BOOL WINAPI DiskFullWriteFile(HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED ov) {
    g_realWriteFile(h, data, n / 2, written, ov);
    // Set after the real write, because that call may change the last error itself.
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// A fresh path in the scratch folder; any file left by an earlier run is removed.
std::string FreshPath(const char* name) {
    std::string path = vt_test::TempDir() + "/" + name;
    // SaveBufferToFile refuses an existing file, so a leftover would fail the next run. The result
    // is ignored because the file is usually absent.
    DeleteFileA(path.c_str());
    return path;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<uint8_t> Bytes(const char* s) {
    // strlen stops at the first NUL, so the terminator is left out and s must be text without zero
    // bytes.
    return std::vector<uint8_t>(s, s + strlen(s));
}

}  // namespace

TEST(SaveBufferToFile, WritesANewFile) {
    std::string path = FreshPath("buffers_save_new.bin");
    const char data[] = "0123456789";
    ASSERT_EQ(SaveBufferToFile(path.c_str(), data, 10), S_OK);
    // data holds 11 bytes with its terminator but only 10 were passed, so the file must end at
    // '9'.
    EXPECT_EQ(vt_test::ReadFileBytes(path), Bytes(data));

    std::string empty = FreshPath("buffers_save_empty.bin");
    ASSERT_EQ(SaveBufferToFile(empty.c_str(), data, 0), S_OK);
    // An empty result alone could also mean that the file is missing; ok tells the two apart.
    bool ok = false;
    EXPECT_TRUE(vt_test::ReadFileBytes(empty, &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(SaveBufferToFile, ExistingFileIsNotOverwritten) {
    std::string path = FreshPath("buffers_save_existing.bin");
    ASSERT_EQ(SaveBufferToFile(path.c_str(), "first", 5), S_OK);
    // The second content differs in text and length, so both truncating and overwriting would show
    // in the bytes read back.
    EXPECT_EQ(SaveBufferToFile(path.c_str(), "second", 6), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    EXPECT_EQ(vt_test::ReadFileBytes(path), Bytes("first"));
}

TEST(SaveBufferToFile, MissingFolder) {
    std::string path = vt_test::TempDir() + "/no_such_folder/buffers_save.bin";
    EXPECT_EQ(SaveBufferToFile(path.c_str(), "x", 1), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

TEST(SaveBufferToFile, BadArgumentsCreateNoFile) {
    std::string path = FreshPath("buffers_save_refused.bin");
    EXPECT_EQ(SaveBufferToFile(path.c_str(), "x", -1), E_INVALIDARG);
    EXPECT_EQ(SaveBufferToFile(path.c_str(), nullptr, 4), E_POINTER);
    EXPECT_EQ(SaveBufferToFile(nullptr, "x", 1), E_POINTER);
    EXPECT_FALSE(Exists(path));
}

TEST(SaveBufferToFile, FailedAndShortWritesAreReported) {
    struct Case {
        const char* name;
        const char* file;
        WriteFileFunction write;
        HRESULT expected;
    };
    const Case kCases[] = {
        {"short write with no error", "buffers_save_short.bin", HalfWriteFile, E_FAIL},
        {"failed write", "buffers_save_full.bin", DiskFullWriteFile,
         HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string path = FreshPath(c.file);
        HRESULT hr;
        {
            // The inner block ends the patch before the checks, so the file is read back with the
            // real import in place.
            ImportPatch patch("kernel32.dll", "WriteFile", reinterpret_cast<void*>(c.write));
            ASSERT_TRUE(patch.ok()) << "WriteFile is not imported from kernel32.dll";
            g_realWriteFile = reinterpret_cast<WriteFileFunction>(patch.original());
            // Both replacements halve the 8 bytes to 4, which is why "0123" is expected on disk.
            hr = SaveBufferToFile(path.c_str(), "01234567", 8);
        }
        EXPECT_EQ(hr, c.expected);
        // The part written stays in place.
        EXPECT_EQ(vt_test::ReadFileBytes(path), Bytes("0123"));
    }
}
