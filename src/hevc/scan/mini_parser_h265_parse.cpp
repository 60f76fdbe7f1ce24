// CMiniParserH265::Parse: finds the stream's parameter sets in an Annex B stream fed in
// pieces, and keeps them as the header bytes.
#include <cstring>

#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/scan/mini_parser_h265.h"

namespace {

// H.265 Table 7-1: nal_unit_type 32 in the first header byte, its low bit (the top bit of
// nuh_layer_id) cleared.
constexpr BYTE kVpsHeaderByte = H265Nalu::VPS_NUT << 1;
constexpr int kNalHeaderSize = 2;
constexpr int kStartCode3Size = 3;
// FindNaluStartCode sees a start code only with two header bytes behind it, so a tail of
// this many bytes can hold a start code and one header byte that it has not seen yet.
constexpr int kUnseenTail = 4;
// The header bytes end after the VPS and the two units behind it.
constexpr int kUnitsInHeader = 3;

// Makes the buffer hold the last n bytes of its own content. memmove: the kept bytes
// overlap the front of the block whenever the content is shorter than twice n.
void KeepNewest(CBaseBuffer* buffer, int n) {
    if (buffer->m_nSize <= n)
        return;
    std::memmove(buffer->m_pData, buffer->m_pData + (buffer->m_nSize - n), static_cast<size_t>(n));
    buffer->m_nSize = n;
}

// The first byte of the last start code in [from, end) that FindNaluStartCode sees, or
// end when there is none. The unit behind it may go on in the next piece; every unit
// before it is whole.
const BYTE* LastStartCode(const BYTE* from, const BYTE* end) {
    const BYTE* last = end;
    while (const BYTE* q = FindNaluStartCode(from, static_cast<int32_t>(end - from))) {
        last = q - kStartCode3Size;
        from = q;
    }
    return last;
}

// Stores [p, p + n) as the whole content of target, at most kMaxHeldScanBytes of it:
// the oldest bytes are dropped.
HRESULT StoreHeld(CBaseBuffer* target, const BYTE* p, int n) {
    if (n > kMaxHeldScanBytes) {
        p += n - kMaxHeldScanBytes;
        n = kMaxHeldScanBytes;
    }
    return target->Assign(p, n);
}

}  // namespace

int CMiniParserH265::Parse(const BYTE* data, int len) {
    if (m_nState == kMiniParserFound)
        return kScanNotFound;
    if (len < 0)
        return E_INVALIDARG;
    if (!data && len > 0)
        return E_POINTER;

    const void* content = data;
    int size = len;
    if (m_nState == kMiniParserCollecting) {
        // The held run and the new piece are scanned as one. The header's block keeps
        // the bytes while they are copied into the accumulation buffer below.
        HRESULT hr = m_Header.AppendAndGet(&content, &size);
        if (FAILED(hr))
            return hr;
        m_nState = kMiniParserScanning;
        m_Header.Empty();
    }
    if (m_Header.m_nSize > 0) {
        // Parameter sets that SetHeader gave are tried first.
        if (ParseParameterSets(&m_Info, m_Header.m_pData, m_Header.m_nSize) == 0) {
            m_nState = kMiniParserFound;
            return kScanFound;
        }
    }
    HRESULT hr = AppendAndGet(&content, &size);
    if (FAILED(hr))
        return hr;

    const BYTE* const begin = static_cast<const BYTE*>(content);
    const BYTE* const end = begin + size;
    const BYTE* p = begin;
    const BYTE* wholeUnitsEnd = nullptr;
    while (end - p > 4) {
        const BYTE* q = FindNaluStartCode(p, static_cast<int32_t>(end - p));
        if (!q)
            break;
        if ((q[0] & 0xFE) == kVpsHeaderByte) {
            const BYTE* const vps = q - kStartCode3Size;
            // Only whole units are scanned: ParseParameterSets takes a PPS that ends the
            // data to run to its end, and here the last unit may be cut by the piece.
            if (!wholeUnitsEnd)
                wholeUnitsEnd = LastStartCode(vps, end);
            const int result =
                ParseParameterSets(&m_Info, vps, static_cast<int>(wholeUnitsEnd - vps));
            if (result == 0) {
                m_nState = kMiniParserFound;
                // The VPS and the two units behind it, up to the third start code behind
                // the VPS (without the zero byte of a four-byte start code); or to the end.
                const BYTE* next = q;
                for (int i = 0; i < kUnitsInHeader && next; i++) {
                    next = FindNaluStartCode(next + kNalHeaderSize,
                                             static_cast<int32_t>(end - (next + kNalHeaderSize)));
                }
                const BYTE* stop = end;
                if (next) {
                    stop = next - kStartCode3Size;
                    if (stop > vps && stop[-1] == 0)
                        --stop;
                }
                return m_Header.Assign(vps, static_cast<int>(stop - vps));
            }
            if (result == kScanIncomplete) {
                // The run goes on in later pieces: hold it in the header bytes.
                Empty();
                hr = StoreHeld(&m_Header, vps, static_cast<int>(end - vps));
                if (FAILED(hr))
                    return hr;
                m_nState = kMiniParserCollecting;
                return kScanMoreData;
            }
            // A set that fails to parse is passed over.
        }
        p = q;
    }

    // Keep what may hold a start code not yet seen: the tail, or all of a short
    // remainder, never more than kMaxHeldScanBytes.
    if (end - p > kUnseenTail)
        KeepNewest(this, kUnseenTail);
    else
        KeepNewest(this, kMaxHeldScanBytes);
    return kScanNotFound;
}
