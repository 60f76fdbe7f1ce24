// The help lookup's text rules: topics from component names, the help path list, and
// the joins of its entries with file names. Expected values are worked out by hand from
// the rules beside each case.
#include "about/help_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The order of the steps matters for the web topic. "Vorn (Test) H-265 [x] v1.0" first loses ( )
// and -, giving "Vorn Test H265 [x] v1.0", and only then do blanks and dots turn into hyphens and
// brackets into parentheses. If the removal ran last, it would take out the new hyphens and
// parentheses too.
TEST(HelpText, LocalAndWebTopics) {
    struct Case {
        const char* name;
        const char* component;
        BOOL transform;
        const char* local;
        const char* web;
    };
    const Case kCases[] = {
        {"this filter", "Vorn H265 Transcoder", FALSE, "VornH265Transcoder",
         "Vorn-H265-Transcoder"},
        // Local: blanks and ( ) - go. Web: ( ) - go, then blanks and '.' become '-' and
        // brackets become parentheses.
        {"blanks, parentheses, hyphens, brackets, dots", "Vorn (Test) H-265 [x] v1.0", FALSE,
         "VornTestH265[x]v1.0", "Vorn-Test-H265-(x)-v1-0"},
        {"every topic character", "a\\b/c:d*e?f\"g<h>i|j(k)l-m", FALSE, "abcdefghijklm",
         "abcdefghijklm"},
        // " MF " becomes one blank first; local then drops the blank.
        {"MF token in transform mode", "Video MF Filter", TRUE, "VideoFilter", "Video-Filter"},
        {"MF token kept outside transform mode", "Video MF Filter", FALSE, "VideoMFFilter",
         "Video-MF-Filter"},
        {"no final blank: no token", "Video MF", TRUE, "VideoMF", "Video-MF"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both topics go into the same buffer, so each call has to write its whole result with its
        // NUL. Leftovers of the local topic would show up in the web comparison.
        char out[kHelpTextBytes];
        EXPECT_EQ(0, MakeLocalTopic(c.component, c.transform, out, sizeof(out)));
        EXPECT_STREQ(c.local, out);
        EXPECT_EQ(0, MakeWebTopic(c.component, c.transform, out, sizeof(out)));
        EXPECT_STREQ(c.web, out);
    }
}

// The function takes no target size. A token shrinks from four characters to one and nothing
// grows, so a target as large as the source is enough. In " MF MF " the first four characters
// become one blank, and the remaining "MF " has no leading blank left to make a second token.
TEST(HelpText, StripMfToken) {
    struct Case {
        const char* name;
        const char* src;
        const char* expected;
    };
    const Case kCases[] = {
        {"one token", "Video MF Filter", "Video Filter"},
        {"ends in blank M F without final blank", "Video MF", "Video MF"},
        // The scan goes on after a token, so " MF MF " gives one blank then "MF ".
        {"tokens sharing a blank", " MF MF ", " MF "},
        {"two tokens apart", "a MF b MF c", "a b c"},
        {"lower case is no token", "a mf b", "a mf b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char out[64];
        EXPECT_EQ(0, StripMfToken(c.src, out));
        EXPECT_STREQ(c.expected, out);
        // Source and target may be the same buffer, and the result has to match that of the
        // separate copy.
        char inPlace[64];
        std::strcpy(inPlace, c.src);
        EXPECT_EQ(0, StripMfToken(inPlace, inPlace));
        EXPECT_STREQ(c.expected, inPlace);
    }
    char out[4];
    EXPECT_EQ(-1, StripMfToken(nullptr, out));
    EXPECT_EQ(-1, StripMfToken("x", nullptr));
}

TEST(HelpText, RemoveAndReplace) {
    // RemoveChar drops each match, so doubled and final blanks leave nothing behind.
    // RemoveTopicChars keeps blanks, as "xyz w" shows, which leaves them for the web topic to turn
    // into hyphens.
    char out[32];
    EXPECT_EQ(0, RemoveChar("a b  c ", ' ', out));
    EXPECT_STREQ("abc", out);
    EXPECT_EQ(-1, RemoveChar(nullptr, ' ', out));
    EXPECT_EQ(0, RemoveTopicChars("x(y)-z w", out));
    EXPECT_STREQ("xyz w", out);
    EXPECT_EQ(-1, RemoveTopicChars("x", nullptr));

    char text[] = "a.b.c";
    // The replacement is one character for one, so the length stays the same. The returned pointer
    // is the position of the NUL, here text + 5 for five characters, and a caller can go on from
    // there without measuring the string again.
    char* end = ReplaceChar(text, '.', '-');
    EXPECT_STREQ("a-b-c", text);
    EXPECT_EQ(text + 5, end);
    EXPECT_EQ(nullptr, ReplaceChar(nullptr, '.', '-'));
}

// An empty list counts as one entry. For ";;" the sum is 1 + 2 separators - 1 for the final one =
// 2, while ";a" keeps its empty first entry because its separator is not at the end.
TEST(HelpText, CountListEntries) {
    struct Case {
        const char* list;
        int expected;
    };
    // 1 + separators, minus 1 for a final separator.
    const Case kCases[] = {
        {"", 1}, {"a", 1}, {"a;b", 2}, {"a;b;", 2}, {";", 1}, {";;", 2}, {";a", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.list);
        // No list can give -7, so a call that returned 0 without storing a count would fail the
        // next check.
        int count = -7;
        EXPECT_EQ(0, CountListEntries(c.list, ';', &count));
        EXPECT_EQ(c.expected, count);
    }
    int count = 0;
    EXPECT_EQ(-1, CountListEntries(nullptr, ';', &count));
    EXPECT_EQ(-1, CountListEntries("a", ';', nullptr));
}

TEST(HelpText, GetListEntry) {
    // Indexes start at 0 and an empty entry takes up an index of its own. "one;two;;x" therefore
    // has entries 0 to 3, with entry 2 empty but found (0), while index 5 lies past the end (-2).
    char out[8];
    EXPECT_EQ(0, GetListEntry("one;two;;x", 0, ';', out, sizeof(out)));
    EXPECT_STREQ("one", out);
    EXPECT_EQ(0, GetListEntry("one;two;;x", 1, ';', out, sizeof(out)));
    EXPECT_STREQ("two", out);
    EXPECT_EQ(0, GetListEntry("one;two;;x", 2, ';', out, sizeof(out)));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, GetListEntry("one;two;;x", 3, ';', out, sizeof(out)));
    EXPECT_STREQ("x", out);
    EXPECT_EQ(-2, GetListEntry("one;two;;x", 5, ';', out, sizeof(out)));
    // An entry with 7 characters fits 8 bytes; one with 8 does not, and nothing is kept.
    EXPECT_EQ(0, GetListEntry("a;1234567", 1, ';', out, sizeof(out)));
    EXPECT_STREQ("1234567", out);
    // An entry that is too long gets its own code, -4, apart from -2 for a missing one. The target
    // is emptied, so the "1234567" of the call before cannot be taken for the answer.
    EXPECT_EQ(-4, GetListEntry("a;12345678;b", 1, ';', out, sizeof(out)));
    EXPECT_STREQ("", out);
    EXPECT_EQ(-1, GetListEntry("a", -1, ';', out, sizeof(out)));
    EXPECT_EQ(-1, GetListEntry(nullptr, 0, ';', out, sizeof(out)));
}

TEST(HelpText, MakeHelpPageName) {
    char out[kHelpTextBytes];
    // The third argument picks the ending: 0 gives ".htm" and 1 gives "_UI.htm". The part before
    // it is the local topic, without blanks.
    EXPECT_EQ(0, MakeHelpPageName("Vorn H265 Transcoder", out, 0, sizeof(out)));
    EXPECT_STREQ("VornH265Transcoder.htm", out);
    EXPECT_EQ(0, MakeHelpPageName("Vorn H265 Transcoder", out, 1, sizeof(out)));
    EXPECT_STREQ("VornH265Transcoder_UI.htm", out);
    EXPECT_EQ(-2, MakeHelpPageName(nullptr, out, 0, sizeof(out)));
    // Two limits apply in turn. A name of 260 characters passes the length check, but with ".htm"
    // and the NUL it needs 265 bytes and fails for lack of room (-4). One more character is
    // refused as an argument (-1).
    std::string longest(260, 'n');
    EXPECT_EQ(-4, MakeHelpPageName(longest.c_str(), out, 0, sizeof(out)));
    EXPECT_STREQ("", out);
    std::string tooLong(261, 'n');
    EXPECT_EQ(-1, MakeHelpPageName(tooLong.c_str(), out, 0, sizeof(out)));
    // "ab.htm" needs 7 bytes.
    char small[7];
    EXPECT_EQ(0, MakeHelpPageName("a b", small, 0, sizeof(small)));
    EXPECT_STREQ("ab.htm", small);
    // "ab_UI.htm" needs 10 bytes, so the same name that just fitted with ending 0 fails with
    // ending 1.
    EXPECT_EQ(-4, MakeHelpPageName("a b", small, 1, sizeof(small)));
}

// Only a final backslash counts as a separator already in place. Any other ending, even a slash or
// an empty entry, gets one added, so an empty entry does not mean the current directory.
TEST(HelpText, JoinHelpPath) {
    struct Case {
        const char* name;
        const char* dir;
        const char* expected;
    };
    const Case kCases[] = {
        {"backslash added", "C:\\help", "C:\\help\\f.htm"},
        {"backslash kept", "C:\\help\\", "C:\\help\\f.htm"},
        {"empty entry is the root", "", "\\f.htm"},
        {"a slash is no backslash", "C:/help/", "C:/help/\\f.htm"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char out[kHelpTextBytes];
        EXPECT_TRUE(JoinHelpPath(c.dir, "f.htm", out, sizeof(out)));
        EXPECT_STREQ(c.expected, out);
    }
    // 10 bytes hold "abc\\f.htm" (9 characters and the NUL), and nothing longer.
    char out[10];
    EXPECT_TRUE(JoinHelpPath("abc", "f.htm", out, sizeof(out)));
    EXPECT_STREQ("abc\\f.htm", out);
    // One more character in the directory makes 11 bytes. The failed join leaves an empty string,
    // not a shortened path that might name some other file.
    EXPECT_FALSE(JoinHelpPath("abcd", "f.htm", out, sizeof(out)));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(JoinHelpPath(nullptr, "f.htm", out, sizeof(out)));
}

// These helpers copy all or nothing and never cut a text short. A refused call leaves the earlier
// text in place, unlike the path join, which empties its target.
TEST(HelpText, BoundedCopies) {
    char out[4];
    EXPECT_TRUE(CopyBounded(out, sizeof(out), "abc"));
    EXPECT_STREQ("abc", out);
    EXPECT_FALSE(CopyBounded(out, sizeof(out), "abcd"));
    EXPECT_STREQ("abc", out);
    EXPECT_TRUE(CopyBounded(out, sizeof(out), "a"));
    EXPECT_TRUE(AppendBounded(out, sizeof(out), "b"));
    // "ab" and "cd" make four characters and need five bytes with the NUL, so the target keeps
    // "ab" plus nothing.
    EXPECT_FALSE(AppendBounded(out, sizeof(out), "cd"));
    EXPECT_STREQ("abc", out);
    EXPECT_FALSE(CopyBounded(nullptr, 4, "a"));
    EXPECT_FALSE(CopyBounded(out, 0, "a"));
    // A target with no NUL inside its size is ended at its last byte first.
    std::memset(out, 'x', sizeof(out));
    // The forced NUL at out[3] leaves "xxx", which already fills the four bytes, so "y" is
    // refused. The NUL stays even though the call fails.
    EXPECT_FALSE(AppendBounded(out, sizeof(out), "y"));
    EXPECT_STREQ("xxx", out);
}

}  // namespace
