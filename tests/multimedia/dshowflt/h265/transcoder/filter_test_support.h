// Test-only helpers for the H.265 media-type tests: Annex B units with their types,
// hand-written parameter sets, and exactly sized format blocks.
// None of them calls the code under test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "baseclasses/media_type.h"
#include "common/bit_writer.h"
#include "common/bytes.h"
#include "common/h265_ptl_writer.h"
#include "common/hvcc_test_reader.h"
#include "platform/vt_platform.h"

namespace transcoder_test {

using Bytes = std::vector<uint8_t>;

// One NAL unit of an Annex B stream: from its first header byte to the next start code's
// first zero byte (trailing zero bytes dropped) or the end.
struct Unit {
    unsigned type;
    Bytes bytes;
};
std::vector<Unit> SplitAnnexB(const Bytes& stream);
// The units that come before the stream's first slice, of the given types, in order.
std::vector<Unit> LeadingUnits(const Bytes& stream, const std::vector<unsigned>& types);
// Each unit behind 00 00 00 01.
Bytes AnnexB(const std::vector<Unit>& units);
Bytes AnnexB(const std::vector<Bytes>& units);

// A clip's Annex B stream, its ffmpeg hvcC records and what its trace dump says.
struct Clip {
    std::string name;
    Bytes stream;
    Bytes ffmpegHvc1;  // the bare record of <name>.hvc1.h265s
    Bytes ffmpegHev1;  // the bare record of <name>.hev1.h265s
    // From the first SPS of the trace's Extradata block.
    bool bitstreamRestriction = false;
    uint32_t minSpatialSegmentationIdc = 0;
};
// One clip, in the manifest or not, and every clip of the manifest; a failure to read
// one is a test failure.
Clip LoadClip(const std::string& name);
std::vector<Clip> LoadClips();

// The record reader and writer of every test folder.
using vt_test::HvcCArray;
using vt_test::HvcCRecord;
using vt_test::ReadHvcCRecord;
using vt_test::WriteHvcCRecord;

// ffmpeg's record as our rule writes it: constantFrameRate and numTemporalLayers 0, and
// units without the trailing zero bytes that ffmpeg keeps from the byte stream (a NAL
// unit ends before them, H.265 B.2).
Bytes FfmpegRecordByOurRule(const Bytes& ffmpeg);

using vt_test::BitWriter;

// Hand-written parameter sets, NAL unit header included. Main profile unless changed.
using vt_test::PtlSpec;
struct VpsSpec {
    PtlSpec ptl;
};
struct SpsSpec {
    PtlSpec ptl;
    bool sps_temporal_id_nesting_flag = true;
    uint64_t chroma_format_idc = 1;
    uint64_t bit_depth_luma_minus8 = 0;
    uint64_t bit_depth_chroma_minus8 = 0;
    bool vui_parameters_present_flag = false;
    bool bitstream_restriction_flag = false;
    uint64_t min_spatial_segmentation_idc = 0;
};
struct PpsSpec {
    uint64_t pps_pic_parameter_set_id = 0;
    // Non-uniform 2 x 2 tiles: the parser allocates its two width and height arrays.
    bool nonUniformTiles = false;
};
Bytes MakeVps(const VpsSpec& spec);
Bytes MakeSps(const SpsSpec& spec);
Bytes MakePps(const PpsSpec& spec);
// A prefix SEI of n payload bytes (0xFF, so that no start code appears in it).
Bytes MakePrefixSei(size_t n);

// Format blocks of the three layouts with codec data behind the header, every length
// field as the block gives it: VIDEOINFOHEADER 88 + n, biSize 40 + n; VIDEOINFOHEADER2
// 112 + n, biSize 40 + n; MPEG2VIDEOINFO 132 + n, biSize 40, cbSequenceHeader n.
enum class Layout { kVideoInfo, kVideoInfo2, kMpeg2Video };
const char* LayoutName(Layout layout);
Bytes MakeFormatBlock(Layout layout, const Bytes& codecData, DWORD biCompression,
                      WORD biBitCount = 0);
const GUID& LayoutFormatType(Layout layout);
// The picture fields MakeFormatBlock writes.
constexpr LONG kWidth = 176;
constexpr LONG kHeight = 144;
constexpr REFERENCE_TIME kFrameTime = 400000;  // 25 frames per second
// A video media type whose block is exactly `block` (task-allocated, exactly sized, so
// that ASan sees every read past it).
void SetMediaType(CMediaType* mt, const GUID& subtype, const GUID& formattype, const Bytes& block);

// The codec data behind a VIDEOINFOHEADER block as its own biSize gives it; empty
// when the block is not one.
Bytes VideoInfoCodecData(const CMediaType& mt);

using vt_test::Be32;
using vt_test::Cat;
// An hvcC box around a bare record.
Bytes HvcCBox(const Bytes& record);

// Injected allocation failures. Each counts the attempts of one allocator and fails
// the chosen ones: attempt `failAt` (0-based) and, with `onward`, every later one.
struct FailurePlan {
    long failAt = -1;  // -1: none fails
    bool onward = false;
};
// CBuffer: installed into a buffer's allocator slot.
void* CountingRealloc(void* block, int size);
void SetBufferFailurePlan(FailurePlan plan);
long BufferAttempts();
// The parameter-set records' arrays, through SetHeapArrayAllocHook while the object lives.
class ArrayFailureHook {
public:
    ArrayFailureHook();
    ~ArrayFailureHook();
    ArrayFailureHook(const ArrayFailureHook&) = delete;
    ArrayFailureHook& operator=(const ArrayFailureHook&) = delete;
    static void SetPlan(FailurePlan plan);
    static long Attempts();
};

}  // namespace transcoder_test
