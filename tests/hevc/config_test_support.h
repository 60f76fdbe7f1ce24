// Test-only helpers of the scanner, hvcC and avcC tests: Annex B units written by hand,
// exactly sized heap copies (so that AddressSanitizer sees a read one byte past the end),
// the committed clips with their ffprobe values, and a reallocation that fails on demand.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buffers/base_buffer.h"
#include "common/annexb_units.h"
#include "common/bytes.h"
#include "common/exact_copy.h"
#include "common/test_files.h"

namespace hevc_test {

using Bytes = std::vector<uint8_t>;
using vt_test::Be16;
using vt_test::Be32;
using vt_test::Cat;

// Appends a start code (00 00 00 01, or 00 00 01 with threeByte), the two-byte NAL unit
// header of the type (nuh_layer_id 0, nuh_temporal_id_plus1 1) and the payload.
void AppendUnit(Bytes* out, unsigned type, const Bytes& payload, bool threeByte = false);

using vt_test::ExactCopy;

using vt_test::ReadClipFile;
// The key=value lines of <name>.ffprobe.txt.
std::map<std::string, std::string> ReadFfprobe(const std::string& name, bool* ok);
// The VPS, SPS and PPS units at the start of the stream, before its first other unit;
// trailing zero bytes are not part of a unit (H.265 B.2: zero_byte and
// trailing_zero_8bits belong to the byte stream).
std::vector<vt_test::NalUnitSpan> LeadingParameterSets(const Bytes& stream);
// Those units again, each behind 00 00 00 01.
Bytes LeadingParameterSetsAnnexB(const Bytes& stream);
// The bare hvcC record in the header of a .h265s file ("H265SMP1", FOURCC, u32 R, R bytes).
Bytes SampleFileRecord(const Bytes& file, std::string* fourcc);

// Lets the first `allowed` reallocations of one buffer through and fails every later one
// (answers null, the block untouched). Restores the buffer's own function at scope end.
class FailingRealloc {
public:
    FailingRealloc(CBaseBuffer* buffer, int allowed);
    ~FailingRealloc();
    FailingRealloc(const FailingRealloc&) = delete;
    FailingRealloc& operator=(const FailingRealloc&) = delete;

private:
    static void* Hook(void* block, int size);
    static CBaseBuffer::ReallocFunction s_real;
    static int s_allowed;
    CBaseBuffer* buffer_;
};

}  // namespace hevc_test
