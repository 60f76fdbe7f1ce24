// The parameter-set scanner on the leading VPS, SPS and PPS of every committed clip,
// held against ffprobe's stream description and ffmpeg's trace_headers dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "hevc/config_test_support.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/scan/mini_parser_h265.h"
#include "hevc/syntax/rbsp_bit_reader.h"
#include "hevc/syntax/record_dump_names.h"
#include "hevc/syntax/trace_headers_dump.h"

namespace {

using namespace hevc_test;
using hevc_test::NamedValues;

// ffprobe's profile names for general_profile_idc (H.265 A.3): Main 1, Main 10 2,
// format range extensions 4.
int ProfileIdcFromName(const std::string& name) {
    if (name == "Main")
        return 1;
    if (name == "Main 10")
        return 2;
    if (name == "Rext")
        return 4;
    // No general_profile_idc value is negative, so a clip with a profile name not listed above
    // fails its profile check instead of matching by chance.
    return -1;
}

// The luma bit depth that ffprobe's pix_fmt names: yuv420p 8, yuv420p10le 10, ...
int BitDepthFromPixFmt(const std::string& pixFmt) {
    // The depth is the number behind the last 'p': in yuv420p10le that leaves "10le", and atoi
    // stops at the 'l' and gives 10. In yuv420p nothing follows the 'p', which means 8 bits, and a
    // name without a 'p' counts as 8 too.
    const size_t p = pixFmt.rfind('p');
    if (p == std::string::npos || p + 1 >= pixFmt.size())
        return 8;
    return std::atoi(pixFmt.c_str() + p + 1);
}

// "a/b" as a pair; {0, 0} when it does not read.
std::pair<long, long> Ratio(const std::string& text) {
    // ffprobe writes frame rates with a slash (25/1) and aspects with a colon (16:11), so either
    // separator is taken. "N/A" also has a slash; atol answers 0 for both of its halves, which
    // gives {0, 0} again.
    const size_t sep = text.find_first_of("/:");
    if (sep == std::string::npos)
        return {0, 0};
    return {std::atol(text.c_str()), std::atol(text.c_str() + sep + 1)};
}

// The answer points into units, so the vector must stay alive and unchanged while it is used. It
// is null when the dump has no unit of the type, and callers check for that before reading it.
const hevc_test::TraceUnit* FirstTraced(const std::vector<hevc_test::TraceUnit>& units,
                                        unsigned type) {
    for (const hevc_test::TraceUnit& u : units) {
        if (u.nalUnitType == type)
            return &u;
    }
    return nullptr;
}

// The named elements of the record hold the dump's values.
void ExpectDumpValues(const NamedValues& record, const hevc_test::TraceUnit* dump,
                      const std::vector<std::string>& names) {
    // An ASSERT in a helper returns from the helper only; the calling test goes on, so it has to
    // check any dump pointer it reads itself.
    ASSERT_NE(nullptr, dump);
    for (const std::string& name : names) {
        bool found = false;
        for (const hevc_test::TraceElement& e : dump->elements) {
            if (e.name != name)
                continue;
            found = true;
            const auto it = record.find(name);
            ASSERT_NE(record.end(), it) << name;
            EXPECT_EQ(e.value, it->second) << name;
            // Only the first element of that name is compared; later ones in the same unit are
            // ignored.
            break;
        }
        // Elements of an absent part are not printed; the record holds 0 for them.
        if (!found) {
            const auto it = record.find(name);
            if (it != record.end()) {
                EXPECT_EQ(0, it->second) << name << ", absent from the dump";
            }
        }
    }
}

// Each clip is checked against three sources: a direct read of its own parameter sets, ffmpeg's
// dump of the same units, and ffprobe's description of the stream. The first two cover the raw
// syntax elements, the last one the values derived from them in StreamInfo.
TEST(MiniParserClips, ParameterSetsGiveFfprobeStreamValues) {
    const std::vector<std::string> clips = vt_test::ClipNames();
    ASSERT_FALSE(clips.empty());
    for (const std::string& clip : clips) {
        SCOPED_TRACE(clip);
        bool haveStream = false, haveProbe = false, haveTrace = false;
        const Bytes stream = ReadClipFile(clip, ".h265", &haveStream);
        const auto probe = ReadFfprobe(clip, &haveProbe);
        const Bytes traceText = ReadClipFile(clip, ".trace.txt", &haveTrace);
        // A clip with a missing file is reported and skipped, so the remaining clips still run;
        // the ASSERTs below end the whole test at the first clip that breaks them.
        if (!haveStream || !haveProbe || !haveTrace) {
            ADD_FAILURE() << "clip files missing";
            continue;
        }
        std::vector<hevc_test::TraceUnit> traced;
        std::string error;
        ASSERT_TRUE(hevc_test::ParseTraceHeadersDump(
            std::string(traceText.begin(), traceText.end()), &traced, &error))
            << error;

        const std::vector<vt_test::NalUnitSpan> sets = LeadingParameterSets(stream);
        // The loop below fills one record of each kind, so a clip has to open with exactly three
        // parameter sets.
        ASSERT_EQ(3u, sets.size());
        const ExactCopy annexB(LeadingParameterSetsAnnexB(stream));
        std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
        StreamInfo info;
        ASSERT_EQ(0, scanner->ParseParameterSets(&info, annexB.begin(), annexB.size()));

        // The records are those of the stream's own units, read whole.
        H265VpsRecord vps;
        std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
        H265PpsRecord pps;
        for (const vt_test::NalUnitSpan& unit : sets) {
            // The reader starts behind the two-byte NAL unit header and ends at the unit's last
            // byte.
            CRbspBitReader reader(unit.data + 2, unit.data + unit.size);
            if (unit.Type() == H265Nalu::VPS_NUT)
                EXPECT_EQ(S_OK, reader.ParseVps(&vps));
            else if (unit.Type() == H265Nalu::SPS_NUT)
                EXPECT_EQ(S_OK, reader.ParseSps(sps.get()));
            else
                EXPECT_EQ(S_OK, reader.ParsePps(&pps));
        }
        // Comparing named values instead of raw structs makes a failure show which element
        // differs.
        EXPECT_EQ(hevc_test::VpsNamedValues(vps), hevc_test::VpsNamedValues(scanner->m_Vps));
        EXPECT_EQ(hevc_test::SpsNamedValues(*sps), hevc_test::SpsNamedValues(scanner->m_Sps));
        EXPECT_EQ(hevc_test::PpsNamedValues(pps), hevc_test::PpsNamedValues(scanner->m_Pps));
        // The comparison above only holds the scanner against this program's own reader, and a
        // mistake common to both would pass it. The dump brings in values read by ffmpeg.
        ExpectDumpValues(hevc_test::VpsNamedValues(scanner->m_Vps),
                         FirstTraced(traced, H265Nalu::VPS_NUT),
                         {"vps_video_parameter_set_id", "vps_max_sub_layers_minus1",
                          "general_profile_idc", "general_level_idc",
                          "general_progressive_source_flag", "vps_timing_info_present_flag"});
        // The conf_win offsets are coded only when conformance_window_flag is 1, and the VUI
        // elements only when the SPS carries them. For a clip without them the dump has no such
        // line and the record must hold 0.
        ExpectDumpValues(
            hevc_test::SpsNamedValues(scanner->m_Sps), FirstTraced(traced, H265Nalu::SPS_NUT),
            {"chroma_format_idc", "pic_width_in_luma_samples", "pic_height_in_luma_samples",
             "conformance_window_flag", "conf_win_left_offset", "conf_win_right_offset",
             "conf_win_top_offset", "conf_win_bottom_offset", "bit_depth_luma_minus8",
             "bit_depth_chroma_minus8", "aspect_ratio_idc", "vui_num_units_in_tick",
             "vui_time_scale"});
        ExpectDumpValues(
            hevc_test::PpsNamedValues(scanner->m_Pps), FirstTraced(traced, H265Nalu::PPS_NUT),
            {"pps_pic_parameter_set_id", "pps_seq_parameter_set_id", "num_extra_slice_header_bits",
             "init_qp_minus26", "slice_segment_header_extension_present_flag"});

        // Both sizes are those after the conformance window crop, so they can be smaller than
        // pic_width_in_luma_samples and pic_height_in_luma_samples: 1080 lines are commonly coded
        // as 1088.
        EXPECT_EQ(std::atoi(probe.at("width").c_str()), info.width);
        EXPECT_EQ(std::atoi(probe.at("height").c_str()), info.height);
        const auto rate = Ratio(probe.at("r_frame_rate"));
        // A rate that does not read comes back as {0, 0}; stopping here keeps the zero out of the
        // division.
        ASSERT_GT(rate.second, 0);
        EXPECT_DOUBLE_EQ(static_cast<double>(rate.first) / rate.second, info.frameRate);
        // aspect_ratio_idc 1 (square) is reported as no sample aspect; ffprobe prints 1:1.
        const auto sar = Ratio(probe.at("sample_aspect_ratio"));
        if (info.hasSampleAspect) {
            // Cross products compare the ratios without reducing them: 16:11 against 32:22 gives
            // 16 x 22 = 352 and 11 x 32 = 352.
            EXPECT_EQ(sar.first * info.sarHeight, sar.second * info.sarWidth)
                << info.sarWidth << ":" << info.sarHeight;
        } else {
            EXPECT_EQ(sar.first, sar.second);
        }
        EXPECT_EQ(ProfileIdcFromName(probe.at("profile")), info.profile);
        // For HEVC ffprobe prints general_level_idc itself, which is 30 times the level number (93
        // for level 3.1), and info.level is expected in the same unit.
        EXPECT_EQ(std::atoi(probe.at("level").c_str()), info.level);
        // pix_fmt names a single depth, so luma and chroma are held to the same number.
        EXPECT_EQ(BitDepthFromPixFmt(probe.at("pix_fmt")), info.bitDepthLuma);
        EXPECT_EQ(BitDepthFromPixFmt(probe.at("pix_fmt")), info.bitDepthChroma);
        // interlaced follows the VPS's progressive_source_flag.
        const hevc_test::TraceUnit* vpsDump = FirstTraced(traced, H265Nalu::VPS_NUT);
        ASSERT_NE(nullptr, vpsDump);
        // The flag is 0 or 1, so -1 still standing after the loop means that the dump did not
        // print it.
        int64_t progressive = -1;
        for (const hevc_test::TraceElement& e : vpsDump->elements) {
            if (e.name == "general_progressive_source_flag")
                progressive = e.value;
        }
        ASSERT_NE(-1, progressive);
        EXPECT_EQ(progressive ? 0 : 1, info.interlaced);
        // Both are expected to be 0 for every clip, whatever its parameter sets carry.
        EXPECT_EQ(0, info.hasPictureAspect);
        EXPECT_EQ(0, info.bitRate);
    }
}

}  // namespace
