#include "hevc/transcode/h265_box_to_nalu.h"

#include <cstddef>

#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"

namespace {

constexpr size_t kLengthFieldBytes = 4;
// SetSequenceHeader takes data of 8 bytes or fewer as "none given".
constexpr LONG kMinSequenceHeaderBytes = 9;
constexpr int32_t kStartCodeBytes = 3;

}  // namespace

// Empty units at the end of a sample are left out: the conversion to start codes refuses
// them there.
const BYTE* EndOfWholeUnits(const BYTE* begin, const BYTE* end) {
    const BYTE* p = begin;
    const BYTE* wholeEnd = begin;
    while (static_cast<size_t>(end - p) > kLengthFieldBytes) {
        const uint32_t length = config_record::ReadBe32(p);
        if (length > static_cast<size_t>(end - p) - kLengthFieldBytes) {
            break;
        }
        p += kLengthFieldBytes + length;
        if (length != 0) {
            wholeEnd = p;
        }
    }
    return wholeEnd;
}

bool ContainsParameterSets(const BYTE* begin, const BYTE* end) {
    if (!begin || !end || end <= begin) {
        return false;
    }
    bool vps = false;
    bool sps = false;
    bool pps = false;
    const BYTE* p = begin;
    while (static_cast<size_t>(end - p) > kLengthFieldBytes) {
        // The forbidden bit is not masked off: such a unit matches no type.
        const unsigned type = p[kLengthFieldBytes] >> 1;
        vps = vps || type == H265Nalu::VPS_NUT;
        sps = sps || type == H265Nalu::SPS_NUT;
        pps = pps || type == H265Nalu::PPS_NUT;
        if (vps && sps && pps) {
            return true;
        }
        const uint32_t length = config_record::ReadBe32(p);
        if (length > static_cast<size_t>(end - p) - kLengthFieldBytes) {
            return false;
        }
        p += kLengthFieldBytes + length;
    }
    return false;
}

CH265BoxToNaluTranscoder::CH265BoxToNaluTranscoder()
    : m_Output(kBoxToNaluOutputCapacity), m_SequenceHeader(kSequenceHeaderCapacity) {}

int32_t CH265BoxToNaluTranscoder::Init(IMultiplexer* sink, REFERENCE_TIME /*duration*/) {
    Reset();
    m_Output.SetSink(sink);
    return kTranscodeDone;
}

int32_t CH265BoxToNaluTranscoder::SetSequenceHeader(const BYTE* data, LONG length) {
    if (!data || length < kMinSequenceHeaderBytes) {
        return kTranscodeNothing;
    }
    // Each unit must begin with a real start code: from any other bytes the lengths
    // below would come out negative. Bytes before the first start code are ignored.
    const BYTE* first = FindNaluStartCode(data, length);
    if (!first) {
        return kTranscodeNothing;
    }
    const BYTE* p = first - kStartCodeBytes;
    if (p > data && p[-1] == 0) {
        --p;  // a four-byte start code
    }
    int32_t n = static_cast<int32_t>(length - (p - data));
    while (n > 4) {
        // p is at 00 00 01 or 00 00 00 01; the search starts past it.
        const BYTE* next = FindNaluStartCode(p + 4, n - 4);
        int32_t chunk = n;
        if (next) {
            chunk = static_cast<int32_t>(next - kStartCodeBytes - p);
            if (next[-kStartCodeBytes - 1] == 0) {
                --chunk;  // the first zero of a four-byte start code
            }
        }
        const int32_t startCode = p[2] == 0 ? 4 : 3;
        const int32_t unit = chunk - startCode;
        // p begins with a start code and the next one begins past its first header byte,
        // so unit >= 0. Room for the whole unit first: a length field without its unit
        // would break every sample the sets are put in front of.
        if (unit >= 0 && unit <= kCBufferMaxCapacity - 4 &&
            m_SequenceHeader.Reserve(4 + unit) == kTranscodeDone) {
            const BYTE field[4] = {static_cast<BYTE>(unit >> 24), static_cast<BYTE>(unit >> 16),
                                   static_cast<BYTE>(unit >> 8), static_cast<BYTE>(unit)};
            m_SequenceHeader.Append(field, sizeof field);
            m_SequenceHeader.Append(p + startCode, unit);
        }
        p += chunk;
        n -= chunk;
    }
    m_bHeaderSent = false;
    return kTranscodeDone;
}

int32_t CH265BoxToNaluTranscoder::Transcode(const BYTE* begin, const BYTE* end,
                                            cMediaSampleContainer* props) {
    const bool empty = !begin || !end || end <= begin;
    const BYTE* whole = empty ? end : EndOfWholeUnits(begin, end);
    if (!empty && whole == begin) {
        // Not one whole unit: nothing to deliver. Stored sets that were due stay due for
        // the next sample that goes out.
        return kTranscodeFailed;
    }
    // Only the units that go out can stand in for the stored sets: a VPS, SPS or PPS in a
    // broken tail is left behind.
    if (!m_bHeaderSent && !ContainsParameterSets(begin, whole)) {
        m_Output.Append(m_SequenceHeader.Data(), m_SequenceHeader.Size());
    }
    if (m_Output.AppendRange(begin, whole) != kTranscodeDone) {
        // A sample that is not wholly in the buffer would leave with broken lengths.
        m_Output.Reset();
        return kTranscodeFailed;
    }
    m_bHeaderSent = true;
    static_cast<cMediaSampleContainer&>(m_Output) = props ? *props : cMediaSampleContainer();
    const int32_t flushed = m_Output.Flush();
    // A broken tail behind the last whole unit (stray bytes, or a length field that runs
    // past the sample) is left out, and the sample still counts as malformed: the units
    // before it are whole, and the pictures that refer to them decode.
    return whole == end ? flushed : kTranscodeFailed;
}

int32_t CH265BoxToNaluTranscoder::EndOfStream() {
    return m_Output.Flush();
}

void CH265BoxToNaluTranscoder::Reset() {
    m_Output.Reset();
    m_SequenceHeader.Reset();
    m_bHeaderSent = false;
}

int32_t CH265BoxToNaluTranscoder::ChangeFormat(REFERENCE_TIME /*duration*/, const BYTE* sets,
                                               LONG length) {
    Reset();
    return SetSequenceHeader(sets, length);
}

void CH265BoxToNaluTranscoder::OnSyncPoint() {
    m_bHeaderSent = false;
}
