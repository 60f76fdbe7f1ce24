/*
 * Supplies H.265 fixtures and allocation faults for the transcoder tests. Clips come from disk as
 * an Annex B stream, two reference hvcC records and values parsed from a text trace; synthetic
 * parameter sets are written bit by bit, and their bytes can be packed into records, boxes or
 * DirectShow format blocks. Fault injection rests on two separate file-level states, one for
 * buffer reallocation and one for heap arrays, each pairing a failure plan with an attempt count.
 * Setting a plan restarts its count, so it belongs just before the operation under test. Loading
 * problems are mostly reported as non-fatal expectations, so a test runs on after them.
 */
#include "filter_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/annexb_units.h"
#include "common/test_files.h"
#include "h265s/h265s_file.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/syntax/heap_array.h"
#include "platform/dshow_guids.h"

namespace transcoder_test {

namespace {

bool IsVcl(unsigned type) {
    return type < 32;  // H.265 Table 7-1: types 0 to 31 are VCL units
}

// "[trace_headers @ 0x0] 387   bitstream_restriction_flag   0 = 0": name and value.
bool TraceLine(const std::string& line, std::string* name, uint64_t* value) {
    // Everything up to the bracket's end is dropped, since the tag itself contains spaces and
    // would shift the fields read below.
    const size_t close = line.find("] ");
    if (close == std::string::npos)
        return false;
    std::istringstream in(line.substr(close + 2));
    std::string position, bits, equals;
    // In the example line the four reads take 387, the field name, the bit string 0 and the equals
    // sign, leaving 0 as the value. A line of another shape answers false, possibly after name was
    // overwritten, so callers use the outputs only on true.
    if (!(in >> position >> *name >> bits >> equals) || equals != "=")
        return false;
    return static_cast<bool>(in >> *value);
}

// A failed read marks the test as failed but still returns whatever hvcc holds, so callers can
// receive an empty or partial record.
Bytes ReadRecord(const std::string& path) {
    h265s::File file;
    std::string error;
    EXPECT_TRUE(h265s::ReadSampleFile(path, &file, &error)) << path << ": " << error;
    return file.hvcc;
}

void Put32(Bytes* b, size_t at, uint32_t v) {
    std::memcpy(b->data() + at, &v, 4);  // little-endian, as the blocks store them
}

// Decides whether the current attempt fails, counting from zero. With failAt 2 the third attempt
// fails and later ones succeed; with onward set, the third and all after it fail. A negative
// failAt never fails but still counts, so a dry run can measure how many attempts there are to
// break.
struct FailureState {
    FailurePlan plan;
    long attempts = 0;
    bool Fails() {
        const long index = attempts++;
        return plan.failAt >= 0 && (index == plan.failAt || (plan.onward && index > plan.failAt));
    }
};
FailureState g_buffer;
FailureState g_arrays;
// One slot for the hook to put back, so ArrayFailureHook objects must not overlap: a second would
// save FailingArrayAlloc here in place of the original.
HeapArrayAllocHook g_previousArrayHook = nullptr;

// Attempts are counted whether they fail or not. calloc gives zeroed memory and returns null if
// count times size overflows.
void* FailingArrayAlloc(size_t count, size_t size) {
    if (g_arrays.Fails())
        return nullptr;
    return std::calloc(count, size);
}

}  // namespace

// Each Unit owns a copy of its bytes, so the result may outlive the stream.
std::vector<Unit> SplitAnnexB(const Bytes& s) {
    std::vector<Unit> units;
    for (const vt_test::NalUnitSpan& u : vt_test::SplitAnnexB(s, vt_test::EmptyUnits::kSkipped))
        units.push_back(Unit{u.Type(), Bytes(u.data, u.data + u.size)});
    return units;
}

// Collects the wanted units ahead of the first VCL unit, in stream order rather than in the order
// of types. Parameter sets repeated later in the stream are therefore not returned. A type listed
// twice would return its units twice.
std::vector<Unit> LeadingUnits(const Bytes& stream, const std::vector<unsigned>& types) {
    std::vector<Unit> out;
    for (const Unit& u : SplitAnnexB(stream)) {
        if (IsVcl(u.type))
            break;
        for (unsigned t : types) {
            if (u.type == t)
                out.push_back(u);
        }
    }
    return out;
}

Bytes AnnexB(const std::vector<Unit>& units) {
    std::vector<Bytes> bytes;
    for (const Unit& u : units)
        bytes.push_back(u.bytes);
    return AnnexB(bytes);
}

Bytes AnnexB(const std::vector<Bytes>& units) {
    return vt_test::AnnexB(units);
}

Clip LoadClip(const std::string& name) {
    Clip c;
    c.name = name;
    bool ok = false;
    c.stream = vt_test::ReadClipFile(name, ".h265", &ok);
    EXPECT_TRUE(ok) << name;
    c.ffmpegHvc1 = ReadRecord(vt_test::ClipPath(name, ".hvc1.h265s"));
    c.ffmpegHev1 = ReadRecord(vt_test::ClipPath(name, ".hev1.h265s"));
    const Bytes trace = vt_test::ReadClipFile(name, ".trace.txt", &ok);
    EXPECT_TRUE(ok) << name;
    // Only lines between the one naming Extradata and the first one with "Packet:" count, so
    // values repeated inside packets cannot replace those of the extradata.
    std::istringstream lines(std::string(trace.begin(), trace.end()));
    std::string line;
    bool inExtradata = false, seenFlag = false;
    while (std::getline(lines, line)) {
        if (line.find("Extradata") != std::string::npos)
            inExtradata = true;
        if (line.find("Packet:") != std::string::npos)
            break;
        std::string field;
        uint64_t value;
        // The section test comes first and TraceLine must succeed before field and value are read,
        // as value has no initial value.
        if (!inExtradata || !TraceLine(line, &field, &value))
            continue;
        // The first flag wins, while a later min_spatial_segmentation_idc replaces an earlier one.
        // If the latter is absent, the Clip's initial value stays.
        if (field == "bitstream_restriction_flag" && !seenFlag) {
            c.bitstreamRestriction = value != 0;
            seenFlag = true;
        } else if (field == "min_spatial_segmentation_idc") {
            c.minSpatialSegmentationIdc = static_cast<uint32_t>(value);
        }
    }
    // Tells a flag that is present and 0 from one that was never found; both leave
    // bitstreamRestriction looking alike.
    EXPECT_TRUE(seenFlag) << name << ": no bitstream_restriction_flag in the trace";
    return c;
}

std::vector<Clip> LoadClips() {
    std::vector<Clip> clips;
    for (const std::string& name : vt_test::ClipNames())
        clips.push_back(LoadClip(name));
    // Without this, a test looping over no clips would pass having checked nothing.
    EXPECT_FALSE(clips.empty());
    return clips;
}

// Rewrites a reference record into the form the tests compare with: the units are trimmed, the
// fixed header is adjusted and the record is written again from its parts. The input must hold at
// least the 22 header bytes copied below.
Bytes FfmpegRecordByOurRule(const Bytes& ffmpeg) {
    HvcCRecord r;
    std::string error;
    EXPECT_TRUE(ReadHvcCRecord(ffmpeg, &r, &error)) << error;
    for (HvcCArray& a : r.arrays) {
        for (Bytes& u : a.units) {
            // A NAL unit cannot end in a zero byte, so trailing zeros are stream padding. A unit
            // made of zeros alone becomes empty but stays in its array.
            while (!u.empty() && u.back() == 0)
                u.pop_back();
        }
    }
    Bytes fixed(ffmpeg.begin(), ffmpeg.begin() + 22);
    // Clears the upper five bits, constantFrameRate and numTemporalLayers: 0x0F becomes 0x07, for
    // example.
    fixed[21] &= 0x07;  // temporalIdNested and lengthSizeMinusOne kept
    return WriteHvcCRecord(fixed, r.arrays);
}

// The fields have no markers, so each call's order and width matter: one bit added or dropped
// shifts the meaning of everything after it. The same holds for MakeSps and MakePps.
Bytes MakeVps(const VpsSpec& s) {
    BitWriter w;   // H.265 7.3.2.1
    w.U(4, 0);     // vps_video_parameter_set_id
    w.Flag(true);  // vps_base_layer_internal_flag
    w.Flag(true);  // vps_base_layer_available_flag
    w.U(6, 0);     // vps_max_layers_minus1
    w.U(3, 0);     // vps_max_sub_layers_minus1
    w.Flag(true);  // vps_temporal_id_nesting_flag
    // vps_reserved_0xffff_16bits, which the standard fixes at this value.
    w.U(16, 0xFFFF);
    vt_test::WriteGeneralPtl(w, s.ptl);  // profile_tier_level(1, 0)
    w.Flag(true);                        // vps_sub_layer_ordering_info_present_flag
    // Five pictures, two of them for reordering; MakeSps writes the same three values, so the two
    // sets agree.
    w.Ue(4);                             // vps_max_dec_pic_buffering_minus1[0]
    w.Ue(2);                             // vps_max_num_reorder_pics[0]
    w.Ue(0);                             // vps_max_latency_increase_plus1[0]
    w.U(6, 0);                           // vps_max_layer_id
    w.Ue(0);                             // vps_num_layer_sets_minus1
    w.Flag(false);                       // vps_timing_info_present_flag
    w.Flag(false);                       // vps_extension_flag
    return vt_test::NalUnit(H265Nalu::VPS_NUT, w.Payload());
}

Bytes MakeSps(const SpsSpec& s) {
    BitWriter w;  // H.265 7.3.2.2.1
    w.U(4, 0);    // sps_video_parameter_set_id
    w.U(3, 0);    // sps_max_sub_layers_minus1
    w.Flag(s.sps_temporal_id_nesting_flag);
    vt_test::WriteGeneralPtl(w, s.ptl);  // profile_tier_level(1, 0)
    // MakePps refers to this id, so the two must change together.
    w.Ue(0);                             // sps_seq_parameter_set_id
    w.Ue(s.chroma_format_idc);
    // The flag exists in the syntax only for 4:4:4; writing it for other formats would shift the
    // bit depths and all that follows.
    if (s.chroma_format_idc == 3)
        w.Flag(false);  // separate_colour_plane_flag
    w.Ue(kWidth);       // pic_width_in_luma_samples
    w.Ue(kHeight);      // pic_height_in_luma_samples
    w.Flag(false);      // conformance_window_flag
    w.Ue(s.bit_depth_luma_minus8);
    w.Ue(s.bit_depth_chroma_minus8);
    w.Ue(4);        // log2_max_pic_order_cnt_lsb_minus4
    w.Flag(true);   // sps_sub_layer_ordering_info_present_flag
    w.Ue(4);        // sps_max_dec_pic_buffering_minus1[0]
    w.Ue(2);        // sps_max_num_reorder_pics[0]
    w.Ue(0);        // sps_max_latency_increase_plus1[0]
    w.Ue(0);        // log2_min_luma_coding_block_size_minus3
    w.Ue(3);        // log2_diff_max_min_luma_coding_block_size: 64 x 64
    // Transform blocks run from 4 x 4 (2 to the power 0 + 2) to 32 x 32 (three steps more), the
    // largest H.265 allows.
    w.Ue(0);        // log2_min_luma_transform_block_size_minus2
    w.Ue(3);        // log2_diff_max_min_luma_transform_block_size
    w.Ue(1);        // max_transform_hierarchy_depth_inter
    w.Ue(1);        // max_transform_hierarchy_depth_intra
    w.Flag(false);  // scaling_list_enabled_flag
    w.Flag(false);  // amp_enabled_flag
    w.Flag(true);   // sample_adaptive_offset_enabled_flag
    w.Flag(false);  // pcm_enabled_flag
    // With zero sets, no reference picture set structures follow.
    w.Ue(0);        // num_short_term_ref_pic_sets
    w.Flag(false);  // long_term_ref_pics_present_flag
    w.Flag(true);   // sps_temporal_mvp_enabled_flag
    w.Flag(true);   // strong_intra_smoothing_enabled_flag
    w.Flag(s.vui_parameters_present_flag);
    if (s.vui_parameters_present_flag) {  // H.265 E.2.1
        w.Flag(false);                    // aspect_ratio_info_present_flag
        w.Flag(false);                    // overscan_info_present_flag
        w.Flag(false);                    // video_signal_type_present_flag
        w.Flag(false);                    // chroma_loc_info_present_flag
        w.Flag(false);                    // neutral_chroma_indication_flag
        w.Flag(false);                    // field_seq_flag
        w.Flag(false);                    // frame_field_info_present_flag
        w.Flag(false);                    // default_display_window_flag
        w.Flag(false);                    // vui_timing_info_present_flag
        w.Flag(s.bitstream_restriction_flag);
        // min_spatial_segmentation_idc reaches the stream only when both this flag and
        // vui_parameters_present_flag are set; otherwise the value in the spec has no effect.
        if (s.bitstream_restriction_flag) {
            w.Flag(false);  // tiles_fixed_structure_flag
            w.Flag(true);   // motion_vectors_over_pic_boundaries_flag
            w.Flag(true);   // restricted_ref_pic_lists_flag
            w.Ue(s.min_spatial_segmentation_idc);
            w.Ue(2);   // max_bytes_per_pic_denom
            w.Ue(1);   // max_bits_per_min_cu_denom
            w.Ue(15);  // log2_max_mv_length_horizontal
            w.Ue(15);  // log2_max_mv_length_vertical
        }
    }
    w.Flag(false);  // sps_extension_present_flag
    return vt_test::NalUnit(H265Nalu::SPS_NUT, w.Payload());
}

Bytes MakePps(const PpsSpec& s) {
    BitWriter w;  // H.265 7.3.2.3.1
    w.Ue(s.pps_pic_parameter_set_id);
    w.Ue(0);                    // pps_seq_parameter_set_id
    w.Flag(false);              // dependent_slice_segments_enabled_flag
    w.Flag(false);              // output_flag_present_flag
    w.U(3, 0);                  // num_extra_slice_header_bits
    w.Flag(true);               // sign_data_hiding_enabled_flag
    w.Flag(false);              // cabac_init_present_flag
    w.Ue(0);                    // num_ref_idx_l0_default_active_minus1
    w.Ue(0);                    // num_ref_idx_l1_default_active_minus1
    w.Se(0);                    // init_qp_minus26
    w.Flag(false);              // constrained_intra_pred_flag
    w.Flag(false);              // transform_skip_enabled_flag
    w.Flag(false);              // cu_qp_delta_enabled_flag
    w.Se(0);                    // pps_cb_qp_offset
    w.Se(0);                    // pps_cr_qp_offset
    w.Flag(false);              // pps_slice_chroma_qp_offsets_present_flag
    w.Flag(false);              // weighted_pred_flag
    w.Flag(false);              // weighted_bipred_flag
    w.Flag(false);              // transquant_bypass_enabled_flag
    w.Flag(s.nonUniformTiles);  // tiles_enabled_flag
    w.Flag(false);              // entropy_coding_sync_enabled_flag
    // Two columns by two rows. Only the first column and row are given a size, one 64 x 64 block
    // each, and the last ones take the remainder. The picture must therefore be wider and higher
    // than 64 samples.
    if (s.nonUniformTiles) {
        w.Ue(1);        // num_tile_columns_minus1
        w.Ue(1);        // num_tile_rows_minus1
        w.Flag(false);  // uniform_spacing_flag
        w.Ue(0);        // column_width_minus1[0]
        w.Ue(0);        // row_height_minus1[0]
        w.Flag(true);   // loop_filter_across_tiles_enabled_flag
    }
    w.Flag(true);   // pps_loop_filter_across_slices_enabled_flag
    w.Flag(false);  // deblocking_filter_control_present_flag
    w.Flag(false);  // pps_scaling_list_data_present_flag
    w.Flag(false);  // lists_modification_present_flag
    w.Ue(0);        // log2_parallel_merge_level_minus2
    w.Flag(false);  // slice_segment_header_extension_present_flag
    w.Flag(false);  // pps_extension_present_flag
    return vt_test::NalUnit(H265Nalu::PPS_NUT, w.Payload());
}

// Filler of a chosen size, not a complete SEI message. 0xFF bytes contain no zero runs, so no
// emulation prevention bytes are needed and the unit grows by exactly one byte per step of n.
Bytes MakePrefixSei(size_t n) {
    return vt_test::NalUnit(H265Nalu::PREFIX_SEI_NUT, Bytes(n, 0xFF));
}

const char* LayoutName(Layout layout) {
    switch (layout) {
        case Layout::kVideoInfo:
            return "VIDEOINFOHEADER";
        case Layout::kVideoInfo2:
            return "VIDEOINFOHEADER2";
        case Layout::kMpeg2Video:
            return "MPEG2VIDEOINFO";
    }
    return "?";
}

// Returns references to global GUIDs, so the result stays valid after the call.
const GUID& LayoutFormatType(Layout layout) {
    switch (layout) {
        case Layout::kVideoInfo:
            return FORMAT_VideoInfo;
        case Layout::kVideoInfo2:
            return FORMAT_VideoInfo2;
        case Layout::kMpeg2Video:
            return FORMAT_MPEG2Video;
    }
    return GUID_NULL;
}

// Builds the block by byte offset, with codec as its tail. For 100 codec bytes, VIDEOINFOHEADER
// gives 188 bytes with biSize 140, while MPEG2VIDEOINFO gives 232 bytes with biSize 40 and
// cbSequenceHeader 100. A reader must thus take the length from a different field depending on the
// layout.
Bytes MakeFormatBlock(Layout layout, const Bytes& codec, DWORD biCompression, WORD biBitCount) {
    const uint32_t n = static_cast<uint32_t>(codec.size());
    // Byte offsets of the published layouts: VIDEOINFOHEADER's bitmap header at 48,
    // VIDEOINFOHEADER2's at 72, MPEG2VIDEOINFO's cbSequenceHeader at 116 and the
    // sequence header at 132.
    size_t header, data;
    uint32_t biSize;
    switch (layout) {
        case Layout::kVideoInfo:
            header = 48, data = 88, biSize = 40 + n;
            break;
        case Layout::kVideoInfo2:
            header = 72, data = 112, biSize = 40 + n;
            break;
        default:
            header = 72, data = 132, biSize = 40;
            break;
    }
    // Zero filling covers the fields not written below, such as the rectangles' left and top. An
    // empty codec leaves just the headers.
    Bytes b(data + n, 0);
    Put32(&b, 8, kWidth);    // rcSource.right
    Put32(&b, 12, kHeight);  // rcSource.bottom
    Put32(&b, 24, kWidth);   // rcTarget.right
    Put32(&b, 28, kHeight);  // rcTarget.bottom
    Put32(&b, 32, 1000000);  // dwBitRate
    const uint64_t frameTime = kFrameTime;
    // AvgTimePerFrame, a 64-bit count of 100 ns units, hence not written with Put32.
    std::memcpy(b.data() + 40, &frameTime, 8);
    // VIDEOINFOHEADER has no aspect ratio fields; at these offsets it already holds its bitmap
    // header.
    if (layout != Layout::kVideoInfo) {
        Put32(&b, 56, 4);  // dwPictAspectRatioX
        Put32(&b, 60, 3);  // dwPictAspectRatioY
    }
    Put32(&b, header + 0, biSize);
    Put32(&b, header + 4, kWidth);
    Put32(&b, header + 8, kHeight);
    b[header + 12] = 1;  // biPlanes
    // Low byte first: a biBitCount of 24 is stored as 0x18, 0x00.
    b[header + 14] = static_cast<uint8_t>(biBitCount);
    b[header + 15] = static_cast<uint8_t>(biBitCount >> 8);
    Put32(&b, header + 16, biCompression);
    if (layout == Layout::kMpeg2Video) {
        Put32(&b, 116, n);   // cbSequenceHeader
        Put32(&b, 120, 1);   // dwProfile: Main
        Put32(&b, 124, 60);  // dwLevel
    }
    std::copy(codec.begin(), codec.end(), b.begin() + static_cast<long>(data));
    return b;
}

// The old format is released first, so an empty block yields a type that names a format but
// carries none. ASSERT_TRUE needs a void function and leaves only this one, so the caller
// continues after a failure.
void SetMediaType(CMediaType* mt, const GUID& subtype, const GUID& formattype, const Bytes& block) {
    mt->ResetFormatBuffer();
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = subtype;
    mt->formattype = formattype;
    mt->bFixedSizeSamples = FALSE;
    mt->bTemporalCompression = TRUE;
    mt->lSampleSize = 0;
    if (!block.empty()) {
        ASSERT_TRUE(mt->SetFormat(block.data(), static_cast<ULONG>(block.size())));
    }
}

// Reverses the kVideoInfo case of MakeFormatBlock; other formats and malformed sizes give an empty
// result.
Bytes VideoInfoCodecData(const CMediaType& mt) {
    if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < 88 || !mt.pbFormat)
        return {};
    uint32_t biSize;
    std::memcpy(&biSize, mt.pbFormat + 48, 4);
    // Both subtractions are unsigned, so the checks for 40 here and 88 above must come before them
    // to prevent wrapping. A biSize of 140 in a 188-byte block just fits, 100 against 100; 141 is
    // refused.
    if (biSize < 40 || biSize - 40 > mt.cbFormat - 88)
        return {};
    return Bytes(mt.pbFormat + 88, mt.pbFormat + 88 + (biSize - 40));
}

