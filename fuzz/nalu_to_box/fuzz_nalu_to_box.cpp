// Feeds an Annex B stream to CH265NaluToBoxTranscoder in random cuts.
//
// Input: byte 0 gives the count k (1 to 16) of cut bytes that follow; each cut byte c gives
// a piece of c + 1 bytes, used in turn. The rest is the stream. The stream is also fed
// whole: both runs must deliver the same samples, and every sample must be exactly tiled
// by length-prefixed NAL units of at least 2 bytes whose types the transcoder keeps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hevc/transcode/h265_nalu_to_box.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

struct Sample {
    std::vector<uint8_t> data;
    REFERENCE_TIME start, stop;
    DWORD flags, type;
    bool operator==(const Sample& o) const {
        return data == o.data && start == o.start && stop == o.stop && flags == o.flags &&
               type == o.type;
    }
};

// H.265 Table 7-1: slice segments 0 to 23, VPS to end of bitstream 32 to 37, SEI 39, 40,
// and the unspecified types 48 to 63.
bool IsKeptType(unsigned t) {
    return t <= 23 || (t >= 32 && t <= 37) || t == 39 || t == 40 || (t >= 48 && t <= 63);
}

class CheckingSink : public IMultiplexer {
public:
    HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                        REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                        DWORD pictureType) override {
        Check(stream == 0 && length > 0 && length2 == length && length3 == length);
        size_t pos = 0;
        const size_t n = static_cast<size_t>(length);
        while (pos < n) {
            Check(n - pos >= 4);
            const size_t unit = (size_t{data[pos]} << 24) | (size_t{data[pos + 1]} << 16) |
                                (size_t{data[pos + 2]} << 8) | data[pos + 3];
            pos += 4;
            Check(unit >= 2 && unit <= n - pos);
            Check((data[pos] & 0x80) == 0 && IsKeptType(data[pos] >> 1));
            // Trailing zero bytes belong to the byte stream (H.265 B.2), never to a unit.
            Check(unit == 2 || data[pos + unit - 1] != 0);
            pos += unit;
        }
        Check(pictureType == kPictureTypeNone || pictureType == kPictureTypeI ||
              pictureType == kPictureTypeP || pictureType == kPictureTypeB ||
              pictureType == kPictureTypeOther);
        samples.push_back(
            {std::vector<uint8_t>(data, data + length), tStart, tStop, flags, pictureType});
        return S_OK;
    }
    std::vector<Sample> samples;
};

std::vector<Sample> Run(const uint8_t* stream, size_t size, const uint8_t* cuts, size_t k) {
    CheckingSink sink;
    CH265NaluToBoxTranscoder* t = new (std::nothrow) CH265NaluToBoxTranscoder;
    Check(t != nullptr);
    t->Init(&sink, 400000);
    size_t pos = 0;
    for (size_t i = 0; pos < size; ++i) {
        size_t piece = k ? size_t{cuts[i % k]} + 1 : size - pos;
        if (piece > size - pos)
            piece = size - pos;
        // Each piece from a block of its own, exactly as large: a read outside the piece
        // (the scan may look back only at bytes it took in) is caught.
        const std::vector<uint8_t> own(stream + pos, stream + pos + piece);
        cMediaSampleContainer props;
        t->Transcode(own.data(), own.data() + own.size(), &props);
        pos += piece;
    }
    t->EndOfStream();
    delete t;
    return sink.samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t k = (data[0] & 0x0F) + 1u;
    if (size < 1 + k)
        return 0;
    const uint8_t* cuts = data + 1;
    const uint8_t* stream = data + 1 + k;
    const size_t n = size - 1 - k;
    const std::vector<Sample> cut = Run(stream, n, cuts, k);
    const std::vector<Sample> whole = Run(stream, n, nullptr, 0);
    Check(cut == whole);
    return 0;
}
