// The record BuildHvcCRecord makes from each clip's leading parameter sets, field by
// field against the hvcC that ffmpeg's MP4 muxer wrote for the same clip.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hevc/nal/nal_unit_type.h"
#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"
#include "filter_test_support.h"

namespace {

using namespace transcoder_test;

// Fields where our rule and ffmpeg's part ways, with our value. ffmpeg derives
// parallelismType from the PPS, numTemporalLayers from the sub-layer counts and writes
// no SEI array from these streams' extradata; our record leaves the first two at their
// "unknown" value 0.
struct OurRule {
    const char* field;
    bool hev1Only;
    std::function<unsigned(const HvcCRecord&)> get;
    std::function<unsigned(const Clip&)> ours;
};

const OurRule kOurRules[] = {
    {"min_spatial_segmentation_idc", false,
     [](const HvcCRecord& r) { return r.min_spatial_segmentation_idc; },
     [](const Clip& c) { return c.bitstreamRestriction ? c.minSpatialSegmentationIdc : 0u; }},
    {"parallelismType", false, [](const HvcCRecord& r) { return r.parallelismType; },
     [](const Clip&) { return 0u; }},
    {"avgFrameRate", false, [](const HvcCRecord& r) { return r.avgFrameRate; },
     [](const Clip&) { return 0u; }},
    {"constantFrameRate", false, [](const HvcCRecord& r) { return r.constantFrameRate; },
     [](const Clip&) { return 0u; }},
    {"numTemporalLayers", false, [](const HvcCRecord& r) { return r.numTemporalLayers; },
     [](const Clip&) { return 0u; }},
    // hev1 arrays are never complete (the parameter sets may change in the stream);
    // ffmpeg 5.1 writes the same. hvc1 arrays are complete, as ffmpeg writes them.
    {"array_completeness of the hev1 arrays", true,
     [](const HvcCRecord& r) {
         unsigned any = 0;
         for (const HvcCArray& a : r.arrays)
             any |= a.arrayCompleteness;
         return any;
     },
     [](const Clip&) { return 0u; }},
    {"SEI arrays", false,
     [](const HvcCRecord& r) {
         unsigned n = 0;
         for (const HvcCArray& a : r.arrays)
             n += a.nalUnitType == H265Nalu::PREFIX_SEI_NUT;
         return n;
     },
     [](const Clip&) { return 0u; }},
};

// ffmpeg's PPS keeps the zero byte of the four-byte start code that follows it in the
// stream. H.265 B.2: zero_byte and trailing_zero_8bits belong to the byte stream, not to
// the NAL unit, so our units end before them and ffmpeg's are compared without them.
std::vector<Bytes> WithoutTrailingZeros(std::vector<Bytes> units) {
    for (Bytes& u : units) {
        while (!u.empty() && u.back() == 0)
            u.pop_back();
    }
    return units;
}

void ExpectSameAsFfmpeg(const HvcCRecord& ours, const HvcCRecord& ffmpeg) {
    EXPECT_EQ(ffmpeg.configurationVersion, ours.configurationVersion);
    EXPECT_EQ(ffmpeg.general_profile_space, ours.general_profile_space);
    EXPECT_EQ(ffmpeg.general_tier_flag, ours.general_tier_flag);
    EXPECT_EQ(ffmpeg.general_profile_idc, ours.general_profile_idc);
    EXPECT_EQ(ffmpeg.general_profile_compatibility_flags, ours.general_profile_compatibility_flags);
    EXPECT_EQ(ffmpeg.general_constraint_indicator_flags, ours.general_constraint_indicator_flags);
    EXPECT_EQ(ffmpeg.general_level_idc, ours.general_level_idc);
    EXPECT_EQ(ffmpeg.chromaFormat, ours.chromaFormat);
    EXPECT_EQ(ffmpeg.bitDepthLumaMinus8, ours.bitDepthLumaMinus8);
    EXPECT_EQ(ffmpeg.bitDepthChromaMinus8, ours.bitDepthChromaMinus8);
    EXPECT_EQ(ffmpeg.temporalIdNested, ours.temporalIdNested);
    EXPECT_EQ(ffmpeg.lengthSizeMinusOne, ours.lengthSizeMinusOne);
    EXPECT_EQ(5u, ours.reservedGroupsAllOnes);
    ASSERT_EQ(ffmpeg.arrays.size(), ours.arrays.size());
    for (size_t i = 0; i < ours.arrays.size(); ++i) {
        SCOPED_TRACE("array " + std::to_string(i));
        EXPECT_EQ(ffmpeg.arrays[i].nalUnitType, ours.arrays[i].nalUnitType);
        EXPECT_EQ(ffmpeg.arrays[i].arrayCompleteness, ours.arrays[i].arrayCompleteness);
        EXPECT_EQ(WithoutTrailingZeros(ffmpeg.arrays[i].units), ours.arrays[i].units);
    }
}

TEST(HvcCRecordClips, FieldByFieldAgainstFfmpeg) {
    for (const Clip& clip : LoadClips()) {
        SCOPED_TRACE(clip.name);
        const Bytes ps = AnnexB(
            LeadingUnits(clip.stream, {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT, H265Nalu::PPS_NUT}));
        struct Form {
            H265MediaForm form;
            const Bytes* ffmpeg;
            const char* name;
        };
        for (const Form& f : {Form{kH265FormHvc1, &clip.ffmpegHvc1, "hvc1"},
                              Form{kH265FormHev1, &clip.ffmpegHev1, "hev1"}}) {
            SCOPED_TRACE(f.name);
            CBuffer out;
            ASSERT_EQ(S_OK, BuildHvcCRecord(ps.data(), (int)ps.size(), &out, f.form));
            HvcCRecord ours, ffmpeg;
            std::string error;
            ASSERT_TRUE(
                ReadHvcCRecord(Bytes(out.m_pData, out.m_pData + out.m_nSize), &ours, &error))
                << error;
            ASSERT_TRUE(ReadHvcCRecord(*f.ffmpeg, &ffmpeg, &error)) << error;
            ExpectSameAsFfmpeg(ours, ffmpeg);
            for (const OurRule& rule : kOurRules) {
                if (rule.hev1Only && f.form != kH265FormHev1)
                    continue;
                EXPECT_EQ(rule.ours(clip), rule.get(ours)) << rule.field;
            }
        }
    }
}

// The RExt clips carry constraint bits beyond the first four (max_12bit, max_10bit,
// max_422chroma ... lower_bit_rate): the comparison above covers all 48.
TEST(HvcCRecordClips, RExtClipsUseTheLower44ConstraintBits) {
    for (const Clip& clip : LoadClips()) {
        if (clip.name != "rext422" && clip.name != "rext444")
            continue;
        SCOPED_TRACE(clip.name);
        HvcCRecord ffmpeg;
        std::string error;
        ASSERT_TRUE(ReadHvcCRecord(clip.ffmpegHvc1, &ffmpeg, &error)) << error;
        EXPECT_NE(0u, ffmpeg.general_constraint_indicator_flags & ((uint64_t(1) << 44) - 1));
    }
}

}  // namespace
