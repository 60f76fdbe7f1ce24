// Both directions next to baselines that do the same work, in one run, so that the
// ratios compare like with like on whatever machine runs it:
// - each direction's input is cut into the same pieces for the transcoder and for a
//   memcpy of those pieces appended into a destination of the output's size;
// - the transcoders' sink really appends what it is given into such a destination;
// - to-annexb gets the record's parameter sets and a sync point on every sync sample, as
//   the filter gives them, so that the parameter sets are really inserted;
// - a read-only pass over the Annex B bytes is the floor for to-lp's scan;
// - a copy of each sample (to-lp: of each picture, in pieces) into a buffer and from
//   there into the destination is the floor for a transcoder that must hand each output
//   unit over in one piece and cannot change its input;
// - the memcpy baselines copy between two blocks at the same offset within a page, a
//   placement in which the runtime's memcpy may run faster than anywhere else and that no
//   transcoder output has; the same memcpy with the destination shifted by an odd number
//   of bytes is printed beside them, so that the spread shows;
// - after a warm-up, every round measures every variant in turn, and each variant is
//   reported as the median of its rounds with their minimum and maximum.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "h265conv/commands.h"
#include "h265conv/sinks.h"
#include "streams/stream_record.h"
#include "hevc/config/hvcc_info.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "hevc/transcode/h265_nalu_to_box.h"

