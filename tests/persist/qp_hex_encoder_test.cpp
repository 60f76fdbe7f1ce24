// CNXQPEncoder (RFC 2045 section 6.7 quoted-printable) and CNXBinaryEncoder (hex).
#include <gtest/gtest.h>

#include <string>

#include "encoder_test_support.h"
#include "persist/binary_encoder.h"
#include "persist/qp_encoder.h"

using namespace std::string_literals;
using persist_test::Collect;
using persist_test::Decode;
using persist_test::DecodeInto;
using persist_test::Encode;
using persist_test::Ramp;

namespace {

// Each row gives the exact text for one rule of the encoder, and the loop then checks the line
// length of every result, whatever the row was meant for.
TEST(QPEncoder, Encoding) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string letters100(100, 'x');
    const Case kCases[] = {
        {"empty input, empty output", "", ""},
        {"a text without LF still ends with one", "abc", "abc\n"},
        {"LF kept, CR dropped", "a\r\nb\n", "a\nb\n"},
        {"blank ending a line", "a \nb", "a=20\nb\n"},
        {"blank ending the text", "a ", "a=20\n"},
        {"'=' escaped", "a=b", "a=3Db\n"},
        {"TAB escaped", "a\tb", "a=09b\n"},
        {"byte above 0x7F", "caf\xE9", "caf=E9\n"},
        {"escaped specials", "!\"#$@[\\]^`{|}~", "=21=22=23=24=40=5B=5C=5D=5E=60=7B=7C=7D=7E\n"},
        {"safe specials", "%&'()*+,-./:;<>?_", "%&'()*+,-./:;<>?_\n"},
        {"control bytes", "\x01\x7F"s, "=01=7F\n"},
        // 71 letters, '=' and LF: at most 72 characters on a line.
        {"100 letters folded", letters100,
         std::string(71, 'x') + "=\n" + std::string(29, 'x') + "\n"},
        // The break goes behind the last blank before index 71.
        {"fold at a blank", std::string(60, 'a') + " " + std::string(20, 'b'),
         std::string(60, 'a') + " =\n" + std::string(20, 'b') + "\n"},
        // An escape at 70..72 moves behind the break whole.
        {"escape kept whole", std::string(70, 'a') + "=" + "bb",
         std::string(70, 'a') + "=\n=3Dbb\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CNXQPEncoder e;
        const std::string text = Encode(&e, c.in);
        EXPECT_EQ(text, c.out);
        // Walks the text line by line. It relies on the LF that the encoder puts at the end of
        // every non-empty text, and an empty text skips the loop. The length leaves out the LF: 71
        // letters and '=' make the limit of 72.
        size_t start = 0;
        while (start < text.size()) {
            const size_t lf = text.find('\n', start);
            EXPECT_LE(lf - start, 72u);
            start = lf + 1;
        }
    }
}

TEST(QPEncoder, Decoding) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // White space is held back until the next character decides: in "a  b" it is delivered, before
    // a line break it is dropped, and between '=' and a line break it vanishes with both. An '='
    // that starts no valid escape is passed on as text.
    const Case kCases[] = {
        {"escape", "=3D", "="},
        {"lower-case hex is not an escape", "=3d", "=3d"},
        {"soft break joins lines", "ab=\ncd", "abcd"},
        {"soft break with CR LF", "ab=\r\ncd", "abcd"},
        {"soft break behind white space", "ab= \t\ncd", "abcd"},
        {"white space before a line break disappears", "ab  \t\ncd", "ab\ncd"},
        {"white space inside a line stays", "a  b", "a  b"},
        {"'=' and one digit delivered as they are", "=4x", "=4x"},
        {"'=' before another character", "=x", "=x"},
        {"high escape", "caf=E9", "caf\xE9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CNXQPEncoder d;
        EXPECT_EQ(Decode(&d, c.in), c.out);
    }
}

TEST(QPEncoder, RoundTrip) {
    // Chosen for line ends and folding: a blank before LF, lines starting with "From" or a dot,
    // empty lines, and 300 blanks that need several folds.
    const std::string texts[] = {
        Ramp(256),
        Ramp(1000),
        "line one\nline two \nFrom here\n.dot\n",
        std::string(300, ' ') + "x",
        "a\n\n\nb\n",
    };
    for (const std::string& t : texts) {
        CNXQPEncoder e;
        const std::string text = Encode(&e, t);
        CNXQPEncoder d;
        // CR is dropped and a final line break added by the encoder.
        std::string expected;
        for (char c : t)
            if (c != '\r')
                expected += c;
        // "a\n\n\nb\n" already ends in LF and comes back unchanged, while the 300 blanks and "x"
        // gain one.
        if (expected.empty() || expected.back() != '\n')
            expected += '\n';
        EXPECT_EQ(Decode(&d, text), expected);
    }
}

// A run of white space longer than the pending store is delivered, not looped on.
TEST(QPEncoder, LongWhiteRunsAreDelivered) {
    // The store holds 100 characters, so 99 to 101 test its edge, and 150 and 250 overrun it once
    // and twice.
    for (int n : {99, 100, 101, 150, 250}) {
        SCOPED_TRACE(n);
        CNXQPEncoder d;
        const std::string run(n, ' ');
        EXPECT_EQ(Decode(&d, "a" + run + "b"), "a" + run + "b");
    }
    // Behind '=' the store holds the '=' and 99 blanks; a full store is delivered when
    // more white space follows, and what is pending at the line end is dropped.
    struct Case {
        int blanks;
        std::string out;
    };
    // With 99 blanks the store is just full and the soft break still works. The 100th blank pushes
    // out '=' and 99 blanks and is itself dropped at LF, which now stays. With 250, 99 + 100
    // blanks are delivered and the last 51 dropped.
    const Case kCases[] = {
        {99, "ab"},
        {100, "a=" + std::string(99, ' ') + "\nb"},
        {250, "a=" + std::string(199, ' ') + "\nb"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.blanks);
        CNXQPEncoder d;
        EXPECT_EQ(Decode(&d, "a=" + std::string(c.blanks, ' ') + "\nb"), c.out);
    }
}

// An invalid byte ends the call; the next call starts afresh.
TEST(QPEncoder, InvalidByteEndsTheCall) {
    // One decoder serves all three calls, so the last one shows that nothing pending or failed
    // carries over.
    CNXQPEncoder d;
    // The literal is split because a hex escape takes in every hex digit that follows, and 'c' and
    // 'd' are hex digits. The control byte itself is not delivered.
    EXPECT_EQ(Decode(&d,
                     "ab\x01"
                     "cd"),
              "ab");
    // Unlike the control byte above, a byte above 0x7F is delivered before it ends the call.
    EXPECT_EQ(Decode(&d,
                     "ab\xC3"
                     "cd"),
              "ab\xC3");
    EXPECT_EQ(Decode(&d, "xy"), "xy");
}

TEST(QPEncoder, SmallOutputAndOwnBuffer) {
    CNXQPEncoder d;
    // A full output buffer cuts the result at its size.
    EXPECT_EQ(DecodeInto(&d, "abcdef", 3), "abc");
    CNXQPEncoder e;
    const std::string input = Ramp(2000);
    // With a null output the encoder keeps the text itself and returns its length; Collect then
    // fetches it. The text must match what a caller's buffer receives.
    const int n = e.Encode(reinterpret_cast<const BYTE*>(input.data()), 2000, nullptr, 0);
    const std::string text = Collect(&e);
    EXPECT_EQ(static_cast<size_t>(n), text.size());
    CNXQPEncoder check;
    EXPECT_EQ(Encode(&check, input), text);
}

TEST(BinaryEncoder, Hex) {
    CNXBinaryEncoder e;
    EXPECT_EQ(Encode(&e, "\x0A\xFF"), "0AFF");
    EXPECT_EQ(Encode(&e, ""), "");
    // Only whole pairs are written: five characters hold two of them, and the third byte is left
    // out.
    EXPECT_EQ(persist_test::EncodeInto(&e, "\x01\x02\x03", 5), "0102");
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A lone last digit becomes the high half of a byte, so "ABC" gives AB C0. A pair with a wrong
    // character still yields one byte and ends the decoding: "012G" keeps the 2 as high half and
    // gives 20.
    const Case kCases[] = {
        {"lower case", "0aff", "\x0A\xFF"},
        {"upper case", "0AFF", "\x0A\xFF"},
        {"odd final digit", "ABC", "\xAB\xC0"},
        {"stops at a pair with another character", "01G2", "\x01\xF0"},
        {"second character of a pair", "012G", "\x01\x20"},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(&e, c.in), c.out);
    }
    EXPECT_EQ(DecodeInto(&e, "010203", 2), "\x01\x02");
    const std::string all = Ramp(256);
    EXPECT_EQ(Decode(&e, Encode(&e, all)), all);
}

TEST(BinaryEncoder, OwnBufferDelivers) {
    CNXBinaryEncoder e;
    // Two digits for each byte, so 2 bytes return 4.
    EXPECT_EQ(e.Encode(reinterpret_cast<const BYTE*>("\x12\x34"), 2, nullptr, 0), 4);
    EXPECT_EQ(Collect(&e), "1234");
}

}  // namespace
