// A look at a settings file's bytes before MSXML parses them, for what costs the parser
// time out of proportion to the file: a start tag with many attributes (the parser
// checks each attribute against all before it, so one tag of n attributes costs n * n),
// and a document type declaration, which the loader refuses after the parse anyway.
// Comments, CDATA sections, processing instructions and quoted attribute values are
// skipped whole. UTF-16 (either byte order, told by its BOM or its first '<') is read
// by units; every other encoding the parser takes holds '<', '=', '>' and the quotes as
// those single bytes. Portable, so that it is fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>

// Far more attributes than a settings file's tags hold (the root element has one).
constexpr int kMaxXmlAttributesPerTag = 64;

// false when a start tag holds more than kMaxXmlAttributesPerTag attributes or the
// document has a document type declaration; true otherwise, well-formed or not (the
// parser decides that).
bool PassesXmlPrescan(const uint8_t* data, size_t size);
