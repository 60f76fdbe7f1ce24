/*
 * Supplies the configuration tests with inputs and a way to make memory run out. Clip files are
 * read into ffprobe values, the parameter sets at the front of a stream, or the record stored in a
 * sample file; an empty record means the file was not usable. FailingRealloc swaps a buffer's
 * growth function for its own lifetime and keeps its state in statics, so only one may exist at a
 * time.
 */
#include "hevc/config_test_support.h"
#include "hevc/nal/nal_unit_type.h"

#include <cstring>
#include <sstream>

#include "common/test_files.h"

namespace hevc_test {

void AppendUnit(Bytes* out, unsigned type, const Bytes& payload, bool threeByte) {
    if (!threeByte)
        out->push_back(0x00);
    out->insert(out->end(), {0x00, 0x00, 0x01});
    const Bytes unit = vt_test::NalUnit(type, payload);
    out->insert(out->end(), unit.begin(), unit.end());
}

std::map<std::string, std::string> ReadFfprobe(const std::string& name, bool* ok) {
    const Bytes text = ReadClipFile(name, ".ffprobe.txt", ok);
    std::map<std::string, std::string> values;
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The split is at the first '=', so a value may contain more of them. A repeated key keeps
        // its last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::vector<vt_test::NalUnitSpan> LeadingParameterSets(const Bytes& stream) {
    std::vector<vt_test::NalUnitSpan> sets;
    for (const vt_test::NalUnitSpan& unit :
         vt_test::SplitAnnexB(stream, vt_test::EmptyUnits::kKept)) {
        const unsigned type = unit.Type();
        // The first unit of another type ends the run, so sets repeated later in the stream are
        // not collected.
        if (type != H265Nalu::VPS_NUT && type != H265Nalu::SPS_NUT && type != H265Nalu::PPS_NUT)
            break;
        sets.push_back(unit);
    }
    return sets;
}

Bytes LeadingParameterSetsAnnexB(const Bytes& stream) {
    std::vector<Bytes> units;
    for (const vt_test::NalUnitSpan& unit : LeadingParameterSets(stream))
        units.emplace_back(unit.data, unit.data + unit.size);
    return vt_test::AnnexB(units);
}

Bytes SampleFileRecord(const Bytes& file, std::string* fourcc) {
    constexpr size_t kHeader = 16;
    if (file.size() < kHeader || std::memcmp(file.data(), "H265SMP1", 8) != 0)
        return {};
    if (fourcc)
        fourcc->assign(reinterpret_cast<const char*>(file.data() + 8), 4);
    // A big-endian length in bytes 12 to 15. The subtraction below cannot wrap, as the file has at
    // least kHeader bytes.
    const size_t length =
        (size_t(file[12]) << 24) | (size_t(file[13]) << 16) | (size_t(file[14]) << 8) | file[15];
    if (file.size() - kHeader < length)
        return {};
    return Bytes(file.begin() + kHeader, file.begin() + kHeader + length);
}

CBaseBuffer::ReallocFunction FailingRealloc::s_real = nullptr;
int FailingRealloc::s_allowed = 0;

FailingRealloc::FailingRealloc(CBaseBuffer* buffer, int allowed) : buffer_(buffer) {
    s_real = buffer->m_pfnRealloc;
    s_allowed = allowed;
    buffer->m_pfnRealloc = Hook;
}

FailingRealloc::~FailingRealloc() {
    buffer_->m_pfnRealloc = s_real;
}

void* FailingRealloc::Hook(void* block, int size) {
    // Once the allowance is used up the old block is left untouched, as a failing realloc does.
    if (s_allowed <= 0)
        return nullptr;
    --s_allowed;
    return s_real(block, size);
}

}  // namespace hevc_test
