// Feeds length-prefixed samples and a sequence header to CH265BoxToNaluTranscoder.
//
// Input: a u16 big-endian length H and H bytes of Annex B parameter sets for
// SetSequenceHeader; then records to the end: one control byte (bit 0 sync point, bit 1
// Reset first, bit 2 another SetSequenceHeader of the same bytes first), a u16
// big-endian size S and S sample bytes (both cut short at the end of the input). Every
// output sample must be the input sample, possibly behind the stored sets, with each
// length field turned into a start code; at most one output per input sample.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "hevc/h265_box_to_nalu.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

class CheckingSink : public IMultiplexer {
public:
    HRESULT WritePacket(DWORD, const BYTE* data, LONG length, REFERENCE_TIME, REFERENCE_TIME, DWORD,
                        LONG length2, LONG length3, DWORD) override {
        Check(length > 0 && length2 == length && length3 == length);
        last.assign(data, data + length);
        ++count;
        return S_OK;
    }
    std::vector<uint8_t> last;
    size_t count = 0;
};

// The sample with its length fields as start codes, or false when it is malformed: its
// lengths do not tile it, or 4 bytes or fewer are left where a unit begins (stray bytes,
// or a length field with nothing behind it).
bool Converted(const uint8_t* p, size_t n, std::vector<uint8_t>* out) {
    out->assign(p, p + n);
    size_t pos = 0;
    while (pos < n) {
        if (n - pos <= 4)
            return false;
        const size_t unit = (size_t{p[pos]} << 24) | (size_t{p[pos + 1]} << 16) |
                            (size_t{p[pos + 2]} << 8) | p[pos + 3];
        if (unit > n - pos - 4)
            return false;
        (*out)[pos] = 0;
        (*out)[pos + 1] = 0;
        (*out)[pos + 2] = 0;
        (*out)[pos + 3] = 1;
        pos += 4 + unit;
    }
    return n > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t h = (size_t{data[0]} << 8) | data[1];
    size_t pos = 2;
    if (h > size - pos)
        h = size - pos;
    const uint8_t* header = data + pos;
    pos += h;

    CheckingSink sink;
    CH265BoxToNaluTranscoder* t = new (std::nothrow) CH265BoxToNaluTranscoder;
    Check(t != nullptr);
    Check(t->Init(&sink, 0) == 1);
    const int32_t set = t->SetSequenceHeader(header, static_cast<LONG>(h));
    Check(set == 1 || set == 2);
    while (pos < size) {
        const uint8_t control = data[pos++];
        size_t s = 0;
        if (size - pos >= 2) {
            s = (size_t{data[pos]} << 8) | data[pos + 1];
            pos += 2;
        }
        if (s > size - pos)
            s = size - pos;
        const uint8_t* sample = data + pos;
        pos += s;
        if (control & 2)
            t->Reset();
        if (control & 4)
            t->SetSequenceHeader(header, static_cast<LONG>(h));
        if (control & 1)
            t->OnSyncPoint();
        cMediaSampleContainer props;
        props.m_dwFlags = control & 1;
        props.m_dwPictureType = (control & 1) ? 1 : 6;
        const size_t before = sink.count;
        const int32_t r = t->Transcode(sample, sample + s, &props);
        Check(sink.count <= before + 1);
        std::vector<uint8_t> want;
        const bool sound = Converted(sample, s, &want);
        if (sink.count == before + 1) {
            Check(r == 1);
            // The output ends in the converted sample; anything in front is stored sets.
            Check(sound || s == 0);
            Check(sink.last.size() >= want.size());
            Check(want.empty() || std::memcmp(sink.last.data() + sink.last.size() - want.size(),
                                              want.data(), want.size()) == 0);
        } else {
            Check(!sound);  // only a malformed sample is dropped
        }
    }
    Check(t->EndOfStream() == 1);
    delete t;
    return 0;
}
