// ConvertH265MediaType and BuildBoxMediaType: each clip's Annex B type to the boxed and
// bare hev1 types and back, from the three format-block layouts, and the edge cases of
// the conversion as a table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "hevc/nal/nal_unit_type.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "filter_test_support.h"

namespace {

using namespace transcoder_test;

// Copies instead of casting the pointer, so p needs no alignment. The value comes out
// little-endian because the host stores integers that way.
uint32_t Le32(const BYTE* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A converted type: FORMAT_VideoInfo, 88 + n bytes, biSize 40 + n, biCompression the
// subtype's FOURCC, the picture fields of MakeFormatBlock, and the codec data behind.
void ExpectConverted(const CMediaType& mt, const GUID& subtype, DWORD fourcc, const Bytes& codec) {
    EXPECT_TRUE(mt.subtype == subtype);
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo);
    EXPECT_TRUE(mt.majortype == MEDIATYPE_Video);
    // An ASSERT, because the reads below would run past a shorter block. 88 is 48 bytes up to the
    // bitmap header plus its 40; with 100 codec bytes the block is 188 and biSize 140. The ASSERT
    // leaves only this helper, so the caller continues.
    ASSERT_EQ(88u + codec.size(), mt.cbFormat);
    // The offsets below are those of VIDEOINFOHEADER: two rectangles of 16 bytes, the bit rate at
    // 32, the frame time at 40 and the bitmap header from 48.
    const BYTE* b = mt.pbFormat;
    EXPECT_EQ(40u + codec.size(), Le32(b + 48));  // biSize
    EXPECT_EQ(fourcc, Le32(b + 64));              // biCompression
    EXPECT_EQ((uint32_t)kWidth, Le32(b + 52));    // biWidth
    EXPECT_EQ((uint32_t)kHeight, Le32(b + 56));   // biHeight
    EXPECT_EQ((uint32_t)kWidth, Le32(b + 8));     // rcSource.right
    EXPECT_EQ(1000000u, Le32(b + 32));            // dwBitRate
    int64_t frameTime;
    // The frame time is a 64-bit field, so it is copied whole and not read through Le32.
    std::memcpy(&frameTime, b + 40, 8);
    EXPECT_EQ(kFrameTime, frameTime);
    // The codec data must follow the header directly, with no padding or leftover of a longer
    // source layout.
    EXPECT_EQ(codec, Bytes(b + 88, b + 88 + codec.size()));
}

// A source layout together with the bit count written into its bitmap header.
struct LayoutCase {
    Layout layout;
    WORD biBitCount;
};
// VIDEOINFOHEADER2 appears with bit counts 0 and 24, and both must lead to the same converted
// block.
const LayoutCase kLayouts[] = {
    {Layout::kVideoInfo, 0},
    {Layout::kVideoInfo2, 0},
    {Layout::kVideoInfo2, 24},
    {Layout::kMpeg2Video, 0},
};

TEST(H265MediaTypeRoundTrip, EveryClipEveryLayout) {
    for (const Clip& clip : LoadClips()) {
        const Bytes ps = AnnexB(
            LeadingUnits(clip.stream, {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT, H265Nalu::PPS_NUT}));
        // The expected record is derived from the clip's FFmpeg record, adjusted to the rule this
        // code follows. The boxed and the bare check share it, so the two results can differ only
        // in the box header.
        const Bytes record = FfmpegRecordByOurRule(clip.ffmpegHev1);
        const Bytes box = HvcCBox(record);
        for (const LayoutCase& l : kLayouts) {
            SCOPED_TRACE(clip.name + " " + LayoutName(l.layout) + " biBitCount " +
                         std::to_string(l.biBitCount));
            CMediaType annexB;
            SetMediaType(&annexB, MEDIASUBTYPE_h265, LayoutFormatType(l.layout),
                         MakeFormatBlock(l.layout, ps, kFourcc_h265, l.biBitCount));

            // Converts a copy, because the conversion works in place and annexB is needed again
            // for the bare form.
            CMediaType boxed(annexB);
            ASSERT_EQ(S_OK, ConvertH265MediaType(&boxed, kH265FormIsoHev1));
            ExpectConverted(boxed, ISOMEDIATYPE_hev1, kFourcc_hev1, box);

            CMediaType bare(annexB);
            ASSERT_EQ(S_OK, ConvertH265MediaType(&bare, kH265FormHev1));
            ExpectConverted(bare, MEDIASUBTYPE_hev1, kFourcc_hev1, record);

            // Converts the two results back in place. Both must return exactly the bytes of ps, so
            // neither the order nor the content of the sets may change on the way. The layout does
            // not return: the block stays a VIDEOINFOHEADER whatever the source was.
            for (CMediaType* back : {&boxed, &bare}) {
                ASSERT_EQ(S_OK, ConvertH265MediaType(back, kH265FormAnnexB));
                ExpectConverted(*back, MEDIASUBTYPE_h265, kFourcc_h265, ps);
            }
        }
    }
}

// Hand-written parameter sets for the edge cases: Main 8-bit 4:2:0.
const Bytes kVpsUnit = MakeVps({});
// These units are built once during static initialisation. The table below reads them inside
// functions that run with the tests, when all of them exist.
const Bytes kSpsUnit = MakeSps({});
const Bytes kPps0Unit = MakePps({});
const Bytes kPps1Unit = MakePps({1, true});  // id 1, with tiles: a longer PPS
const Bytes kSeiUnit = MakePrefixSei(6);

// The record our rule makes of kVpsUnit, kSpsUnit and kPps0Unit, written out by hand (bytes 0 to 21
// as in hvcc_record_builder_test.cpp; Main, level 60), array headers given.
Bytes HandRecord(uint8_t vpsHeader, uint8_t spsHeader, uint8_t ppsHeader) {
    // The last of these 23 bytes, index 22, is the array count 3. A case that appends an array has
    // to raise it.
    const Bytes fixed = {0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x3C, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x07, 0x03};
    // Writes one array holding a single unit: header, count 0 1, then the unit length in
    // big-endian order. A 10-byte unit under header 20 becomes 20 00 01 00 0A and its 10 bytes.
    auto array = [](uint8_t header, const Bytes& unit) {
        return Cat({{header, 0, 1},
                    {static_cast<uint8_t>(unit.size() >> 8), static_cast<uint8_t>(unit.size())},
                    unit});
    };
    return Cat({fixed, array(vpsHeader, kVpsUnit), array(spsHeader, kSpsUnit),
                array(ppsHeader, kPps0Unit)});
}

// Takes the FOURCC from the subtype's first four bytes, so upper-case and lower-case subtypes each
// get a matching biCompression.
CMediaType TypeOf(const GUID& subtype, const Bytes& codec, Layout layout = Layout::kVideoInfo) {
    CMediaType mt;
    SetMediaType(&mt, subtype, LayoutFormatType(layout),
                 MakeFormatBlock(layout, codec, subtype.Data1));
    return mt;
}

// The input is a function, so the type is made when the case runs. form is a plain int so that the
// table can also hold values outside the enum.
struct EdgeCase {
    const char* name;
    std::function<CMediaType()> input;
    int form;
    HRESULT hr;
    std::function<void(const CMediaType&)> check;  // when hr succeeds
};

// Successful cases carry a check of the whole result; failing ones have none, and the test itself
// verifies that their subtype is unchanged.
const EdgeCase kEdgeCases[] = {
    {"four-byte start codes to boxed hev1: box of 8 + record, arrays 20 21 22",
     [] {
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     },
     kH265FormIsoHev1, S_OK,
     [](const CMediaType& mt) {
         const Bytes record = HandRecord(0x20, 0x21, 0x22);
         ExpectConverted(mt, ISOMEDIATYPE_hev1, kFourcc_hev1, HvcCBox(record));
         // Adds up the size by hand, independently of HvcCBox: 88 for the format header, 8 for the
         // box header, 23 fixed bytes, and for each array 3 bytes of header and count plus 2 of
         // length before the unit.
         EXPECT_EQ(88u + 8 + 23 + (3 + 2 + kVpsUnit.size()) + (3 + 2 + kSpsUnit.size()) +
                       (3 + 2 + kPps0Unit.size()),
                   mt.cbFormat);
         EXPECT_EQ(0xF8, mt.pbFormat[88 + 8 + 17]);  // 8-bit luma
     }},
    {"the same to bare hvc1: no box header, arrays A0 A1 A2",
     [] {
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     },
     kH265FormHvc1, S_OK,
     [](const CMediaType& mt) {
         // The low six bits of an array header hold the unit type and the top bit marks the array
         // as complete. 0x20 therefore becomes 0xA0 for hvc1, while hev1 leaves the bit clear.
         ExpectConverted(mt, MEDIASUBTYPE_hvc1, kFourcc_hvc1, HandRecord(0xA0, 0xA1, 0xA2));
     }},
    {"three-byte start codes give the same record",
     [] {
         // Also enters with the upper-case subtype, which must lead to the same lower-case target.
         return TypeOf(MEDIASUBTYPE_H265,
                       Cat({{0, 0, 1}, kVpsUnit, {0, 0, 1}, kSpsUnit, {0, 0, 1}, kPps0Unit}));
     },
     kH265FormHev1, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, MEDIASUBTYPE_hev1, kFourcc_hev1, HandRecord(0x20, 0x21, 0x22));
     }},
    {"two PPS of different lengths: one array of two",
     [] {
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit, kPps1Unit}));
     },
     kH265FormHev1, S_OK,
     [](const CMediaType& mt) {
         // Reads the record back and does not compare it with HandRecord, which writes just one
         // unit per array.
         HvcCRecord r;
         std::string error;
         ASSERT_TRUE(ReadHvcCRecord(VideoInfoCodecData(mt), &r, &error)) << error;
         ASSERT_EQ(3u, r.arrays.size());
         EXPECT_EQ(std::vector<Bytes>({kPps0Unit, kPps1Unit}), r.arrays[2].units);
         // Guards the test data: with units of equal length, a mix-up of their lengths would go
         // unnoticed.
         EXPECT_NE(kPps0Unit.size(), kPps1Unit.size());
     }},
    {"a prefix SEI: a fourth array 27",
     [] {
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit, kSeiUnit}));
     },
     kH265FormHvc1, S_OK,
     [](const CMediaType& mt) {
         // 0x27 is unit type 39 with the completeness bit clear, although the target is hvc1 and
         // the parameter set arrays have it set. The high length byte is written as 0, so the unit
         // has to stay under 256 bytes.
         const Bytes seiArray =
             Cat({{0x27, 0, 1}, {0, static_cast<uint8_t>(kSeiUnit.size())}, kSeiUnit});
         Bytes want = Cat({HandRecord(0xA0, 0xA1, 0xA2), seiArray});
         // HandRecord counts three arrays; the appended one makes four.
         want[22] = 4;
         ExpectConverted(mt, MEDIASUBTYPE_hvc1, kFourcc_hvc1, want);
     }},
    {"bare hvc1 to boxed hvc1: box of n + 8 around the whole record",
     [] { return TypeOf(MEDIASUBTYPE_hvc1, HandRecord(0xA0, 0xA1, 0xA2)); }, kH265FormIsoHvc1, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, ISOMEDIATYPE_hvc1, kFourcc_hvc1,
                         HvcCBox(HandRecord(0xA0, 0xA1, 0xA2)));
     }},
    {"a copied record keeps its completeness bits",
     [] { return TypeOf(MEDIASUBTYPE_HVC1, HandRecord(0xA0, 0xA1, 0xA2)); }, kH265FormHev1, S_OK,
     [](const CMediaType& mt) {
         // Built from Annex B, a hev1 record would have 20 21 22 here. A0 A1 A2 shows that the
         // record was copied and not rebuilt for the new target.
         ExpectConverted(mt, MEDIASUBTYPE_hev1, kFourcc_hev1, HandRecord(0xA0, 0xA1, 0xA2));
     }},
    {"boxed to bare drops the first 8 bytes unread",
     [] {
         // Eight letters are no valid box header, so success shows that the header is skipped by
         // length alone.
         return TypeOf(ISOMEDIATYPE_HEV1, Cat({Bytes(8, 'x'), HandRecord(0x20, 0x21, 0x22)}));
     },
     kH265FormHev1, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, MEDIASUBTYPE_hev1, kFourcc_hev1, HandRecord(0x20, 0x21, 0x22));
     }},
    {"boxed source under 8 bytes", [] { return TypeOf(ISOMEDIATYPE_hev1, Bytes(7, 0)); },
     kH265FormHev1, VFW_E_INVALID_MEDIA_TYPE, nullptr},
    {"the target subtype already: nothing changes",
     [] {
         // Three arbitrary bytes are no record, so success here means that the codec data was not
         // examined.
         return TypeOf(ISOMEDIATYPE_hev1, {1, 2, 3});
     },
     kH265FormIsoHev1, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, ISOMEDIATYPE_hev1, kFourcc_hev1, {1, 2, 3});
     }},
    {"boxed hvc1 to Annex B: 00 00 00 01 before each set, biCompression h265",
     [] { return TypeOf(ISOMEDIATYPE_hvc1, HvcCBox(HandRecord(0xA0, 0xA1, 0xA2))); },
     kH265FormAnnexB, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, MEDIASUBTYPE_h265, kFourcc_h265,
                         AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     }},
    {"boxed hev1 behind four other bytes to Annex B",
     [] {
         // The box starts at offset 4, so its size field lies at 4 to 7 and its type at 8 to 11.
         return TypeOf(ISOMEDIATYPE_hev1,
                       Cat({{9, 9, 9, 9}, HvcCBox(HandRecord(0x20, 0x21, 0x22))}));
     },
     kH265FormAnnexB, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, MEDIASUBTYPE_h265, kFourcc_h265,
                         AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     }},
    {"box length 7 behind four other bytes",
     [] {
         Bytes codec = Cat({{9, 9, 9, 9}, HvcCBox(HandRecord(0x20, 0x21, 0x22))});
         // Index 7 is the low byte of the big-endian size at 4 to 7. With a box under 256 bytes
         // the upper three are zero, so the size becomes 7, less than the box's own header.
         codec[7] = 7;
         return TypeOf(ISOMEDIATYPE_hev1, codec);
     },
     kH265FormAnnexB, VFW_E_INVALID_MEDIA_TYPE, nullptr},
    {"a record of 2-byte lengths still gives its parameter sets",
     [] {
         Bytes record = HandRecord(0xA0, 0xA1, 0xA2);
         // The low two bits hold the length size minus one: 07 gives 3, so four bytes, and 05
         // gives 1, so two. That size applies to stream samples; the lengths inside the record
         // remain two bytes, so the sets are still readable.
         record[21] = 0x05;  // lengthSizeMinusOne 1
         return TypeOf(MEDIASUBTYPE_hvc1, record);
     },
     kH265FormAnnexB, S_OK,
     [](const CMediaType& mt) {
         ExpectConverted(mt, MEDIASUBTYPE_h265, kFourcc_h265,
                         AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     }},
    {"Annex B to Annex B: nothing changes",
     [] { return TypeOf(MEDIASUBTYPE_H265, AnnexB({kVpsUnit})); }, kH265FormAnnexB, S_OK,
     [](const CMediaType& mt) {
         // The upper-case subtype and FOURCC stay as they were, and a VPS alone is accepted,
         // because a type that is already Annex B is returned untouched.
         ExpectConverted(mt, MEDIASUBTYPE_H265, kFourcc_H265, AnnexB({kVpsUnit}));
     }},
    {"Annex B without a PPS offers no record",
     [] {
         // An incomplete group of sets gives E_INVALIDARG, unlike the next case, where absent
         // codec data makes the media type itself invalid.
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit}));
     },
     kH265FormIsoHev1, E_INVALIDARG, nullptr},
    {"Annex B with no codec data", [] { return TypeOf(MEDIASUBTYPE_h265, {}); }, kH265FormHev1,
     VFW_E_INVALID_MEDIA_TYPE, nullptr},
    {"a subtype of neither form",
     [] {
         return TypeOf(MEDIASUBTYPE_YUY2, {1, 2, 3});
     },
     kH265FormHev1, VFW_E_INVALID_MEDIA_TYPE, nullptr},
    {"a subtype of neither form to Annex B",
     [] {
         return TypeOf(MEDIASUBTYPE_YUY2, {1, 2, 3});
     },
     kH265FormAnnexB, VFW_E_INVALID_MEDIA_TYPE, nullptr},
    {"a VIDEOINFOHEADER of 87 bytes",
     [] {
         CMediaType mt;
         // With no codec data the block is just the 88-byte header, so removing one byte leaves it
         // too short to be read.
         Bytes block = MakeFormatBlock(Layout::kVideoInfo, {}, kFourcc_h265);
         block.pop_back();
         SetMediaType(&mt, MEDIASUBTYPE_h265, FORMAT_VideoInfo, block);
         return mt;
     },
     kH265FormHev1, VFW_E_INVALID_MEDIA_TYPE, nullptr},
    {"FORMAT_MPEGVideo is not converted",
     [] {
         CMediaType mt;
         // The 120 bytes exceed the 88 of a VIDEOINFOHEADER, so the refusal is due to the format
         // type and not to the length.
         SetMediaType(&mt, MEDIASUBTYPE_h265, FORMAT_MPEGVideo, Bytes(120, 0));
         return mt;
     },
     kH265FormHev1, E_INVALIDARG, nullptr},
    {"form 5",
     [] {
         // The input would convert under a valid form, so the form value alone causes the error.
         // The next case does the same below the range.
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     },
     5, E_INVALIDARG, nullptr},
    {"form -1",
     [] {
         return TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
     },
     -1, E_INVALIDARG, nullptr},
};

