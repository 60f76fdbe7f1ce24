// PictureFinder: a picture is a VCL NAL unit (H.265 Table 7-1: types 0 to 31) in what goes
// out, in either form, wherever the samples cut an Annex B stream.
#include <gtest/gtest.h>

#include <vector>

#include "streams/picture_finder.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kVps = {0x40, 0x01, 0x0C};
const Bytes kAud = {0x46, 0x01, 0x50};
const Bytes kSei = {0x4E, 0x01, 0x05, 0x80};
const Bytes kIdr = {0x28, 0x01, 0xAF};
const Bytes kTrailN = {0x00, 0x01, 0xD0};             // type 0, header byte 0
const Bytes kReservedVcl31 = {0x3E, 0x01, 0x11};      // still VCL
const Bytes kForbiddenBitSlice = {0xA8, 0x01, 0xAF};  // type 20 with the forbidden bit
const Bytes kUnspecified62 = {0x7C, 0x01, 0x19, 0x80};

Bytes AnnexB(std::initializer_list<Bytes> units) {
    Bytes out;
    for (const Bytes& u : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

Bytes LengthPrefixed(std::initializer_list<Bytes> units) {
    Bytes out;
    for (const Bytes& u : units) {
        const uint32_t n = static_cast<uint32_t>(u.size());
        out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

TEST(PictureFinder, OneSample) {
    struct Case {
        const char* name;
        Bytes units;  // Annex B
        Bytes boxed;  // the same units behind lengths
        bool picture;
    };
    const Case kCases[] = {
        {"parameter sets, delimiter and SEI", AnnexB({kVps, kAud, kSei, kUnspecified62}),
         LengthPrefixed({kVps, kAud, kSei, kUnspecified62}), false},
        {"a slice behind them", AnnexB({kVps, kAud, kSei, kIdr}),
         LengthPrefixed({kVps, kAud, kSei, kIdr}), true},
        {"a slice of type 0", AnnexB({kTrailN}), LengthPrefixed({kTrailN}), true},
        {"a reserved VCL type", AnnexB({kReservedVcl31}), LengthPrefixed({kReservedVcl31}), true},
        {"the forbidden bit set", AnnexB({kForbiddenBitSlice}),
         LengthPrefixed({kForbiddenBitSlice}), false},
        {"nothing", {}, {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PictureFinder annexB;
        annexB.SeeAnnexB(c.units.data(), c.units.size());
        EXPECT_EQ(c.picture, annexB.found());
        PictureFinder boxed;
        boxed.SeeLengthPrefixed(c.boxed.data(), c.boxed.size());
        EXPECT_EQ(c.picture, boxed.found());
    }
}

// A slice's start code and header cut at every place by two samples.
TEST(PictureFinder, AnnexBCutAnywhere) {
    const Bytes stream = AnnexB({kVps, kSei, kIdr});
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        PictureFinder finder;
        finder.SeeAnnexB(stream.data(), cut);
        finder.SeeAnnexB(stream.data() + cut, stream.size() - cut);
        EXPECT_TRUE(finder.found());
    }
}

// A slice's type byte behind a length that runs past the sample is not looked at, nor
// anything behind it; an empty unit is passed over.
TEST(PictureFinder, LengthsAreChecked) {
    Bytes runsPast = LengthPrefixed({kVps});
    runsPast.insert(runsPast.end(), {0, 0, 0, 9, 0x28, 0x01});
    PictureFinder finder;
    finder.SeeLengthPrefixed(runsPast.data(), runsPast.size());
    EXPECT_FALSE(finder.found());
    const Bytes empty = LengthPrefixed({{}, kIdr});
    finder.SeeLengthPrefixed(empty.data(), empty.size());
    EXPECT_TRUE(finder.found());
}

}  // namespace
