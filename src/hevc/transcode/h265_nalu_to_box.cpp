#include "hevc/transcode/h265_nalu_to_box.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"

namespace {

constexpr int32_t kStartCodeBytes = 3;
// Room for the SPS units of real streams; a larger one grows the buffer.
constexpr int32_t kSpsSourceCapacity = 256;
// The most a unit's buffer reserves ahead of the bytes it is known to take.
constexpr int64_t kInPlaceCopyStep = 64 * 1024;

// H.265 7.4.2.4.4: these follow the last VCL unit of their access unit; the other kept
// non-VCL units, when they follow a picture's slices, begin the next access unit.
bool IsSuffixUnit(unsigned type) {
    return type == H265Nalu::EOS_NUT || type == H265Nalu::EOB_NUT ||
           type == H265Nalu::SUFFIX_SEI_NUT ||
           (type >= H265Nalu::UNSPEC56 && type <= H265Nalu::UNSPEC63);
}

// Units the conversion copies without reading them: delimiters, SEI, and the unspecified
// types, which extensions use (Dolby Vision carries its RPU in 62 and its enhancement
// layer in 63) and a converter that does not decode must not lose.
bool IsCopiedNonVclUnit(unsigned type) {
    return (type >= H265Nalu::AUD_NUT && type <= H265Nalu::EOB_NUT) ||
           type == H265Nalu::PREFIX_SEI_NUT || type == H265Nalu::SUFFIX_SEI_NUT ||
           (type >= H265Nalu::UNSPEC48 && type <= H265Nalu::UNSPEC63);
}

bool Fits(const cBuffer& buffer, int64_t count) {
    return count <= kMaxPictureBytes - buffer.Size();
}

}  // namespace

CH265NaluToBoxTranscoder::CH265NaluToBoxTranscoder()
    : m_dwShift(kNoStartCodeShift), m_SpsSource(kSpsSourceCapacity), m_Extra(kExtraBufferCapacity) {
    ClearSpsRecord(&m_Sps);
    Reset();
}

int32_t CH265NaluToBoxTranscoder::Init(IMultiplexer* sink, REFERENCE_TIME duration) {
    Reset();
    ForgetParameterSets();
    m_Header.SetSink(sink);
    m_Extra.SetSink(sink);
    m_Picture.SetSink(sink);
    m_Pending.SetSink(sink);
    m_Clock.SetDuration(duration);
    m_nOversizeDrops = 0;
    return kTranscodeDone;
}

int32_t CH265NaluToBoxTranscoder::SetSequenceHeader(const BYTE* /*data*/, LONG /*length*/) {
    return kTranscodeDone;
}

void CH265NaluToBoxTranscoder::Reset() {
    m_nState = kSeek;
    // All ones, not 0: a zero register would take a leading 00 01 or 01 as a start code.
    m_dwShift = kNoStartCodeShift;
    m_NalHeader[0] = 0;
    m_NalHeader[1] = 0;
    m_cbNalHeader = 0;
    m_SliceInfo = H265SliceHeaderInfo();
    m_SliceInfo.slice_type = UINT32_MAX;  // no slice read
    m_cbToCollect = 0;
    for (BYTE& b : m_Prefix)
        b = 0;
    m_pTarget = nullptr;
    m_Header.Reset();
    m_Extra.Reset();
    m_Picture.Reset();
    m_Pending.Reset();
    // The duration stays: the clock restarts at 0 for the pictures that follow.
    m_Clock.m_tNext = 0;
    m_bDroppingPicture = false;
}

int32_t CH265NaluToBoxTranscoder::ChangeFormat(REFERENCE_TIME duration, const BYTE* /*sets*/,
                                               LONG /*length*/) {
    const REFERENCE_TIME next = m_Clock.m_tNext;
    Reset();
    ForgetParameterSets();
    m_Clock.SetDuration(duration);
    m_Clock.m_tNext = next;
    return kTranscodeDone;
}

void CH265NaluToBoxTranscoder::ForgetParameterSets() {
    ClearVpsRecord(&m_Vps);
    ClearSpsRecord(&m_Sps);
    // The SPS last parsed goes with its record, or a repeat of it would not be parsed.
    m_SpsSource.Reset();
    ClearPpsRecord(&m_Pps);
}