TEST(H265MediaTypes, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        CMediaType mt = c.input();
        // Kept aside because the conversion changes mt in place.
        const GUID before = mt.subtype;
        const HRESULT hr = ConvertH265MediaType(&mt, static_cast<H265MediaForm>(c.form));
        EXPECT_EQ(c.hr, hr);
        // The hr test also protects the check: after an unexpected failure the block would not
        // have the layout that the check reads.
        if (SUCCEEDED(hr) && c.check)
            c.check(mt);
        if (FAILED(hr)) {
            EXPECT_TRUE(mt.subtype == before) << "a failed conversion keeps the subtype";
        }
    }
}

// The null type is tried with a box target and with the Annex B target, so that both routes of the
// conversion are covered.
TEST(H265MediaTypes, NullArguments) {
    EXPECT_EQ(E_POINTER, ConvertH265MediaType(nullptr, kH265FormHev1));
    EXPECT_EQ(E_POINTER, ConvertH265MediaType(nullptr, kH265FormAnnexB));
    EXPECT_EQ(E_POINTER, BuildBoxMediaType(nullptr, kH265FormHev1));
    CMediaType mt = TypeOf(MEDIASUBTYPE_h265, AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}));
    // Passing null explicitly is an error, whereas the two-argument calls rely on the default for
    // the work buffer.
    EXPECT_EQ(E_POINTER, BuildBoxMediaType(&mt, kH265FormHev1, nullptr));
    // BuildBoxMediaType makes box types only; a conversion to Annex B has to go through
    // ConvertH265MediaType.
    EXPECT_EQ(E_INVALIDARG, BuildBoxMediaType(&mt, kH265FormAnnexB));
}

