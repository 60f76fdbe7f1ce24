/*
 * Checks how bytes become trace text: a single hex line, a titled dump of the first and last
 * sixteen bytes, and a plain run of hex pairs. The input bytes count up from zero, so the expected
 * lines can be worked out from offsets alone. Output that goes through the router is collected in
 * SeenLines(), which the tests join and compare, clearing it between steps that must not mix.
 * Tracing has to be enabled first, because nothing is emitted while the flag is off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/hex_dump.h"
#include "trace_test_support.h"

namespace {

using trace_test::SeenLines;

class HexDumpTest : public trace_test::TraceTest {
protected:
    void SetUp() override {
        TraceTest::SetUp();
        TraceFlags |= TRACE_ENABLED;  // the prefix is empty: neither time nor thread is on
    }
};

// Each byte holds its own offset, so a wrong offset in a dump shows up as a wrong value. The cast
// would wrap from 256 on; the tests here stay at 40 or below.
std::vector<BYTE> Counting(int n) {
    std::vector<BYTE> b(n);
    for (int i = 0; i < n; ++i) {
        b[i] = (BYTE)i;
    }
    return b;
}

// The line of bytes first..first+n-1 of Counting(), by hand: "%02X " cells, blanks to
// 16 cells, a blank, then "." for each (0x00 to 0x27 are not isgraph except 0x21-0x27).
std::string CountingLine(int first, int n) {
    std::string s = "\n ";
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        if (i < n) {
            int b = first + i;
            // High digit first: byte 27 is 0x1B and gives "1B ".
            s += hex[b >> 4];
            s += hex[b & 15];
            s += ' ';
        } else {
            // A missing byte still takes three columns, so the text column starts at the same
            // place on short lines.
            s += "   ";
        }
    }
    s += ' ';
    for (int i = 0; i < n; ++i) {
        int b = first + i;
        s += (b > 0x20 && b < 0x7F) ? (char)b : '.';
    }
    return s;
}

// A line as the router leaves it: a leading line feed becomes CR LF and the (empty)
// prefix.
std::string Routed(const std::string& line) {
    // Text that does not start with a line feed, an empty one included, is returned as it came.
    return line.compare(0, 1, "\n") == 0 ? "\r" + line : line;
}

TEST_F(HexDumpTest, OneLine) {
    const BYTE kBytes[] = {0x41, 0x00, 0x7E};
    // The largest line exactly: line feed and blank (2), sixteen cells of three (48), a blank (1),
    // sixteen characters and the NUL make 68.
    char line[68];
    int n = FormatHexLine(line, kBytes, 3);
    EXPECT_EQ("\n 41 00 7E " + std::string(13 * 3, ' ') + " A.~", std::string(line));
    // The returned length leaves out the NUL, so a full line gives 67.
    EXPECT_EQ(2 + 48 + 1 + 3, n);
    std::vector<BYTE> sixteen = Counting(16);
    EXPECT_EQ(67, FormatHexLine(line, sixteen.data(), 16));
    // More than 16 bytes: only 16 are shown, within the 68 bytes.
    std::vector<BYTE> many = Counting(40);
    EXPECT_EQ(67, FormatHexLine(line, many.data(), 40));
    EXPECT_EQ(CountingLine(0, 16), std::string(line));

    TraceHexLine(many.data(), 40);
    TraceHexLine(many.data(), 0);
    // The call with zero bytes adds no line, so there is one line from two calls.
    ASSERT_EQ(1u, SeenLines().size());
    EXPECT_NE(std::string::npos, SeenLines()[0].find(CountingLine(0, 16)));
}

TEST_F(HexDumpTest, DumpsShowTheFirstAndLastSixteen) {
    struct Case {
        const char* name;
        int count;
        std::vector<std::string> lines;  // after the title
    };
    // The second line starts at count - 16 but never before 16, so no byte is shown twice: 40
    // bytes resume at 24, 20 bytes at 16, and 16 bytes need no second line.
    const Case kCases[] = {
        {"20 bytes: 0-15, then the last four", 20, {CountingLine(0, 16), CountingLine(16, 4)}},
        {"40 bytes: 0-15, then 24-39", 40, {CountingLine(0, 16), CountingLine(24, 16)}},
        {"16 bytes: one line", 16, {CountingLine(0, 16)}},
        {"5 bytes", 5, {CountingLine(0, 5)}},
    };
    for (const Case& c : kCases) {
        SeenLines().clear();
        std::vector<BYTE> data = Counting(c.count);
        TraceHexDump("dump %s %n", data.data(), c.count);
        std::string all;
        for (const std::string& l : SeenLines()) {
            all += l;
        }
        // The title holds %s and %n on purpose. They must come out unchanged, since a title used
        // as a format would read arguments that were never passed.
        std::string expected = Routed("\ndump %s %n (" + std::to_string(c.count) + "):");
        for (const std::string& l : c.lines) {
            expected += Routed(l);
        }
        EXPECT_EQ(expected, all) << c.name;
    }
}

TEST_F(HexDumpTest, TitlesAreTextNotFormats) {
    const BYTE kBytes[] = {1, 2};
    TraceHexLines("\n100% %s %n done", kBytes, 2);
    ASSERT_FALSE(SeenLines().empty());
    EXPECT_NE(std::string::npos, SeenLines()[0].find("100% %s %n done"));
}

TEST_F(HexDumpTest, BytesInPiecesThatFitALine) {
    std::vector<BYTE> data(1000, 0xAB);
    data[999] = 0x0F;
    TraceBytes(data.data(), 1000);
    std::string all;
    for (const std::string& l : SeenLines()) {
        // 1000 bytes at three characters each are 3000 characters. They may be split, but each
        // piece has to stay below the line size and the pieces must join without loss.
        EXPECT_LT(l.size(), (size_t)kTraceLineSize) << "a piece was cut";
        all += l;
    }
    std::string expected;
    for (int i = 0; i < 999; ++i) {
        expected += " ab";
    }
    expected += " 0f";
    EXPECT_EQ(expected, all);

    SeenLines().clear();
    TraceTimeColumn(123456789);
    ASSERT_EQ(1u, SeenLines().size());
    // 123456789 / 10000 is 12345.6789, and the column shows 12345: the fraction is cut, not
    // rounded.
    EXPECT_EQ(" 12345   ", SeenLines()[0]);

    SeenLines().clear();
    TraceFlags &= ~TRACE_ENABLED;
    TraceBytes(data.data(), 4);
    TraceHexDump("off", data.data(), 4);
    EXPECT_TRUE(SeenLines().empty());
}

}  // namespace
