// Feeds length-prefixed samples and a sequence header to CH265BoxToNaluTranscoder.
//
// Input: a u16 big-endian length H and H bytes of Annex B parameter sets for
// SetSequenceHeader; then records to the end: one control byte (bit 0 sync point, bit 1
// Reset first, bit 2 another SetSequenceHeader of the same bytes first), a u16
// big-endian size S and S sample bytes (both cut short at the end of the input). Every
// output sample must be the input sample's whole units, possibly behind the stored sets,
// with each length field turned into a start code; a broken tail behind the last whole
// unit (1 to 4 stray bytes, or a length that runs past the sample and all behind it) is
// left out and answered -1; a sample without a whole unit delivers nothing; at most one
// output per input sample.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "hevc/transcode/h265_box_to_nalu.h"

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

enum class Form {
    kSound,       // whole units, nothing behind them
    kBrokenTail,  // whole units, then bytes that cannot be delivered (1 to 4 stray bytes,
                  // or a length that runs past the sample, each possibly behind empty units)
    kMalformed,   // no whole unit that is not empty
};

// The sample's whole units up to the last one that is not empty, with their length
// fields as start codes, and what the sample is. An empty sample counts as malformed
// here: it has no unit of its own to deliver.
Form Converted(const uint8_t* p, size_t n, std::vector<uint8_t>* out) {
    out->clear();
    size_t pos = 0;
    size_t wholeEnd = 0;
    size_t wantSize = 0;
    while (n - pos > 4) {
        const size_t unit = (size_t{p[pos]} << 24) | (size_t{p[pos + 1]} << 16) |
                            (size_t{p[pos + 2]} << 8) | p[pos + 3];
        if (unit > n - pos - 4)
            break;
        out->insert(out->end(), {0, 0, 0, 1});
        out->insert(out->end(), p + pos + 4, p + pos + 4 + unit);
        pos += 4 + unit;
        if (unit != 0) {
            wholeEnd = pos;
            wantSize = out->size();
        }
    }
    out->resize(wantSize);
    if (wholeEnd == 0)
        return Form::kMalformed;
    return wholeEnd == n ? Form::kSound : Form::kBrokenTail;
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
        props.m_dwPictureType = (control & 1) ? kPictureTypeI : kPictureTypeOther;
        const size_t before = sink.count;
        const int32_t r = t->Transcode(sample, sample + s, &props);
        Check(sink.count <= before + 1);
        std::vector<uint8_t> want;
        const Form form = Converted(sample, s, &want);
        // Every sample with a whole unit is delivered.
        Check(form == Form::kMalformed || sink.count == before + 1);
        if (sink.count == before + 1) {
            // A sound sample answers 1, and so does an empty one that took the stored sets
            // out alone; a broken tail is left out and answered -1.
            Check(r == ((form == Form::kSound || s == 0) ? 1 : -1));
            // The output ends in the converted whole units; anything in front is stored
            // sets.
            Check(form != Form::kMalformed || s == 0);
            Check(sink.last.size() >= want.size());
            Check(want.empty() || std::memcmp(sink.last.data() + sink.last.size() - want.size(),
                                              want.data(), want.size()) == 0);
        } else {
            // Only a sample without a whole unit is dropped, and that is reported.
            Check(r == -1 || s == 0);
        }
    }
    Check(t->EndOfStream() == 1);
    delete t;
    return 0;
}
