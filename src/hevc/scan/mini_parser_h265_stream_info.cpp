// CMiniParserH265::FillStreamInfo: the StreamInfo of the scanner's VPS and SPS records.
#include <climits>
#include <cstdint>

#include "hevc/scan/mini_parser_h265.h"
#include "hevc/syntax/h265_parse_result.h"

namespace {

struct SampleAspect {
    int sarWidth;
    int sarHeight;
};

// H.265 Table E.1, aspect_ratio_idc 2 to 16 (1 is square pixels and reported as no
// sample aspect).
constexpr uint8_t kFirstTableAspectIdc = 2;
constexpr uint8_t kLastTableAspectIdc = 16;
constexpr SampleAspect kTableE1[] = {
    {12, 11}, {10, 11}, {16, 11}, {40, 33},  {24, 11}, {20, 11}, {32, 11}, {80, 33},
    {18, 11}, {15, 11}, {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1},
};
static_assert(sizeof(kTableE1) / sizeof(kTableE1[0]) ==
                  kLastTableAspectIdc - kFirstTableAspectIdc + 1,
              "one row per aspect_ratio_idc 2 to 16");

constexpr double kDefaultFrameRate = 30.0;

// H.265 Table 6-1.
unsigned SubWidthC(const H265SpsRecord& sps) {
    return sps.chroma_format_idc == 1 || sps.chroma_format_idc == 2 ? 2 : 1;
}

unsigned SubHeightC(const H265SpsRecord& sps) {
    return sps.chroma_format_idc == 1 && sps.separate_colour_plane_flag == 0 ? 2 : 1;
}

// The picture size less the conformance window (H.265 7.4.3.2.1), or -1 when the
// window leaves no picture (the standard requires it to be smaller than the picture)
// or the size does not fit an int.
int64_t CroppedSize(uint32_t size, unsigned sub, uint32_t offsetA, uint32_t offsetB) {
    const int64_t crop = static_cast<int64_t>(sub) * (static_cast<int64_t>(offsetA) + offsetB);
    if (crop != 0 && crop >= size)
        return -1;
    const int64_t cropped = static_cast<int64_t>(size) - crop;
    return cropped > INT_MAX ? -1 : cropped;
}

// A ratio of two 32-bit terms, or 0 when either is 0 (H.265 7.4.3.1 and E.3.1 require
// both to be greater than 0).
double TimingRate(uint32_t time_scale, uint32_t num_units_in_tick) {
    if (time_scale == 0 || num_units_in_tick == 0)
        return 0.0;
    return static_cast<double>(time_scale) / static_cast<double>(num_units_in_tick);
}

}  // namespace

int CMiniParserH265::FillStreamInfo(StreamInfo* info) const {
    StreamInfo local;
    if (!info)
        info = &local;
    *info = StreamInfo();

    int64_t width = m_Sps.pic_width_in_luma_samples;
    int64_t height = m_Sps.pic_height_in_luma_samples;
    if (m_Sps.conformance_window_flag) {
        width = CroppedSize(m_Sps.pic_width_in_luma_samples, SubWidthC(m_Sps),
                            m_Sps.conf_win_left_offset, m_Sps.conf_win_right_offset);
        height = CroppedSize(m_Sps.pic_height_in_luma_samples, SubHeightC(m_Sps),
                             m_Sps.conf_win_top_offset, m_Sps.conf_win_bottom_offset);
    }
    if (width < 0 || width > INT_MAX || height < 0 || height > INT_MAX)
        return kH265ParseRefused;
    info->width = static_cast<int>(width);
    info->height = static_cast<int>(height);
    info->bitDepthLuma = m_Sps.bit_depth_luma_minus8 + 8;
    info->bitDepthChroma = m_Sps.bit_depth_chroma_minus8 + 8;

    // A present timing with a zero term counts as absent.
    const H265VuiRecord& vui = m_Sps.vui;
    double frameRate = 0.0;
    if (m_Vps.vps_timing_info_present_flag)
        frameRate = TimingRate(m_Vps.vps_time_scale, m_Vps.vps_num_units_in_tick);
    if (frameRate == 0.0 && m_Sps.vui_parameters_present_flag && vui.vui_timing_info_present_flag)
        frameRate = TimingRate(vui.vui_time_scale, vui.vui_num_units_in_tick);
    info->frameRate = frameRate != 0.0 ? frameRate : kDefaultFrameRate;

    if (m_Sps.vui_parameters_present_flag && vui.aspect_ratio_info_present_flag) {
        if (vui.aspect_ratio_idc == kH265ExtendedSar) {
            info->hasSampleAspect = 1;
            info->sarWidth = vui.sar_width;
            info->sarHeight = vui.sar_height;
        } else if (vui.aspect_ratio_idc >= kFirstTableAspectIdc &&
                   vui.aspect_ratio_idc <= kLastTableAspectIdc) {
            const SampleAspect& row = kTableE1[vui.aspect_ratio_idc - kFirstTableAspectIdc];
            info->hasSampleAspect = 1;
            info->sarWidth = row.sarWidth;
            info->sarHeight = row.sarHeight;
        }
    }

    // Profile, level and the progressive flag come from the VPS.
    const H265ProfileTierLevel& ptl = m_Vps.profile_tier_level;
    info->interlaced =
        (ptl.general_profile_flags.constraint_flags & kH265ProgressiveSourceFlag) ? 0 : 1;
    info->reserved1 = 0;
    info->reserved2 = 1;
    info->profile = ptl.general_profile_idc;
    info->level = ptl.general_level_idc;
    return 0;
}