TEST(HvcCToAnnexB, RecordsAndBoxes) {
    const Bytes record = HandRecord(0xA0, 0xA1, 0xA2);
    Bytes twoByteLengths = record;
    twoByteLengths[21] = 0x05;
    struct Case {
        const char* name;
        Bytes data;
        HRESULT hr;
        // Compared only when the call succeeds; the 0 in the failing rows is a filler.
        BYTE nalLengthSize;
    };
    // The cut record loses the last byte of its PPS, so that unit's length points one byte past
    // the end. The 22-byte row is one short of the fixed part.
    const Case cases[] = {
        {"bare record", record, S_OK, 4},
        {"box", HvcCBox(record), S_OK, 4},
        {"NAL length size 2 is told to the caller", twoByteLengths, S_OK, 2},
        {"record cut inside its last unit", Bytes(record.begin(), record.end() - 1),
         VFW_E_INVALID_MEDIA_TYPE, 0},
        {"22 bytes", Bytes(record.begin(), record.begin() + 22), VFW_E_INVALID_MEDIA_TYPE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBuffer out;
        // Filling the buffer first checks two things at once: a success must replace the old
        // content and not append to it, and a failure must leave it as it was.
        ASSERT_EQ(S_OK, out.Assign("kept", 4));
        BYTE nalLengthSize = 0;
        // The last argument is optional, as the calls below show. It hands back the sample length
        // size, which Annex B output has no place for.
        EXPECT_EQ(c.hr, HvcCToAnnexB(c.data.data(), (int)c.data.size(), &out, &nalLengthSize));
        const Bytes got(out.m_pData, out.m_pData + out.m_nSize);
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(AnnexB({kVpsUnit, kSpsUnit, kPps0Unit}), got);
            EXPECT_EQ(c.nalLengthSize, nalLengthSize);
        } else {
            EXPECT_EQ(Bytes({'k', 'e', 'p', 't'}), got);
        }
    }
    CBuffer out;
    EXPECT_EQ(E_POINTER, HvcCToAnnexB(nullptr, 3, &out));
    EXPECT_EQ(E_POINTER, HvcCToAnnexB(record.data(), (int)record.size(), nullptr));
    // The size is a signed int, so a negative one is possible and must be refused before it is
    // used as a length.
    EXPECT_EQ(E_INVALIDARG, HvcCToAnnexB(record.data(), -1, &out));
}

}  // namespace
