// The player's type lists read entry by entry.
#include <gtest/gtest.h>

#include "dshowutil/registry/extension_list.h"

namespace {

TEST(ExtensionListTest, NamesAnExtensionByAWholeEntry) {
    struct Case {
        const char* name;
        const char* list;
        const char* extension;
        bool named;
    };
    const Case kCases[] = {
        {"the same entry", "*.rv", ".rv", true},
        {"among others", "*.rm;*.rv;*.ra", ".rv", true},
        {"written without the star", ".rv", ".rv", true},
        {"written bare", "rv", ".rv", true},
        {"the extension written with a star", "*.rv", "*.rv", true},
        {"a longer extension holds the text", "*.rvx", ".rv", false},
        {"a shorter extension lies inside it", "*.r", ".rv", false},
        {"another entry ends with it", "*.xrv", ".rv", false},
        {"case counts", "*.RV", ".rv", false},
        {"empty entries between", ";;*.rv;", ".rv", true},
        {"an empty list", "", ".rv", false},
        {"an empty extension", "*.rv;", "", false},
        {"a dot alone names nothing", "*.", ".", false},
        {"a MIME entry", "video/x-vorn;.vtx1", "video/x-vorn", true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.named, ExtensionListNames(c.list, c.extension)) << c.name;
    }
    EXPECT_FALSE(ExtensionListNames(nullptr, ".rv"));
    EXPECT_FALSE(ExtensionListNames("*.rv", nullptr));
}

TEST(ExtensionListTest, WithinTheTextsWhenEveryEntryIsTheirs) {
    const char* const kOurs[] = {"*.rv", nullptr, "*.rvs;.rva"};
    struct Case {
        const char* name;
        const char* list;
        bool within;
    };
    const Case kCases[] = {
        {"one of ours", "*.rv", true},
        {"ours in another spelling", "rv", true},
        {"two of ours, from two texts", "*.rv;*.rvs", true},
        {"ours and another's", "*.rm;*.rv", false},
        {"another's, inside ours", "*.r", false},
        {"another's, holding ours", "*.rvx", false},
        {"ours with empty entries", "*.rva;;", true},
        {"no entry at all", ";;", false},
        {"empty", "", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.within, ExtensionListWithin(c.list, kOurs, 3)) << c.name;
    }
    EXPECT_FALSE(ExtensionListWithin("*.rv", kOurs, 0));
    EXPECT_FALSE(ExtensionListWithin("*.rv", nullptr, 3));
    EXPECT_FALSE(ExtensionListWithin(nullptr, kOurs, 3));
}

}  // namespace
