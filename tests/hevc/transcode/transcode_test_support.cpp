/*
 * Cuts a byte stream into pieces, pushes them through a transcoder in order and keeps what reaches
 * the sink as comparable packets. The three piece makers return sizes that add up to total, and
 * FeedPieces steps through the stream by those sizes with no bounds check. So total has to be the
 * size of the stream that is fed.
 */
#include "hevc/transcode/transcode_test_support.h"

#include <algorithm>
#include <random>

namespace hevc_test {

void PrintTo(const Packet& p, std::ostream* os) {
    *os << "{stream " << p.stream << ", " << p.data.size() << " bytes, start " << p.start
        << ", stop " << p.stop << ", flags " << p.flags << ", type " << p.pictureType << "}";
}

HRESULT RecordingSink::WritePacket(DWORD stream, const BYTE* data, LONG length,
                                   REFERENCE_TIME tStart, REFERENCE_TIME tStop, DWORD flags,
                                   LONG length2, LONG length3, DWORD pictureType) {
    Packet p;
    p.stream = stream;
    // The bytes are copied, so a packet stays readable after the caller reuses its buffer.
    p.data.assign(data, data + length);
    p.start = tStart;
    p.stop = tStop;
    p.flags = flags;
    p.length2 = length2;
    p.length3 = length3;
    p.pictureType = pictureType;
    packets.push_back(std::move(p));
    return S_OK;
}

// piece must be above zero, or done never advances. A total of 10 with piece 4 gives 4, 4, 2.
std::vector<size_t> FixedPieces(size_t total, size_t piece) {
    std::vector<size_t> pieces;
    for (size_t done = 0; done < total; done += piece)
        pieces.push_back(std::min(piece, total - done));
    return pieces;
}

std::vector<size_t> RandomPieces(size_t total, size_t maxPiece, uint32_t seed) {
    std::mt19937 rng(seed);
    // The distribution needs maxPiece to be at least 1.
    std::uniform_int_distribution<size_t> size(1, maxPiece);
    std::vector<size_t> pieces;
    for (size_t done = 0; done < total;) {
        const size_t n = std::min(size(rng), total - done);
        pieces.push_back(n);
        done += n;
    }
    return pieces;
}

std::vector<size_t> PiecesCutAt(size_t total, std::vector<size_t> cuts) {
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<size_t> pieces;
    size_t last = 0;
    for (size_t c : cuts) {
        // Cuts at 0 or at total and beyond are dropped, so no piece is empty: total 10 with cuts
        // 7, 0, 3, 3, 12 gives 3, 4, 3.
        if (c > last && c < total) {
            pieces.push_back(c - last);
            last = c;
        }
    }
    if (last < total)
        pieces.push_back(total - last);
    return pieces;
}

void FeedPieces(IH26xTranscoder* t, const Bytes& stream, const std::vector<size_t>& pieces) {
    size_t pos = 0;
    for (size_t n : pieces) {
        cMediaSampleContainer props;
        t->Transcode(stream.data() + pos, stream.data() + pos + n, &props);
        pos += n;
    }
    t->EndOfStream();
}

}  // namespace hevc_test
