// The look at a settings file before it is parsed: attributes counted per start tag
// wherever they are attributes, and not where they are not.
#include <gtest/gtest.h>

#include <string>

#include "persist/xml_prescan.h"

namespace {

// The length goes in beside the pointer, so the zero bytes of the UTF-16 cases count as input and
// do not end it.
bool Passes(const std::string& bytes) {
    return PassesXmlPrescan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A start tag with n attributes a0="0" a1="1" ...
std::string Tag(int n, const std::string& name = "e") {
    // Tag(2) gives <e a0="0" a1="1"/>. Each attribute name is distinct and no value holds '=', so
    // the tag has exactly n of them.
    std::string tag = "<" + name;
    for (int i = 0; i < n; ++i)
        tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return tag + "/>";
}

// The text as UTF-16 with its BOM, little- or big-endian.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // Adding a zero byte makes a UTF-16 unit of an ASCII character only: '<' becomes 3C 00
        // little-endian and 00 3C big-endian.
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

TEST(XmlPrescan, AttributesPerTag) {
    const int kMax = kMaxXmlAttributesPerTag;
    struct Case {
        const char* name;
        std::string bytes;
        bool passes;
    };
    // The limit is inclusive, so kMax passes and kMax + 1 fails. Three full tags in a row pass
    // only if the count starts again at each tag. Where kMax + 1 attributes stand inside a
    // comment, CDATA or processing instruction, the case passes because they are not attributes
    // there. In the unterminated tag the quote is still open, so its run of '=' belongs to the
    // value.
    const Case kCases[] = {
        {"a settings file",
         "<?xml version='1.0'?>\n<doc title='T'><PARAMETERS><a>1</a>"
         "</PARAMETERS></doc>\n",
         true},
        {"the most attributes in one tag", "<doc>" + Tag(kMax) + "</doc>", true},
        {"one more", "<doc>" + Tag(kMax + 1) + "</doc>", false},
        {"many tags of the most each", "<doc>" + Tag(kMax) + Tag(kMax) + Tag(kMax) + "</doc>",
         true},
        {"the root's own", Tag(kMax + 1, "doc"), false},
        {"'=' and '>' inside quoted values", "<e a='=>=' b=\"'>=\"/>" + Tag(kMax), true},
        {"'=' in text", "<e>" + std::string(1000, '=') + "</e>", true},
        {"'=' in a comment", "<e><!-- " + Tag(kMax + 1) + " --></e>", true},
        {"'=' in CDATA", "<e><![CDATA[" + Tag(kMax + 1) + "]]></e>", true},
        {"'=' in a processing instruction", "<?pi " + Tag(kMax + 1) + "?><e/>", true},
        {"'=' in an end tag's junk", "</e " + std::string(100, '=') + "><e/>", true},
        {"a document type declaration", "<!DOCTYPE e><e/>", false},
        {"a document type declaration in a comment", "<!-- <!DOCTYPE e> --><e/>", true},
        {"UTF-16LE, one more", Utf16("<doc>" + Tag(kMax + 1) + "</doc>", false), false},
        {"UTF-16BE, one more", Utf16("<doc>" + Tag(kMax + 1) + "</doc>", true), false},
        {"UTF-16LE, the most", Utf16("<doc>" + Tag(kMax) + "</doc>", false), true},
        {"unterminated comment", "<e><!-- " + Tag(kMax + 1), true},
        {"unterminated tag", "<e a='1" + std::string(100, '='), true},
        {"empty", "", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Passes(c.bytes), c.passes);
    }
}

}  // namespace
