// The characters of XML 1.0 (Fifth Edition): what a document can carry (section 2.2,
// Char) and what an element name may hold (section 2.3, Name). Texts are UTF-16, a
// supplementary character being a surrogate pair; a lone surrogate is no character.
// Portable, so that the tables are checked natively.
#pragma once

#include <cstddef>
#include <cstdint>

// XML 1.0 2.3 [4] NameStartChar and [4a] NameChar.
bool IsXmlNameStartChar(uint32_t c);
bool IsXmlNameChar(uint32_t c);
// XML 1.0 2.2 [2] Char.
bool IsXmlChar(uint32_t c);

// XML 1.0 2.3 [5] Name: a NameStartChar, then NameChars; the empty text is none.
bool IsXmlName(const char16_t* s, size_t n);
// Every character of s is a Char (the empty text is).
bool IsXmlText(const char16_t* s, size_t n);
