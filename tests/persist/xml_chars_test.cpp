// XML 1.0 (Fifth Edition) names and characters, against the productions of sections
// 2.2 and 2.3 written out by hand (and, for the non-ASCII names, what Wine's MSXML
// parser accepts when it loads a file).
#include <gtest/gtest.h>

#include <string>

#include "persist/xml_chars.h"

namespace {

// The length is passed in UTF-16 units and no terminator is relied on, so U+10000 counts as two
// units and a lone surrogate reaches the check as it is.
bool Name(const std::u16string& s) {
    return IsXmlName(s.data(), s.size());
}

// Passing the length keeps an embedded NUL part of the text instead of its end.
bool Text(const std::u16string& s) {
    return IsXmlText(s.data(), s.size());
}

TEST(XmlChars, Names) {
    struct Case {
        const char* name;
        std::u16string text;
        bool isName;
    };
    const Case kCases[] = {
        {"letters", u"Gain", true},
        {"underscore and colon start", u"_a:b", true},
        {"colon alone", u":", true},
        {"digits, hyphen and full stop inside", u"a-b.c9", true},
        {"Latin-1 letters", u"Gr\u00F6\u00DFe\u00C0", true},
        {"middle dot inside", u"a\u00B7", true},
        {"combining mark inside", u"x\u0300", true},
        {"ideographic comma starts", u"\u3001x", true},
        {"supplementary letter by its pair", u"a\U00010000", true},
        {"empty", u"", false},
        {"digit first", u"9a", false},
        {"hyphen first", u"-a", false},
        {"full stop first", u".a", false},
        {"middle dot first", u"\u00B7x", false},
        {"combining mark first", u"\u0300x", false},
        {"blank", u"a b", false},
        {"micro sign", u"Delay_\u00B5s", false},
        {"degree sign", u"a\u00B0", false},
        {"multiplication sign", u"a\u00D7", false},
        {"division sign", u"a\u00F7", false},
        {"no-break space", u"a\u00A0b", false},
        {"inverted question mark", u"a\u00BF", false},
        {"Greek question mark", u"a\u037E", false},
        {"noncharacter FDD0", u"a\uFDD0", false},
        {"noncharacter FFFE", u"a\uFFFE", false},
        {"plane 15", u"a\U000F0000", false},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800), false},
        {"lone low surrogate", std::u16string(u"a") + char16_t(0xDC00) + u"b", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Name(c.text), c.isName);
    }
    // A null pointer with length 0 counts as the empty name and must be refused without being
    // read.
    EXPECT_FALSE(IsXmlName(nullptr, 0));
}

TEST(XmlChars, Texts) {
    struct Case {
        const char* name;
        std::u16string text;
        bool isText;
    };
    // Unlike a name, a text may be empty. The NUL case is built from a count and a character,
    // since a string made from a literal would end at the zero and test the empty text instead.
    const Case kCases[] = {
        {"empty", u"", true},
        {"tab, line feed and carriage return", u"a\tb\nc\rd", true},
        {"delete and next line", u"\u007F\u0085", true},
        {"replacement character", u"\uFFFD", true},
        {"supplementary character by its pair", u"\U0001F600", true},
        {"last code point", u"\U0010FFFF", true},
        {"NUL", std::u16string(1, char16_t(0)), false},
        {"0x01", u"x\u0001y", false},
        {"vertical tab", u"x\u000By", false},
        {"form feed", u"x\u000Cy", false},
        {"0x1F", u"x\u001Fy", false},
        {"noncharacter FFFE", u"x\uFFFEy", false},
        {"noncharacter FFFF", u"x\uFFFF", false},
        {"lone high surrogate", std::u16string(u"x") + char16_t(0xD800) + u"y", false},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.text), c.isText);
    }
}

}  // namespace
