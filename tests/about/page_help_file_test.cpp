// The help file that the About page names in its page information.
#include "about/page_help_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/import_patch.h"

namespace {

// The help file string comes from CoTaskMemAlloc and belongs to the caller, who must free it with
// CoTaskMemFree.
void FreeInfo(PROPPAGEINFO* info) {
    CoTaskMemFree(info->pszHelpFile);
    info->pszHelpFile = nullptr;
}

TEST(PageHelpFile, NamedAfterTheLocalTopic) {
    struct Case {
        const char* name;
        const char* component;
        const wchar_t* expected;
    };
    // The table keeps only the c_str() pointers of these strings, so they must be declared before
    // it and outlive it.
    const std::string kLongest(260, 'n');
    const std::string kTooLong(261, 'n');
    const Case kCases[] = {
        {"this filter", "Vorn H265 Transcoder", L"VornH265Transcoder.htm"},
        // Blanks, ( ) and - go.
        {"blanks, parentheses and hyphens", "Vorn (Test) H-265 Transcoder",
         L"VornTestH265Transcoder.htm"},
        {"no name", nullptr, L""},
        {"name longer than 260 characters", kTooLong.c_str(), L""},
        // 260 characters are allowed, but the topic and ".htm" do not fit in 260 units.
        {"name too long for the file name", kLongest.c_str(), L""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PROPPAGEINFO info;
        // The fill makes each field start as garbage, so a null or zero found afterwards must have
        // been written by the call.
        std::memset(&info, 0xCD, sizeof(info));
        // A name that gives no usable file name is no error: the call still returns S_OK with an
        // allocated empty string, not a null pointer.
        ASSERT_EQ(S_OK, SetPageHelpFile(&info, c.component));
        ASSERT_NE(nullptr, info.pszHelpFile);
        EXPECT_STREQ(c.expected, info.pszHelpFile);
        EXPECT_EQ(nullptr, info.pszDocString);
        EXPECT_EQ(0u, info.dwHelpContext);
        FreeInfo(&info);
    }
}

// This takes the place of CoTaskMemAlloc, so its signature and calling convention must match.
LPVOID WINAPI FailingTaskMemAlloc(SIZE_T) {
    return nullptr;
}

TEST(PageHelpFile, NoMemoryIsReported) {
    buffers_test::ImportPatch patch("ole32.dll", "CoTaskMemAlloc",
                                    reinterpret_cast<void*>(FailingTaskMemAlloc));
    ASSERT_TRUE(patch.ok());
    PROPPAGEINFO info;
    std::memset(&info, 0xCD, sizeof(info));
    EXPECT_EQ(E_OUTOFMEMORY, SetPageHelpFile(&info, "Vorn H265 Transcoder"));
    // Both pointers must be null after the failure, since a caller that frees them would otherwise
    // pass garbage to CoTaskMemFree.
    EXPECT_EQ(nullptr, info.pszHelpFile);
    EXPECT_EQ(nullptr, info.pszDocString);
}

TEST(PageHelpFile, NoInfo) {
    EXPECT_EQ(E_POINTER, SetPageHelpFile(nullptr, "x"));
}

}  // namespace
