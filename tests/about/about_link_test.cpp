// The About page's web link: the name folding and the bounds of the copy and the link.
#include "about/about_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kPrefix =
    "https://www.vorntech.example/?utm_source=vt-h265&utm_medium=about_dialog&utm_campaign=";

std::string Link(const std::string& folded) {
    return kPrefix + folded + "&SrcOrigin=" + folded;
}

TEST(AboutLink, FoldsTheName) {
    struct Case {
        const char* name;
        const char* component;
        const char* folded;
    };
    const Case kCases[] = {
        {"this filter", "Vorn H265 Transcoder", "Vorn-H265-Transcoder"},
        {"the default name", "Vorn Multimedia Component", "Vorn-Multimedia-Component"},
        // The tail from '(' goes with the blank before it; then blanks become '-' and
        // brackets parentheses.
        {"version tail and brackets", "Decoder [2] (3.0)", "Decoder-(2)"},
        {"several blanks before the tail", "Decoder   (3.0)", "Decoder"},
        {"slash and dots", "A/B.C D", "A-B-C-D"},
        {"only a tail", "(x)", ""},
        {"blank at the end without a tail", "Name ", "Name-"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char out[260];
        BuildAboutLink(out, sizeof(out), c.component);
        EXPECT_EQ(Link(c.folded), out);
        char inPlace[64];
        std::strcpy(inPlace, c.component);
        FoldLinkName(inPlace);
        EXPECT_STREQ(c.folded, inPlace);
    }
}

TEST(AboutLink, LongNameIsCutToTheCopy) {
    // 259 characters: the folded copy keeps the first 99, and the 260-byte link ends
    // where the bytes run out.
    std::string name(259, 'n');
    char out[260];
    std::memset(out, 'x', sizeof(out));
    BuildAboutLink(out, sizeof(out), name.c_str());
    std::string expected = Link(std::string(99, 'n')).substr(0, 259);
    EXPECT_EQ(expected, out);
}

TEST(AboutLink, ShortTargetIsCut) {
    char out[21];
    BuildAboutLink(out, sizeof(out), "Vorn H265 Transcoder");
    EXPECT_EQ(kPrefix.substr(0, 20), out);
    char one[1] = {'x'};
    BuildAboutLink(one, sizeof(one), "Vorn");
    EXPECT_EQ(0, one[0]);
    BuildAboutLink(nullptr, 10, "Vorn");  // nothing to write to, no crash
}

TEST(AboutLink, NullNameIsEmpty) {
    char out[260];
    BuildAboutLink(out, sizeof(out), nullptr);
    EXPECT_EQ(Link(""), out);
}

}  // namespace