namespace {

constexpr int kRounds = 21;
constexpr size_t kReportedPiece = 65536;  // the piece size the last line rates to-lp by
constexpr size_t kOddShift = 7;           // the shifted memcpy's destination offset

#if defined(__clang__)
constexpr const char* kCompiler = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr const char* kCompiler = "GCC " __VERSION__;
#else
constexpr const char* kCompiler = "an unknown compiler";
#endif

using Clock = std::chrono::steady_clock;

struct Piece {
    const uint8_t* data;
    size_t size;
    bool sync;  // to-annexb only: the sample is a sync point
};

// A sink that appends every unit to one block reserved ahead, as a writer would.
class AppendingSink : public IMultiplexer {
public:
    explicit AppendingSink(size_t capacity) { bytes_.reserve(capacity); }
    HRESULT WritePacket(DWORD, const BYTE* data, LONG length, REFERENCE_TIME, REFERENCE_TIME, DWORD,
                        LONG, LONG, DWORD) override {
        if (length < 0)
            return E_INVALIDARG;
        bytes_.insert(bytes_.end(), data, data + length);
        return S_OK;
    }
    void Clear() { bytes_.clear(); }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::vector<Piece> FixedPieces(const std::vector<uint8_t>& in, size_t size) {
    std::vector<Piece> pieces;
    for (size_t pos = 0; pos < in.size(); pos += size)
        pieces.push_back({in.data() + pos, std::min(size, in.size() - pos), false});
    return pieces;
}

// Whole access units: a new one begins at an access unit delimiter, a VPS, SPS or PPS,
// a prefix SEI or reserved prefix unit, or a first slice segment, once the current one
// holds a picture (H.265 7.4.2.4.4).
std::vector<Piece> PicturePieces(const std::vector<uint8_t>& in) {
    std::vector<Piece> pieces;
    const BYTE* begin = in.data();
    const BYTE* end = begin + in.size();
    const BYTE* auStart = begin;
    bool hasPicture = false;
    for (const BYTE* unit = FindNaluStartCode(begin, (int32_t)in.size()); unit;
         unit = FindNaluStartCode(unit + 2, (int32_t)(end - unit - 2))) {
        unsigned type = (unit[0] >> 1) & 0x3F;
        bool firstSlice = type <= H265Nalu::RSV_VCL31 && (unit[2] & 0x80) != 0;
        bool opensUnit = firstSlice || (type >= H265Nalu::VPS_NUT && type <= H265Nalu::AUD_NUT) ||
                         type == H265Nalu::PREFIX_SEI_NUT ||
                         (type >= H265Nalu::RSV_NVCL41 && type <= H265Nalu::RSV_NVCL44);
        if (opensUnit && hasPicture) {
            const BYTE* cut = unit - 3;
            while (cut > auStart && cut[-1] == 0)
                --cut;  // the zero bytes in front of the start code go with it
            pieces.push_back({auStart, (size_t)(cut - auStart), false});
            auStart = cut;
            hasPicture = false;
        }
        if (type <= H265Nalu::RSV_VCL31)
            hasPicture = true;
    }
    if (auStart < end)
        pieces.push_back({auStart, (size_t)(end - auStart), false});
    return pieces;
}

uint64_t BytesOf(const std::vector<Piece>& pieces) {
    uint64_t n = 0;
    for (const Piece& p : pieces)
        n += p.size;
    return n;
}

struct Variant {
    std::string name;
    uint64_t bytes;  // what the variant is rated on: its own input
    std::function<void()> run;
    std::vector<double> seconds;
};

double Rate(const Variant& v, double seconds) {
    return (double)v.bytes / seconds / 1e6;
}

double MedianRate(const Variant& v) {
    std::vector<double> s = v.seconds;
    std::sort(s.begin(), s.end());
    return Rate(v, s[s.size() / 2]);
}

}  // namespace

int RunBench(const std::string& in) {
    std::vector<uint8_t> annexB;
    if (!ReadWholeFile(in, &annexB) || annexB.empty())
        return Fail("cannot read " + in);

    StreamDescription stream;
    std::string error;
    std::vector<uint8_t> lead(annexB.begin(),
                              annexB.begin() + std::min(annexB.size(), kMaxLeadBytes));
    if (!DescribeStream(lead, &stream, &error))
        return Fail(in + ": " + error);
    const std::vector<uint8_t>& record = stream.record;
    HvcCInfo info;
    if (FAILED(info.ParseHvcC(record.data(), record.data() + record.size())))
        return Fail(in + ": the stream's record cannot be read back");

    std::unique_ptr<CH265NaluToBoxTranscoder> toLp(new (std::nothrow) CH265NaluToBoxTranscoder());
    std::unique_ptr<CH265BoxToNaluTranscoder> toAnnexB(new (std::nothrow)
                                                           CH265BoxToNaluTranscoder());
    if (!toLp || !toAnnexB)
        return Fail("out of memory");

    // The length-prefixed samples, made in memory from the same stream: to-annexb's input.
    MemorySink lpSamples;
    toLp->Init(&lpSamples, 0);
    for (const Piece& p : FixedPieces(annexB, kReportedPiece)) {
        cMediaSampleContainer props;
        props.m_dwPictureType = kPictureTypeOther;
        toLp->Transcode(p.data, p.data + p.size, &props);
    }
    toLp->EndOfStream();
    if (lpSamples.samples.empty())
        return Fail(in + ": no H.265 picture found");
    std::vector<Piece> lpPieces;
    for (const h265s::Sample& s : lpSamples.samples)
        lpPieces.push_back({s.data.data(), s.data.size(), (s.flags & h265s::kFlagSyncPoint) != 0});
    uint64_t lpBytes = BytesOf(lpPieces);

    // Room for what either direction gives: the parameter sets inserted at every sync
    // point and the start codes make the Annex B output a little longer than its input.
    uint64_t larger = std::max<uint64_t>(annexB.size(), lpBytes);
    size_t capacity = (size_t)(larger + larger / 8 + (1 << 20));
    AppendingSink sink(capacity);
    std::vector<uint8_t> copy(capacity);
    std::memset(copy.data(), 1, copy.size());  // fault the pages in before timing
    uint64_t checksum = 0;

    auto copyPieces = [&](const std::vector<Piece>& pieces, size_t shift) {
        uint8_t* out = copy.data() + shift;
        for (const Piece& p : pieces) {
            std::memcpy(out, p.data, p.size);
            out += p.size;
        }
        checksum += copy[(size_t)(out - copy.data()) / 2];  // keeps the copy observable
    };
    // The floor of a transcoder that hands each output unit over in one piece and may not
    // change its input: each unit copied into a buffer of its own, in pieces of at most
    // `piece` bytes, then in one piece into the destination (the sink's copy).
    std::vector<uint8_t> staging;
    auto copyTwice = [&](const std::vector<Piece>& units, size_t piece) {
        uint8_t* out = copy.data();
        for (const Piece& u : units) {
            for (size_t at = 0; at < u.size; at += piece)
                std::memcpy(staging.data() + at, u.data + at, std::min(piece, u.size - at));
            std::memcpy(out, staging.data(), u.size);
            out += u.size;
        }
        checksum += copy[(size_t)(out - copy.data()) / 2];
    };

    std::vector<Variant> variants;
    struct LpCut {
        const char* name;
        std::vector<Piece> pieces;
    };
    std::vector<LpCut> cuts = {{"188", FixedPieces(annexB, 188)},
                               {"4096", FixedPieces(annexB, 4096)},
                               {"65536", FixedPieces(annexB, kReportedPiece)},
                               {"pictures", PicturePieces(annexB)}};
    for (const LpCut& cut : cuts) {
        const std::vector<Piece>* pieces = &cut.pieces;
        variants.push_back({std::string("to-lp pieces=") + cut.name,
                            annexB.size(),
                            [&, pieces] {
                                sink.Clear();
                                toLp->Init(&sink, 0);
                                for (const Piece& p : *pieces) {
                                    cMediaSampleContainer props;
                                    props.m_dwPictureType = kPictureTypeOther;
                                    toLp->Transcode(p.data, p.data + p.size, &props);
                                }
                                toLp->EndOfStream();
                            },
                            {}});
        variants.push_back({std::string("memcpy pieces=") + cut.name,
                            annexB.size(),
                            [&, pieces] { copyPieces(*pieces, 0); },
                            {}});
    }
    variants.push_back({"memcpy+7 pieces=65536",
                        annexB.size(),
                        [&] { copyPieces(cuts[2].pieces, kOddShift); },
                        {}});
    // to-lp's floor: each picture comes in 64 KB pieces.
    variants.push_back({"memcpy twice pieces=65536",
                        annexB.size(),
                        [&] { copyTwice(cuts[3].pieces, kReportedPiece); },
                        {}});
    variants.push_back({"read-only pass",
                        annexB.size(),
                        [&] {
                            // Eight lanes of 64 bits: a scan's floor, with nothing written.
                            uint64_t lanes[8] = {};
                            const uint8_t* p = annexB.data();
                            size_t n = annexB.size() / sizeof(lanes);
                            for (size_t i = 0; i < n; ++i, p += sizeof(lanes)) {
                                uint64_t w[8];
                                std::memcpy(w, p, sizeof(w));
                                for (int k = 0; k < 8; ++k)
                                    lanes[k] ^= w[k];
                            }
                            for (uint64_t lane : lanes)
                                checksum += lane;
                        },
                        {}});
    variants.push_back({"to-annexb samples",
                        lpBytes,
                        [&] {
                            sink.Clear();
                            toAnnexB->Init(&sink, 0);
                            toAnnexB->SetSequenceHeader(info.parameterSets.m_pData,
                                                        info.parameterSets.m_nSize);
                            for (const Piece& p : lpPieces) {
                                cMediaSampleContainer props;
                                props.m_dwFlags = p.sync ? SAMPLE_FLAG_SYNCPOINT : 0;
                                props.m_dwPictureType = p.sync ? kPictureTypeI : kPictureTypeOther;
                                if (p.sync)
                                    toAnnexB->OnSyncPoint();
                                toAnnexB->Transcode(p.data, p.data + p.size, &props);
                            }
                            toAnnexB->EndOfStream();
                        },
                        {}});
    variants.push_back({"memcpy samples", lpBytes, [&] { copyPieces(lpPieces, 0); }, {}});
    variants.push_back({"memcpy+7 samples", lpBytes, [&] { copyPieces(lpPieces, kOddShift); }, {}});
    // to-annexb's floor: each sample in one piece.
    variants.push_back(
        {"memcpy twice samples", lpBytes, [&] { copyTwice(lpPieces, SIZE_MAX); }, {}});
    size_t largestUnit = 0;
    for (const std::vector<Piece>* units : {&cuts[3].pieces, &lpPieces}) {
        for (const Piece& u : *units)
            largestUnit = std::max(largestUnit, u.size);
    }
    staging.resize(largestUnit);

    for (Variant& v : variants)
        v.run();  // warm-up: pages faulted, caches and branch predictors as in the rounds
    for (int round = 0; round < kRounds; ++round) {
        for (Variant& v : variants) {
            auto t0 = Clock::now();
            v.run();
            v.seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    if (checksum == 1)
        std::fputc(' ', stderr);

    std::printf("input %s: %zu bytes Annex B, %llu bytes in %zu samples; %d rounds, MB/s\n",
                in.c_str(), annexB.size(), (unsigned long long)lpBytes, lpPieces.size(), kRounds);
    std::printf("built with %s; memcpy+7: the destination shifted by %zu bytes\n", kCompiler,
                kOddShift);
    for (const Variant& v : variants) {
        double slowest = *std::max_element(v.seconds.begin(), v.seconds.end());
        double fastest = *std::min_element(v.seconds.begin(), v.seconds.end());
        std::printf("%-22s median %9.1f  min %9.1f  max %9.1f\n", v.name.c_str(), MedianRate(v),
                    Rate(v, slowest), Rate(v, fastest));
    }
    auto find = [&](const std::string& name) -> const Variant& {
        for (const Variant& v : variants) {
            if (v.name == name)
                return v;
        }
        return variants.front();
    };
    for (const LpCut& cut : cuts) {
        std::printf("ratio pieces=%s to-lp/memcpy=%.3f\n", cut.name,
                    MedianRate(find(std::string("to-lp pieces=") + cut.name)) /
                        MedianRate(find(std::string("memcpy pieces=") + cut.name)));
    }
    std::printf("ratio to-lp/read-only=%.3f\n",
                MedianRate(find("to-lp pieces=65536")) / MedianRate(find("read-only pass")));
    std::printf(
        "ratio pieces=65536 to-lp/memcpy-twice=%.3f\n",
        MedianRate(find("to-lp pieces=65536")) / MedianRate(find("memcpy twice pieces=65536")));
    std::printf("ratio to-annexb/memcpy-twice=%.3f\n",
                MedianRate(find("to-annexb samples")) / MedianRate(find("memcpy twice samples")));
    std::printf("ratio pieces=65536 to-lp/memcpy+7=%.3f to-annexb/memcpy+7=%.3f\n",
                MedianRate(find("to-lp pieces=65536")) / MedianRate(find("memcpy+7 pieces=65536")),
                MedianRate(find("to-annexb samples")) / MedianRate(find("memcpy+7 samples")));
    std::printf("ratio to-lp/memcpy=%.3f to-annexb/memcpy=%.3f\n",
                MedianRate(find("to-lp pieces=65536")) / MedianRate(find("memcpy pieces=65536")),
                MedianRate(find("to-annexb samples")) / MedianRate(find("memcpy samples")));
    return 0;
}
