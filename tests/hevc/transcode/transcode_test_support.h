// Test-only helpers for the transcoder tests: a recording sink, chunked feeding and
// length-prefixed sample walking, all independent of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/annexb_units.h"
#include "common/bytes.h"
#include "common/length_prefixed_units.h"
#include "hevc/transcode/h26x_transcoder.h"

namespace hevc_test {

struct Packet {
    DWORD stream = 0;
    std::vector<uint8_t> data;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    DWORD flags = 0;
    LONG length2 = 0;
    LONG length3 = 0;
    DWORD pictureType = 0;

    bool operator==(const Packet& o) const {
        return stream == o.stream && data == o.data && start == o.start && stop == o.stop &&
               flags == o.flags && length2 == o.length2 && length3 == o.length3 &&
               pictureType == o.pictureType;
    }
};
void PrintTo(const Packet& p, std::ostream* os);

// Records every WritePacket call.
class RecordingSink : public IMultiplexer {
public:
    HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                        REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                        DWORD pictureType) override;
    std::vector<Packet> packets;
};

using Bytes = std::vector<uint8_t>;

using vt_test::Cat;

// Piece sizes for feeding a stream: every piece the same size, or random sizes from 1 to
// maxPiece (seeded), or cuts at the given offsets.
std::vector<size_t> FixedPieces(size_t total, size_t piece);
std::vector<size_t> RandomPieces(size_t total, size_t maxPiece, uint32_t seed);
std::vector<size_t> PiecesCutAt(size_t total, std::vector<size_t> cuts);

// Feeds stream to the transcoder in the given pieces, each with a zero properties
// record, then EndOfStream.
void FeedPieces(IH26xTranscoder* t, const Bytes& stream, const std::vector<size_t>& pieces);

// The units of length-prefixed samples.
using Unit = vt_test::LengthPrefixedUnit;
using vt_test::SplitLengthPrefixed;

using vt_test::StartCodeEnds;

// A transcoder on the heap (the SPS record makes it large).
template <typename T>
struct Owned {
    Owned() : p(new T) {}
    ~Owned() { delete p; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() { return p; }
    T* get() { return p; }
    T* p;
};

}  // namespace hevc_test
