// A buffer of length-prefixed NAL units built one unit at a time: the length field is a
// placeholder while the unit is open and is written when it closes.
#pragma once

#include "hevc/transcode/cbuffer.h"
#include "hevc/transcode/media_sample_container.h"

// Bytes in front of a unit's payload: its length field and its two-byte NAL unit header
// (H.265 7.3.1.2), and for a slice segment the five slice-header bytes already read.
constexpr int32_t kBoxLengthFieldBytes = 4;
constexpr int32_t kNalUnitHeaderBytes = 2;
constexpr int32_t kSlicePrefixBytes = 5;

class cH265BoxBuffer : public cBuffer, public cMediaSampleContainer {
public:
    explicit cH265BoxBuffer(int32_t capacity) : cBuffer(capacity) {}

    // Also closes the open unit without writing its length.
    void Reset() override;
    // When not empty, target is given and the open unit closes: appends, then Reset.
    // Otherwise nothing changes.
    int32_t MoveTo(cBuffer* target) override;
    // When not empty and the open unit closes: delivers without properties, then Reset.
    int32_t Flush() override;
    // Closes a unit still open, then opens one with the header bytes h0 h1 behind a zero
    // length placeholder. A slice segment (H.265 Table 7-1: nal_unit_type 0 to 23, that
    // is h0 & 0xFE <= 46) also gets the five bytes at prefix. When the header cannot be
    // appended no unit is opened.
    virtual int32_t BeginNal(BYTE h0, BYTE h1, const BYTE* prefix);
    virtual int32_t SetPictureType(DWORD code);

    // Writes the open unit's length (its bytes without the length field) and closes it.
    // False when no unit is open. Inline, as the other operations on the open unit: they
    // run for every unit.
    bool FinishNal() {
        if (m_cbNal == 0 || m_nNalStart == -1) {
            return false;
        }
        // BeginNal opens a unit only with its length field and header in place.
        const uint32_t length = m_cbNal - kBoxLengthFieldBytes;
        BYTE* field = m_pBegin + m_nNalStart;
        field[0] = static_cast<BYTE>(length >> 24);
        field[1] = static_cast<BYTE>(length >> 16);
        field[2] = static_cast<BYTE>(length >> 8);
        field[3] = static_cast<BYTE>(length);
        m_cbNal = 0;
        m_nNalStart = -1;
        return true;
    }
    // Appends to the open unit and counts what was appended. Refused (kTranscodeFailed)
    // without an open unit, so the content always stays tiled by whole units.
    int32_t AppendNal(const BYTE* data, int32_t count) {
        if (m_nNalStart == -1) {
            return kTranscodeFailed;
        }
        const int32_t appended = Append(data, count);
        if (appended == kTranscodeDone) {
            m_cbNal += static_cast<uint32_t>(count);
        }
        return appended;
    }
    // Room for count more bytes of the open unit, to be written in place at the answer
    // and kept with CommitNal. Null without an open unit or when the room cannot be made.
    BYTE* ReserveNal(int32_t count) {
        if (m_nNalStart == -1 || Reserve(count) != kTranscodeDone) {
            return nullptr;
        }
        return m_pWrite;
    }
    // Keeps the next count bytes written in place at ReserveNal's answer, up to the count
    // reserved, as part of the open unit.
    void CommitNal(int32_t count) {
        m_pWrite += count;
        m_cbNal += static_cast<uint32_t>(count);
    }
    // AppendNal of [begin, end); an empty or reversed range appends nothing.
    int32_t AppendNalRange(const BYTE* begin, const BYTE* end) {
        if (!begin || !end || end <= begin) {
            return kTranscodeDone;
        }
        const ptrdiff_t count = end - begin;
        if (count > kCBufferMaxCapacity) {
            return kTranscodeFailed;
        }
        return AppendNal(begin, static_cast<int32_t>(count));
    }
    // When not empty: closes the open unit if there is one and moves the whole content to
    // target (a null target only empties the buffer).
    int32_t MoveAllTo(cBuffer* target);
    // Takes zero bytes off the end of the open unit, never its NAL unit header (nor what
    // comes before it). They belong to the byte stream, not to the unit: H.265 7.4.2 and
    // B.2, the last byte of a NAL unit is never 0.
    void TrimOpenNalTrailingZeros() {
        if (m_nNalStart == -1) {
            return;
        }
        constexpr uint32_t kKeep = kBoxLengthFieldBytes + kNalUnitHeaderBytes;
        // The open unit is always the last one in the content.
        while (m_cbNal > kKeep && m_pWrite[-1] == 0) {
            --m_pWrite;
            --m_cbNal;
        }
    }

    bool HasOpenNal() const { return m_nNalStart != -1; }

protected:
    int32_t m_nNalStart = -1;  // offset of the open unit's length field; -1: none open
    uint32_t m_cbNal = 0;      // bytes of the open unit, its length field included
};