int32_t CH265NaluToBoxTranscoder::Transcode(const BYTE* begin, const BYTE* end,
                                            cMediaSampleContainer* props) {
    if (!begin || !end || end <= begin) {
        return kTranscodeNothing;
    }
    cMediaSampleContainer none;
    if (!props) {
        props = &none;
    }
    const BYTE* cur = begin;
    const BYTE* mark = begin;  // the first byte not yet copied
    for (;;) {
        switch (m_nState) {
            case kSeek:
            case kCopy: {
                if (m_pTarget && mark == cur) {
                    const CopyOutcome copied = CopyToStartCodeInPlace(&cur, end);
                    if (copied == CopyOutcome::kRangeUsedUp) {
                        return kTranscodeNothing;
                    }
                    if (copied == CopyOutcome::kStartCodeFound) {
                        m_pTarget = nullptr;
                        m_nState = kNalHeader;
                        m_cbNalHeader = 0;
                        break;
                    }
                    mark = cur;  // what was copied is in place
                }
                if (!ScanToStartCode(&cur, end, &m_dwShift)) {
                    if (m_pTarget) {
                        AppendToTarget(mark, end - mark);
                    }
                    return kTranscodeNothing;
                }
                if (m_pTarget) {
                    // Zeros of this start code appended with the previous sample go with
                    // the unit's other trailing zeros.
                    const ptrdiff_t run = (cur - mark) - kStartCodeBytes;
                    if (run > 0) {
                        AppendToTarget(mark, run);
                    }
                    if (m_pTarget) {
                        m_pTarget->TrimOpenNalTrailingZeros();
                    }
                }
                m_pTarget = nullptr;
                m_nState = kNalHeader;
                m_cbNalHeader = 0;
                break;
            }
            case kNalHeader:
                while (m_cbNalHeader < kNalUnitHeaderBytes && cur < end) {
                    m_NalHeader[m_cbNalHeader++] = *cur++;
                }
                if (m_cbNalHeader < kNalUnitHeaderBytes) {
                    return kTranscodeNothing;
                }
                BeginUnit();
                mark = cur;
                break;
            case kSlicePrefix: {
                // The prefix bytes go through the register too: a slice segment shorter
                // than the prefix ends at the start code inside it.
                bool startCode = false;
                while (m_cbToCollect > 0 && cur < end && !startCode) {
                    const BYTE b = *cur++;
                    m_Prefix[kSlicePrefixBytes - m_cbToCollect] = b;
                    --m_cbToCollect;
                    m_dwShift = (m_dwShift << 8) | b;
                    startCode = (m_dwShift & kStartCodeShiftMask) == kStartCodeShiftBits;
                }
                if (startCode) {
                    // The register held the 01 of the last start code, so this one lies
                    // wholly inside the prefix.
                    const int32_t collected = kSlicePrefixBytes - m_cbToCollect;
                    BeginSlice(props, collected - kStartCodeBytes);
                    m_pTarget = nullptr;
                    m_nState = kNalHeader;
                    m_cbNalHeader = 0;
                    break;
                }
                if (m_cbToCollect > 0) {
                    return kTranscodeNothing;
                }
                BeginSlice(props, kSlicePrefixBytes);
                mark = cur;
                break;
            }
            default:
                m_nState = kSeek;
                break;
        }
    }
}

void CH265NaluToBoxTranscoder::BeginUnit() {
    CommitNonVclNals();
    const BYTE h0 = m_NalHeader[0];
    const BYTE h1 = m_NalHeader[1];
    // The forbidden bit is not masked off: a unit with it set has a type of 64 or more.
    const unsigned type = h0 >> 1;
    m_pTarget = nullptr;
    if (type <= H265Nalu::RSV_IRAP_VCL23) {  // the reserved VCL types 24 to 31 are skipped
        m_cbToCollect = kSlicePrefixBytes;
        m_nState = kSlicePrefix;
    } else if (type >= H265Nalu::VPS_NUT && type <= H265Nalu::PPS_NUT) {
        m_Header.BeginNal(h0, h1, nullptr);
        m_pTarget = m_Header.HasOpenNal() ? &m_Header : nullptr;
        m_nState = kCopy;
    } else if (IsCopiedNonVclUnit(type)) {
        m_Extra.BeginNal(h0, h1, nullptr);
        m_pTarget = m_Extra.HasOpenNal() ? &m_Extra : nullptr;
        m_nState = kCopy;
    } else if (type == H265Nalu::FD_NUT) {
        m_nState = kCopy;  // filler data is skipped
    } else {
        m_nState = kSeek;  // reserved VCL and non-VCL types
    }
}