Bytes HvcCBox(const Bytes& record) {
    // The box size counts its own four bytes and the four of the type: a 100-byte record is headed
    // by 108.
    return Cat({Be32(static_cast<uint32_t>(record.size() + 8)), {'h', 'v', 'c', 'C'}, record});
}

// On a planned failure the old block is untouched and still the caller's to free, just as when
// realloc itself fails.
void* CountingRealloc(void* block, int size) {
    if (g_buffer.Fails())
        return nullptr;
    // Zero and negative sizes ask for one byte, because realloc with size 0 may free the block and
    // return null, which would look like a failure.
    return std::realloc(block, size > 0 ? static_cast<size_t>(size) : 1);
}

void SetBufferFailurePlan(FailurePlan plan) {
    // The count restarts too, so failAt 0 means the next call.
    g_buffer = FailureState{plan, 0};
}

long BufferAttempts() {
    return g_buffer.attempts;
}

ArrayFailureHook::ArrayFailureHook() {
    // Cleared before the hook goes in, so that no plan or count from an earlier test affects the
    // first allocation.
    g_arrays = FailureState{};
    g_previousArrayHook = SetHeapArrayAllocHook(&FailingArrayAlloc);
}

ArrayFailureHook::~ArrayFailureHook() {
    SetHeapArrayAllocHook(g_previousArrayHook);
}

void ArrayFailureHook::SetPlan(FailurePlan plan) {
    g_arrays = FailureState{plan, 0};
}

long ArrayFailureHook::Attempts() {
    return g_arrays.attempts;
}

}  // namespace transcoder_test
