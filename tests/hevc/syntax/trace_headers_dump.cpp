/*
 * Turns a trace dump into a list of NAL units in one pass over its lines. Title lines only update
 * state, namely the current title and whether extradata is being traced, and an element named
 * forbidden_zero_bit opens a unit with a copy of that state. Later elements join the newest unit.
 * Reading stops at the first bad line, and what was gathered before it stays in the output.
 */
#include "hevc/syntax/trace_headers_dump.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace hevc_test {

namespace {

// The text after "[trace_headers @ 0x...] ", or false for a line of another kind.
bool StripPrefix(const std::string& line, std::string* rest) {
    const std::string tag = "[trace_headers @ ";
    if (line.compare(0, tag.size(), tag) != 0)
        return false;
    const size_t close = line.find("] ", tag.size());
    if (close == std::string::npos)
        return false;
    *rest = line.substr(close + 2);
    return true;
}

bool ParseElement(const std::string& rest, TraceElement* element) {
    std::istringstream in(rest);
    std::string position, name, bits, equals, value;
    // Splitting at whitespace makes the column widths irrelevant. The bits are read only to step
    // over them, and text after the value is ignored.
    if (!(in >> position >> name >> bits >> equals >> value) || equals != "=")
        return false;
    char* endp = nullptr;
    element->bitPosition = std::strtoull(position.c_str(), &endp, 10);
    if (*endp != '\0')
        return false;
    element->name = name;
    element->value = std::strtoll(value.c_str(), &endp, 10);
    return *endp == '\0';
}

}  // namespace

bool ParseTraceHeadersDump(const std::string& text, std::vector<TraceUnit>* units,
                           std::string* error) {
    units->clear();
    std::istringstream lines(text);
    std::string line, rest, title;
    bool inExtradata = false;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!StripPrefix(line, &rest)) {
            *error = "line " + std::to_string(lineNumber) + ": not a trace line";
            return false;
        }
        if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) {
            if (rest == "Extradata") {
                inExtradata = true;
            } else if (rest.compare(0, 7, "Packet:") == 0) {
                inExtradata = false;
            } else {
                // The title of an SEI message inside a unit lands here too; the open unit keeps
                // the one it copied.
                title = rest;
            }
            continue;
        }
        TraceElement element;
        if (!ParseElement(rest, &element)) {
            *error = "line " + std::to_string(lineNumber) + ": cannot read \"" + rest + "\"";
            return false;
        }
        if (element.name == "forbidden_zero_bit") {
            // 64 is past the six-bit range of nal_unit_type (0 to 63), so it cannot be mistaken
            // for a real type before that element is read.
            units->push_back({title, inExtradata, 64, {}});
        } else if (units->empty()) {
            *error = "line " + std::to_string(lineNumber) + ": element before any unit";
            return false;
        } else if (element.name == "nal_unit_type") {
            units->back().nalUnitType = static_cast<unsigned>(element.value);
        }
        units->back().elements.push_back(element);
    }
    return true;
}

}  // namespace hevc_test