void CH265NaluToBoxTranscoder::BeginSlice(cMediaSampleContainer* props, int32_t prefixBytes) {
    const BYTE h0 = m_NalHeader[0];
    const BYTE h1 = m_NalHeader[1];
    const unsigned type = h0 >> 1;
    CRbspBitReader reader(m_Prefix, m_Prefix + prefixBytes);
    reader.ParseSliceHeaderStart(&m_SliceInfo, type, &m_Sps, &m_Pps);
    const bool first = m_SliceInfo.first_slice_segment_in_pic_flag != 0;
    m_pTarget = nullptr;
    m_nState = kCopy;
    if (first) {
        m_Picture.Flush();
        m_bDroppingPicture = false;
    }
    if (!m_bDroppingPicture && !Fits(m_Picture, int64_t{m_Pending.Size()} + kBoxLengthFieldBytes +
                                                    kNalUnitHeaderBytes + kSlicePrefixBytes)) {
        DropPicture();
    }
    if (m_bDroppingPicture) {
        // What came before a slice of the dropped picture goes with it.
        m_Pending.Reset();
        return;
    }
    // The units that arrived since the last slice go in before this one.
    m_Pending.MoveAllTo(&m_Picture);
    if (prefixBytes == kSlicePrefixBytes) {
        m_Picture.BeginNal(h0, h1, m_Prefix);
    } else {
        // A slice segment shorter than the prefix: its unit holds only its own bytes.
        m_Picture.BeginNal(h0, h1, nullptr);
        m_Picture.AppendNal(m_Prefix, prefixBytes);
        m_Picture.TrimOpenNalTrailingZeros();
    }
    if (m_Picture.HasOpenNal()) {
        m_pTarget = &m_Picture;
    }
    if (!first) {
        return;
    }
    if (props->m_dwFlags & SAMPLE_FLAG_TIMEVALID) {
        m_Clock.FollowInputTime(props->m_tStart);
    } else {
        m_Clock.Advance(&props->m_tStart, &props->m_tStop);
        props->m_dwFlags |= SAMPLE_FLAG_TIMEVALID;
    }
    static_cast<cMediaSampleContainer&>(m_Picture) = *props;
    // A second picture starting in the same input sample gets the clock's times and no
    // flags of the input sample.
    *props = cMediaSampleContainer();
    DWORD pictureType = static_cast<DWORD>(m_SliceInfo.GetPictureType());
    // Only an IRAP picture is a random access point (H.265 3.73, 8.1.3); an I picture of
    // another type may need pictures before it.
    if (pictureType == kPictureTypeI &&
        (type < H265Nalu::BLA_W_LP || type > H265Nalu::RSV_IRAP_VCL23)) {
        pictureType = kPictureTypeOther;
    }
    m_Picture.SetPictureType(pictureType);
}

void CH265NaluToBoxTranscoder::CommitNonVclNals() {
    ParseHeader();
    CommitUnit(&m_Header);
    CommitUnit(&m_Extra);
}

void CH265NaluToBoxTranscoder::ParseHeader() {
    // The parse reads the unit from its header on and depends on nothing else, so an SPS
    // that repeats the one parsed last would leave the record as it is: it is not parsed
    // again, which would clear the record's tens of kilobytes only to fill them the same way.
    const bool sps = m_Header.Size() >= kMinParsedUnitBytes &&
                     (m_Header.Data()[kBoxLengthFieldBytes] >> 1) == H265Nalu::SPS_NUT;
    const BYTE* unit = sps ? m_Header.Data() + kBoxLengthFieldBytes : nullptr;
    const int32_t unitBytes = sps ? m_Header.Size() - kBoxLengthFieldBytes : 0;
    if (sps && unitBytes == m_SpsSource.Size() &&
        std::memcmp(unit, m_SpsSource.Data(), static_cast<size_t>(unitBytes)) == 0) {
        return;
    }
    m_Header.ParseParameterSet(&m_Vps, &m_Sps, &m_Pps);
    if (sps) {
        m_SpsSource.Reset();
        if (m_SpsSource.Append(unit, unitBytes) != kTranscodeDone) {
            m_SpsSource.Reset();
        }
    }
}

