// CNXBase64Encoder against RFC 4648 and its line rule: an LF after every 72 characters.
#include <gtest/gtest.h>

#include <string>

#include "encoder_test_support.h"
#include "persist/base64_encoder.h"

using namespace std::string_literals;
using persist_test::Collect;
using persist_test::Decode;
using persist_test::DecodeInto;
using persist_test::Encode;
using persist_test::EncodeInto;
using persist_test::PlainBase64;
using persist_test::Ramp;

namespace {

TEST(Base64Encoder, Rfc4648Vectors) {
    struct Case {
        const char* in;
        const char* out;
    };
    // RFC 4648 section 10.
    const Case kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        CNXBase64Encoder e;
        EXPECT_EQ(Encode(&e, c.in), c.out);
        CNXBase64Encoder d;
        EXPECT_EQ(Decode(&d, c.out), c.in);
    }
    CNXBase64Encoder e;
    EXPECT_EQ(Encode(&e, "\0"s), "AA==");
    EXPECT_EQ(Encode(&e, "\xFF\xFE"s), "//4=");
}

// 4 * ceil(n / 3) characters, an LF behind every 72 of them (also at the very end when n
// is a multiple of 54) and nowhere else.
TEST(Base64Encoder, LineBreaksForLengths0To500) {
    for (int n = 0; n <= 500; ++n) {
        SCOPED_TRACE(n);
        const std::string bytes = Ramp(n);
        const std::string plain = PlainBase64(bytes);
        std::string expected;
        for (size_t i = 0; i < plain.size(); ++i) {
            expected += plain[i];
            if ((i + 1) % 72 == 0 && i + 1 <= 4 * static_cast<size_t>(n / 3))
                expected += '\n';
        }
        CNXBase64Encoder e;
        const std::string text = Encode(&e, bytes);
        ASSERT_EQ(text, expected);
        ASSERT_EQ(text.size(), static_cast<size_t>(4 * ((n + 2) / 3) + n / 54));
        CNXBase64Encoder d;
        ASSERT_EQ(Decode(&d, text), bytes);
    }
}

TEST(Base64Encoder, LengthsAroundOneLine) {
    struct Case {
        const char* name;
        int bytes;
        size_t chars;
        bool endsInLf;
    };
    const Case kCases[] = {
        {"54 bytes fill one line", 54, 73, true},
        {"55 bytes start a second", 55, 77, false},
        {"108 bytes fill two", 108, 146, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CNXBase64Encoder e;
        const std::string text = Encode(&e, Ramp(c.bytes));
        EXPECT_EQ(text.size(), c.chars);
        EXPECT_EQ(text.back() == '\n', c.endsInLf);
        EXPECT_EQ(text[72], '\n');
    }
}

TEST(Base64Encoder, SizesWithoutBreaksCutTheOutput) {
    EXPECT_EQ(CNXBase64Encoder::GetEncodedSize(57), 76);
    EXPECT_EQ(CNXBase64Encoder::GetDecodedSize(5), 6);
    EXPECT_EQ(CNXBase64Encoder::GetDecodedSize(0x7FFFFFFF), 0x60000000);  // no overflow
    // 57 bytes need 77 characters: the first 72, the LF and 3 of the last 4 fit.
    const std::string full = PlainBase64(Ramp(57));
    CNXBase64Encoder e;
    EXPECT_EQ(EncodeInto(&e, Ramp(57), 76), full.substr(0, 72) + "\n" + full.substr(72, 3));
    // Caller-buffer calls are independent: the next one starts a fresh text.
    EXPECT_EQ(Encode(&e, "foo"), "Zm9v");
}

TEST(Base64Encoder, CrLfBreaks) {
    CNXBase64Encoder e;
    e.m_bCrLf = 1;
    const std::string text = Encode(&e, Ramp(55));
    EXPECT_EQ(text.size(), 78u);
    EXPECT_EQ(text.substr(72, 2), "\r\n");
}

TEST(Base64Encoder, Decoding) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case kCases[] = {
        {"plain", "YWJj", "abc"},
        {"CR LF inside", "YW\r\nJj", "abc"},
        {"blanks, tabs and form feeds skipped", " Y\tW\fJ j ", "abc"},
        {"no padding, three characters", "YWI", "ab"},
        {"no padding, two characters", "YQ", "a"},
        {"stops at the first '='", "YQ==YWJj", "a"},
        {"'*' stops at once", "YW*Jj", "a"},
        {"a byte above 0x7F is invalid", "YWJj\xC3YWJj", "abc"},
        {"a lone character gives nothing", "Y", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CNXBase64Encoder d;
        EXPECT_EQ(Decode(&d, c.in), c.out);
    }
}

TEST(Base64Encoder, DecodingNeedsRoomForTheWholeInput) {
    CNXBase64Encoder d;
    // GetDecodedSize(8) is 6: five bytes of room are refused, though "abcd" needs 4.
    EXPECT_EQ(DecodeInto(&d, "YWJjZA==", 5), "");
    EXPECT_EQ(DecodeInto(&d, "YWJjZA==", 6), "abcd");
}

// Every exit of a caller-buffer call resets the decoder, the invalid character's too.
TEST(Base64Encoder, InvalidCharacterDoesNotPoisonTheNextCall) {
    CNXBase64Encoder d;
    EXPECT_EQ(Decode(&d, "YW*Jj"), "a");
    EXPECT_EQ(d.m_nState, 0);
    EXPECT_EQ(Decode(&d, "YWJj"), "abc");
    EXPECT_EQ(DecodeInto(&d, "YWJj", 2), "");
    EXPECT_EQ(Decode(&d, "Zm9v"), "foo");
}

TEST(Base64Encoder, OwnBufferCollectsAndResets) {
    CNXBase64Encoder e;
    const std::string bytes = Ramp(3000);  // several growth steps of the own block
    EXPECT_EQ(e.Encode(reinterpret_cast<const BYTE*>(bytes.data()), 3000, nullptr, 0),
              4000 + 3000 / 54);
    // A finished text takes nothing more until it is collected.
    EXPECT_EQ(e.Encode(reinterpret_cast<const BYTE*>("abc"), 3, nullptr, 0), 4000 + 3000 / 54);
    const std::string text = Collect(&e);
    EXPECT_EQ(text.size(), static_cast<size_t>(4000 + 3000 / 54));
    CNXBase64Encoder d;
    EXPECT_EQ(Decode(&d, text), bytes);
    EXPECT_EQ(e.Encode(reinterpret_cast<const BYTE*>("abc"), 3, nullptr, 0), 4);
    EXPECT_EQ(Collect(&e), "YWJj");
    // Nothing held: nothing to collect.
    BYTE none[4];
    CNXBase64Encoder fresh;
    EXPECT_EQ(fresh.GetEncoded(none, 4), -1);
}

TEST(Base64Encoder, OwnBufferDecodingContinuesAcrossCalls) {
    CNXBase64Encoder d;
    EXPECT_EQ(d.Decode(reinterpret_cast<const BYTE*>("YW"), 2, nullptr, 0), 1);
    EXPECT_EQ(d.Decode(reinterpret_cast<const BYTE*>("Jj"), 2, nullptr, 0), 3);
    BYTE small[2];
    EXPECT_EQ(d.GetDecoded(small, 2), -1);
    EXPECT_EQ(Collect(&d), "abc");
}

}  // namespace
