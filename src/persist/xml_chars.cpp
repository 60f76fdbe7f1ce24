/*
 * Decides whether UTF-16 text can stand in an XML document as character data or as an element
 * name. The two text checks take one character at a time through NextCharacter, look it up in
 * tables of inclusive ranges and stop at the first miss. No state is kept between calls, so their
 * order does not matter.
 */
#include "persist/xml_chars.h"

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

// XML 1.0 2.3 [4] NameStartChar.
constexpr Range kNameStart[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// XML 1.0 2.3 [4a] NameChar, beyond NameStartChar.
constexpr Range kNameMore[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};
// XML 1.0 2.2 [2] Char.
constexpr Range kChar[] = {
    {0x9, 0x9}, {0xA, 0xA}, {0xD, 0xD}, {0x20, 0xD7FF}, {0xE000, 0xFFFD}, {0x10000, 0x10FFFF},
};

template <size_t N>
bool InRanges(const Range (&ranges)[N], uint32_t c) {
    for (const Range& r : ranges) {
        if (c >= r.first && c <= r.last)
            return true;
    }
    return false;
}

// The character at s[*i], a surrogate pair taken whole; *i moves behind it. A lone
// surrogate gives a value no table holds.
uint32_t NextCharacter(const char16_t* s, size_t n, size_t* i) {
    const uint32_t unit = s[(*i)++];
    // *i < n is tested before the second unit is read, so a high surrogate at the very end is
    // returned alone.
    if (unit >= 0xD800 && unit <= 0xDBFF && *i < n && s[*i] >= 0xDC00 && s[*i] <= 0xDFFF) {
        const uint32_t low = s[(*i)++];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return unit;  // a lone surrogate stays in D800-DFFF
}

}  // namespace

bool IsXmlNameStartChar(uint32_t c) {
    return InRanges(kNameStart, c);
}

bool IsXmlNameChar(uint32_t c) {
    return InRanges(kNameStart, c) || InRanges(kNameMore, c);
}

bool IsXmlChar(uint32_t c) {
    return InRanges(kChar, c);
}

bool IsXmlName(const char16_t* s, size_t n) {
    if (!s || n == 0)
        return false;
    size_t i = 0;
    if (!IsXmlNameStartChar(NextCharacter(s, n, &i)))
        return false;
    while (i < n) {
        if (!IsXmlNameChar(NextCharacter(s, n, &i)))
            return false;
    }
    return true;
}

bool IsXmlText(const char16_t* s, size_t n) {
    // With n == 0 s is never read, so a null s of length zero passes here, while IsXmlName refuses
    // it.
    size_t i = 0;
    while (i < n) {
        if (!IsXmlChar(NextCharacter(s, n, &i)))
            return false;
    }
    return true;
}
