/*
 * Walks the raw bytes once, front to back, and decides whether the parser may see them. Units
 * presents bytes or UTF-16 units as numbered characters, so PassesXmlPrescan needs one loop for
 * either width. That loop goes from one '<' to the end of its markup and looks for attributes only
 * inside start tags.
 */
#include "persist/xml_prescan.h"

namespace {

// The file's characters as code units: bytes, or UTF-16 units in either byte order.
class Units {
public:
    Units(const uint8_t* data, size_t size) : m_data(data) {
        if (size >= 2 &&
            ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == '<' && data[1] == 0))) {
            m_width = 2;
            m_highFirst = false;
        } else if (size >= 2 &&
                   ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0 && data[1] == '<'))) {
            m_width = 2;
            m_highFirst = true;
        }
        // An odd last byte of UTF-16 is left out: 7 bytes give 3 units, so operator[] stays inside
        // the data for every index below the count.
        m_count = size / m_width;
    }
    size_t Count() const { return m_count; }
    uint32_t operator[](size_t i) const {
        if (m_width == 1)
            return m_data[i];
        const uint8_t a = m_data[2 * i];
        const uint8_t b = m_data[2 * i + 1];
        return m_highFirst ? (static_cast<uint32_t>(a) << 8 | b)
                           : (static_cast<uint32_t>(b) << 8 | a);
    }
    // The ASCII text s starts at unit i.
    bool StartsWith(size_t i, const char* s) const {
        for (; *s; ++s, ++i) {
            if (i >= m_count || (*this)[i] != static_cast<uint8_t>(*s))
                return false;
        }
        return true;
    }
    // The first unit at or behind i where s starts; Count() when there is none.
    size_t Find(size_t i, const char* s) const {
        for (; i < m_count; ++i) {
            if (StartsWith(i, s))
                return i;
        }
        // PassesXmlPrescan adds the terminator's length to this, which puts its index past the end
        // and stops the scan, so unterminated markup passes.
        return m_count;
    }

private:
    const uint8_t* m_data;
    size_t m_width = 1;
    bool m_highFirst = false;
    size_t m_count = 0;
};

}  // namespace

bool PassesXmlPrescan(const uint8_t* data, size_t size) {
    if (!data)
        return true;
    const Units u(data, size);
    const size_t n = u.Count();
    size_t i = 0;
    while (i < n) {
        if (u[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA must be tested before the bare "<!", which matches them too and would
        // refuse the file.
        if (u.StartsWith(i, "<!--")) {
            i = u.Find(i + 4, "-->") + 3;
        } else if (u.StartsWith(i, "<![CDATA[")) {
            i = u.Find(i + 9, "]]>") + 3;
        } else if (u.StartsWith(i, "<!")) {
            return false;  // a document type declaration
        } else if (u.StartsWith(i, "<?")) {
            i = u.Find(i + 2, "?>") + 2;
        } else if (u.StartsWith(i, "</")) {
            i = u.Find(i + 2, ">") + 1;
        } else {
            // A start tag: one '=' outside the quotes per attribute.
            int attributes = 0;
            uint32_t quote = 0;
            for (++i; i < n; ++i) {
                const uint32_t c = u[i];
                // Inside quotes '>' and '=' are plain text: a="x>y=z" counts as one attribute and
                // leaves the tag open.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    // The 64th attribute still passes; the 65th refuses the file.
                    if (++attributes > kMaxXmlAttributesPerTag)
                        return false;
                } else if (c == '>') {
                    break;
                }
            }
            ++i;
        }
    }
    return true;
}
