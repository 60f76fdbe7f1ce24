// Text operations: one terminating NUL, counted in the size; one NUL dropped before
// appending, one added after.
#include <gtest/gtest.h>

#include <string>

#include "buffer_test_support.h"
#include "buffers/buffer.h"

using namespace std::string_literals;
using buffers_test::Content;
using buffers_test::Fill;
using buffers_test::ReallocHook;
using buffers_test::Snapshot;
using buffers_test::Unchanged;

TEST(BufferText, AppendCharKeepsOneTerminator) {
    struct Case {
        const char* name;
        std::string initial;
        std::string expected;
    };
    // The s suffix keeps the NULs inside each literal; without it the string would end at the
    // first one. For "ab\0" the NUL is dropped, then 'c' and a new NUL are added, so 3 bytes
    // become 4.
    const Case kCases[] = {
        {"empty buffer", ""s, "c\0"s},
        {"text", "ab\0"s, "abc\0"s},
        {"raw bytes", "ab"s, "abc\0"s},
        // Only one NUL is dropped: the other stays inside the text.
        {"two trailing NULs", "a\0\0"s, "a\0c\0"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        Fill(&b, c.initial);
        ASSERT_EQ(b.AppendChar('c'), S_OK);
        EXPECT_EQ(Content(b), c.expected);
    }
}

TEST(BufferText, AppendTextJoinsTwoTexts) {
    struct Case {
        const char* name;
        std::string initial;
        std::string other;
        std::string expected;
    };
    const Case kCases[] = {
        {"text to text", "ab\0"s, "cd\0"s, "abcd\0"s},
        {"raw bytes to text", "ab\0"s, "cd"s, "abcd\0"s},
        {"text to raw bytes", "ab"s, "cd\0"s, "abcd\0"s},
        {"empty to empty", ""s, ""s, "\0"s},
        {"empty other", "ab\0"s, ""s, "ab\0"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b, other;
        Fill(&b, c.initial);
        Fill(&other, c.other);
        ASSERT_EQ(b.AppendText(&other), S_OK);
        EXPECT_EQ(Content(b), c.expected);
        // The capacity must equal the final size, with no spare room: "ab\0" and "cd\0" give 2 + 2
        // + 1 = 5.
        EXPECT_EQ(b.m_nCapacity, (int)c.expected.size());
        // The source keeps its own terminator, although that NUL is not carried over as a second
        // one.
        EXPECT_EQ(Content(other), c.other);
    }
}

TEST(BufferText, AppendTextOfItself) {
    CBuffer b;
    Fill(&b, "ab\0"s);
    // Source and destination are the same storage here, so dropping the NUL or growing the block
    // also affects the text being copied. The result must still be 2 + 2 + 1 = 5 bytes.
    ASSERT_EQ(b.AppendText(&b), S_OK);
    EXPECT_EQ(Content(b), "abab\0"s);
}

TEST(BufferText, AppendTextOfNothingIsRefused) {
    CBuffer b;
    Fill(&b, "ab\0"s);
    Snapshot before(b);
    EXPECT_EQ(b.AppendText(nullptr), E_POINTER);
    EXPECT_TRUE(Unchanged(before, b));
}

TEST(BufferText, EnsureTerminatedAddsANulOnlyWhenMissing) {
    CBuffer b;
    // A buffer with no bytes counts as unterminated and becomes a single NUL.
    ASSERT_EQ(b.EnsureTerminated(), S_OK);
    EXPECT_EQ(Content(b), "\0"s);

    Fill(&b, "ab"s);
    ASSERT_EQ(b.EnsureTerminated(), S_OK);
    EXPECT_EQ(Content(b), "ab\0"s);

    // Hooked only now, so that the earlier calls, which had to add a byte, are not counted. A
    // buffer that already ends in NUL must not be reallocated.
    ReallocHook hook(&b);
    ASSERT_EQ(b.EnsureTerminated(), S_OK);
    EXPECT_EQ(hook.calls(), 0);
    EXPECT_EQ(Content(b), "ab\0"s);
}

TEST(BufferText, DropTrailingNulDropsOne) {
    CBuffer b;
    Fill(&b, "a\0\0"s);
    b.DropTrailingNul();
    EXPECT_EQ(Content(b), "a\0"s);
    // The first of these two calls removes the last NUL; the second finds 'a' at the end and must
    // leave it.
    b.DropTrailingNul();
    b.DropTrailingNul();
    EXPECT_EQ(Content(b), "a");
    b.Empty();
    // With nothing to drop, the size must stay 0 and not fall to -1.
    b.DropTrailingNul();
    EXPECT_EQ(b.m_nSize, 0);
}

TEST(BufferText, DropTrailingNulsDropsAll) {
    struct Case {
        const char* name;
        std::string initial;
        // Both the value returned and the size left in the buffer.
        int expected;
    };
    // Only the run of NULs at the end goes: "a\0b" ends in 'b', so all 3 bytes stay.
    const Case kCases[] = {
        {"three NULs after a", "a\0\0\0"s, 1},
        {"only NULs", "\0\0"s, 0},
        {"no NUL", "ab"s, 2},
        {"NUL inside", "a\0b"s, 3},
        {"empty", ""s, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        Fill(&b, c.initial);
        EXPECT_EQ(b.DropTrailingNuls(), c.expected);
        EXPECT_EQ(b.m_nSize, c.expected);
    }
}
