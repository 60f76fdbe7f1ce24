// The encoders' UTF-16 entry points: the text is encoded as its UTF-8 bytes, and a text
// that is not UTF-16 (a lone surrogate) answers 0.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "persist/base64_encoder.h"

namespace {

std::string EncodeWide(const std::wstring& text) {
    CNXBase64Encoder e;
    char out[64] = {};
    const int n = e.EncodeW(text.c_str(), static_cast<int>(text.size()),
                            reinterpret_cast<BYTE*>(out), sizeof(out));
    return std::string(out, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string DecodeWide(const std::wstring& text) {
    CNXBase64Encoder e;
    char out[64] = {};
    const int n = e.DecodeW(text.c_str(), static_cast<int>(text.size()),
                            reinterpret_cast<BYTE*>(out), sizeof(out));
    return std::string(out, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(EncoderWideText, TakenAsUtf8) {
    // RFC 4648 Base64 of the UTF-8 bytes: 61 62 63, C3 A9, F0 9F 98 80.
    EXPECT_EQ(EncodeWide(L"abc"), "YWJj");
    EXPECT_EQ(EncodeWide(L"\u00E9"), "w6k=");
    EXPECT_EQ(EncodeWide(L"\U0001F600"), "8J+YgA==");
    EXPECT_EQ(DecodeWide(L"YWJj"), "abc");
    // cch < 0: up to the NUL.
    CNXBase64Encoder e;
    char out[8] = {};
    EXPECT_EQ(e.EncodeW(L"abc", -1, reinterpret_cast<BYTE*>(out), sizeof(out)), 4);
    EXPECT_EQ(std::string(out, 4), "YWJj");
}

TEST(EncoderWideText, LoneSurrogatesAnswerZero) {
    // Each begins with a whole Base64 group, so that a decoder that went on would answer 3.
    const std::wstring kTexts[] = {
        std::wstring(L"YWJj") + wchar_t(0xD800) + L"YQ",            // a high surrogate alone
        std::wstring(L"YWJj") + wchar_t(0xDC00) + L"YQ",            // a low surrogate alone
        std::wstring(L"YWJj") + wchar_t(0xD83D),                    // a pair cut at the end
        std::wstring(L"YWJj") + wchar_t(0xDE00) + wchar_t(0xD83D),  // the wrong way round
    };
    for (const std::wstring& text : kTexts) {
        SCOPED_TRACE(testing::PrintToString(text));
        CNXBase64Encoder e;
        BYTE out[64];
        EXPECT_EQ(e.EncodeW(text.c_str(), static_cast<int>(text.size()), out, sizeof(out)), 0);
        EXPECT_EQ(e.DecodeW(text.c_str(), static_cast<int>(text.size()), out, sizeof(out)), 0);
    }
}

}  // namespace
