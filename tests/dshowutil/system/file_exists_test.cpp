// The file test of the help lookup: files and folders exist, missing paths do not.
#include "dshowutil/system/file_exists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/test_files.h"

namespace {

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());  // the temporary folder's path is ASCII
}

TEST(FileExists, FileFolderAndMissingPath) {
    const std::string dir = vt_test::TempDir();
    const std::string file = dir + "\\file_exists_test.txt";
    // "wb" creates the file or empties one left by an earlier run, and the assertion stops the
    // test before a null handle reaches fputs.
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("x", f);
    std::fclose(f);
    const std::string missing = dir + "\\file_exists_missing.txt";
    // The result is ignored because the file is normally absent; only its absence afterwards
    // matters to the "missing file" case.
    std::remove(missing.c_str());

    struct Case {
        const char* name;
        std::string path;
        BOOL exists;
    };
    const Case kCases[] = {
        {"file", file, TRUE},
        {"folder", dir, TRUE},
        {"missing file", missing, FALSE},
        {"below a missing folder", dir + "\\no_such_folder\\x.txt", FALSE},
        {"empty path", "", FALSE},
    };
    for (const Case& c : kCases) {
        // EXPECT_EQ compares with TRUE, which is 1, so another nonzero answer would fail here.
        EXPECT_EQ(c.exists, FileExistsA(c.path.c_str())) << c.name;
        EXPECT_EQ(c.exists, FileExistsW(Widen(c.path).c_str())) << c.name;
    }
    // Null is checked outside the table because a std::string path cannot hold it.
    EXPECT_FALSE(FileExistsA(nullptr));
    EXPECT_FALSE(FileExistsW(nullptr));
    std::remove(file.c_str());
}

}  // namespace
