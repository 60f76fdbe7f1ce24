// Feeds bytes to the parameter-set scanner: ParseParameterSets on the whole input, Parse
// on the input cut into pieces, the format-block fills and the media type, and the
// picture-type probes on every unit.
//
// Input: byte 0 seeds the piece sizes (1 to 64 bytes, or the whole rest when it is 0);
// the rest is an Annex B stream.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "baseclasses/media_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/scan/mini_parser_h265.h"
#include "hevc/scan/picture_type_probes.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool IsPictureType(int t) {
    return t == kPictureTypeI || t == kPictureTypeP || t == kPictureTypeB || t == kPictureTypeOther;
}

// Applied only after a scanner reports success, 0 from ParseParameterSets or kScanFound from
// Parse; other results promise nothing about these fields.
void CheckInfo(const StreamInfo& info) {
    Check(info.width >= 0 && info.height >= 0);
    Check(std::isfinite(info.frameRate) && info.frameRate > 0.0);
    Check(info.bitDepthLuma >= 8 && info.bitDepthChroma >= 8);
}

void RunWhole(const uint8_t* p, size_t n) {
    std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
    StreamInfo info;
    const int result = scanner->ParseParameterSets(&info, p, static_cast<int>(n));
    Check(result == 0 || result == kScanIncomplete || result < 0);
    if (result == 0)
        CheckInfo(info);

    // The probes with whatever records the walk left, on the whole input and on each unit.
    Check(IsPictureType(GetAccessUnitPictureType(scanner.get(), p, static_cast<int>(n))));
    // Each search resumes at the unit just found, past its start code, so the walk always moves
    // forward. The probes get the whole rest of the input each time, so the guard caps what would
    // otherwise grow with the square of the input.
    const uint8_t* at = p;
    for (int guard = 0; guard < 2048; ++guard) {
        const uint8_t* unit = FindNaluStartCode(at, static_cast<int32_t>(p + n - at));
        if (!unit)
            break;
        // Runs to the end of the input, not to the next start code, so the probes also see the
        // units that follow.
        const int len = static_cast<int>(p + n - unit);
        Check(IsPictureType(GetSlicePictureType(scanner.get(), unit, len)));
        const int first = IsFirstSliceSegment(scanner.get(), unit, len);
        Check(first == 0 || first == 1 || first == 6);
        // Steps back over the three start code bytes, because this probe takes a stream with start
        // codes rather than a bare unit; len + 3 keeps the same end.
        Check(IsPictureType(GetAccessUnitPictureType(scanner.get(), unit - 3, len + 3)));
        at = unit;
    }
}

void RunPieces(uint8_t seed, const uint8_t* p, size_t n) {
    std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
    // Derived from the seed alone, so one input always yields the same cuts and a failure can be
    // replayed.
    uint32_t state = seed * 2654435761u + 1;
    size_t offset = 0;
    bool found = false;
    while (offset < n) {
        size_t piece = n - offset;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            // Uses the bits from 16 up, since the low bits of such a generator repeat quickly; the
            // remainder 0 to 63 gives 1 to 64 bytes.
            piece = 1 + (state >> 16) % 64;
            if (piece > n - offset)
                piece = n - offset;
        }
        // Freed at the end of the round, so a scanner that kept a pointer into an earlier piece is
        // caught when it reads through it.
        std::unique_ptr<uint8_t[]> block(new uint8_t[piece]);
        std::memcpy(block.get(), p + offset, piece);
        const int result = scanner->Parse(block.get(), static_cast<int>(piece));
        offset += piece;
        Check(result == kScanFound || result == kScanNotFound || result == kScanMoreData);
        // Tested before found is set below: the call that finds the sets passes, and each later
        // one must answer kScanNotFound.
        if (found) {
            Check(result == kScanNotFound);
        }
        if (result == kScanFound) {
            found = true;
            Check(scanner->m_nState == kMiniParserFound);
            CheckInfo(scanner->m_Info);
        }
        if (result == kScanMoreData)
            Check(scanner->m_nState == kMiniParserCollecting);
        // Until the sets are found, input without them must not make either buffer grow past the
        // limit.
        if (!found) {
            Check(scanner->m_Header.m_nSize <= kMaxHeldScanBytes);
            Check(scanner->CBuffer::m_nSize <= kMaxHeldScanBytes);
        }
    }
    // Reached whether or not anything was found, even with no pieces at all, so the fills must
    // also cope with a scanner that holds no parameter sets.
    BITMAPINFOHEADER bih;
    scanner->FillBitmapInfoHeader(&bih);
    VIDEOINFOHEADER vih;
    Check(scanner->FillVideoInfoHeader(&vih) >= 0);
    VIDEOINFOHEADER2 vih2;
    Check(scanner->FillVideoInfoHeader2(&vih2) >= 0);
    CMediaType mt;
    Check(scanner->GetMediaType(&mt) == S_OK);
    Check(mt.cbFormat == sizeof(VIDEOINFOHEADER) + static_cast<ULONG>(scanner->m_Header.m_nSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The 1 MiB limit also keeps every length below within int.
    if (size < 1 || size > (1u << 20))
        return 0;
    const size_t n = size - 1;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[n == 0 ? 1 : n]);
    if (n > 0)
        std::memcpy(stream.get(), data + 1, n);
    RunWhole(stream.get(), n);
    RunPieces(data[0], stream.get(), n);
    return 0;
}