void CH265NaluToBoxTranscoder::CommitUnit(cH265BoxBuffer* unit) {
    if (unit->IsEmpty() || !unit->HasOpenNal()) {
        return;
    }
    const unsigned type = unit->Data()[kBoxLengthFieldBytes] >> 1;
    // H.265 7.4.2.4.4: a suffix unit right after a picture's slices, with no unit that
    // begins an access unit in between, belongs to that picture.
    const bool assembling = !m_Picture.IsEmpty() || m_bDroppingPicture;
    if (IsSuffixUnit(type) && assembling && m_Pending.IsEmpty()) {
        if (m_bDroppingPicture || !Fits(m_Picture, unit->Size())) {
            DropPicture();
            unit->Reset();
            return;
        }
        m_Picture.FinishNal();
        unit->MoveTo(&m_Picture);
        return;
    }
    if (!Fits(m_Pending, unit->Size())) {
        m_Pending.Reset();
        ++m_nOversizeDrops;
    }
    unit->MoveTo(&m_Pending);
}

CH265NaluToBoxTranscoder::CopyOutcome CH265NaluToBoxTranscoder::CopyToStartCodeInPlace(
    const BYTE** cur, const BYTE* end) {
    // One pass that scans and copies, instead of a scan and then a copy of what it passed.
    // In steps, so that a long range does not make every unit's buffer reserve all of it.
    while (*cur < end) {
        const int64_t room = int64_t{m_pTarget->Capacity()} - m_pTarget->Size();
        const int64_t step = std::min<int64_t>(end - *cur, std::max(room, kInPlaceCopyStep));
        if (!Fits(*m_pTarget, step)) {
            return CopyOutcome::kNoRoom;
        }
        BYTE* dst = m_pTarget->ReserveNal(static_cast<int32_t>(step));
        if (!dst) {
            return CopyOutcome::kNoRoom;
        }
        const BYTE* const from = *cur;
        const bool found = CopyToStartCode(cur, from + step, &m_dwShift, dst);
        // Zeros of this start code taken in with earlier bytes go with the unit's other
        // trailing zeros.
        const ptrdiff_t kept = found ? (*cur - from) - kStartCodeBytes : step;
        if (kept > 0) {
            m_pTarget->CommitNal(static_cast<int32_t>(kept));
        }
        if (found) {
            m_pTarget->TrimOpenNalTrailingZeros();
            return CopyOutcome::kStartCodeFound;
        }
    }
    return CopyOutcome::kRangeUsedUp;
}

void CH265NaluToBoxTranscoder::AppendToTarget(const BYTE* data, int64_t count) {
    if (Fits(*m_pTarget, count)) {
        m_pTarget->AppendNal(data, static_cast<int32_t>(count));
        return;
    }
    // The rest of the unit, up to the next start code, is skipped.
    if (m_pTarget == &m_Picture) {
        DropPicture();
    } else {
        m_pTarget->Reset();
        ++m_nOversizeDrops;
    }
    m_pTarget = nullptr;
}

void CH265NaluToBoxTranscoder::DropPicture() {
    if (!m_bDroppingPicture)
        ++m_nOversizeDrops;
    m_Picture.Reset();
    m_bDroppingPicture = true;
    if (m_pTarget == &m_Picture) {
        m_pTarget = nullptr;
    }
}

int32_t CH265NaluToBoxTranscoder::EndOfStream() {
    // A slice segment that ends before its prefix is complete still goes into its picture.
    if (m_nState == kSlicePrefix) {
        cMediaSampleContainer none;
        BeginSlice(&none, kSlicePrefixBytes - m_cbToCollect);
        m_nState = kSeek;
    }
    // Trailing zero bytes of the byte stream are not part of the last unit.
    if (m_pTarget) {
        m_pTarget->TrimOpenNalTrailingZeros();
    }
    CommitNonVclNals();
    m_pTarget = nullptr;
    const int32_t picture = m_Picture.Flush();
    // Units that no picture followed: picture type 0, no flags, no times.
    const int32_t pending = m_Pending.Flush();
    m_bDroppingPicture = false;
    return picture == kTranscodeFailed || pending == kTranscodeFailed ? kTranscodeFailed
                                                                      : kTranscodeDone;
}
