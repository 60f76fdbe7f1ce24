// CNXEncBase: the common part of the text encoders. Each encoder is a resumable state
// machine: a call consumes its input and writes output until the input is used up or the
// output is full. The output goes into the caller's buffer, or, when the caller passes
// none, into the encoder's own block (the inherited CBuffer), from which GetEncoded /
// GetDecoded copy it out.
//
// In caller-buffer mode every call ends with Reset, so each call is a complete operation.
// In own-buffer mode the state carries over from call to call until the output is
// collected.
#pragma once

#include "buffers/buffer.h"

class CNXEncBase : public CBuffer {
public:
    CNXEncBase();
    ~CNXEncBase() override;

    // Ends the text: padding, the last line. ppOut points at the output base (its target
    // NULL: only count), pCap at its capacity; both may change when the own block grows.
    virtual void Finish(BYTE** ppOut, int* pCap) = 0;
    // Delivers bytes held back by the decoder.
    virtual void FlushPending(BYTE** ppOut, int* pCap) = 0;
    virtual void Reset() = 0;
    // Both return the number of bytes written; dst NULL selects own-buffer mode.
    virtual int Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) = 0;
    // -1 without an own block or when cb is smaller than its content; otherwise copies
    // the content to dst, empties the own buffer, resets and returns the byte count.
    virtual int GetEncoded(BYTE* dst, int cb);
    virtual int Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) = 0;
    virtual int GetDecoded(BYTE* dst, int cb);

#ifdef _WIN32
    // UTF-16 text (cch < 0: up to its NUL) taken as UTF-8 bytes; 0 when it does not
    // convert.
    int EncodeW(const WCHAR* text, int cch, BYTE* dst, int cap);
    int DecodeW(const WCHAR* text, int cch, BYTE* dst, int cap);
#endif

    // n more bytes in the own block: n, or -1 when that fails.
    int GrowOutput(int n);
    // *pp not NULL: true at once. Otherwise the own block with kOwnBlockStep more bytes
    // reserved, its data pointer in *pp and its capacity in *pcap.
    bool GetOutputBuffer(int unused1, int unused2, BYTE** pp, int* pcap);

    // Own-buffer mode reserves this much beyond the content, and grows by it when full.
    static constexpr int kOwnBlockStep = 1240;

    int m_nLineLength;
    BYTE m_bCrLf;
    BYTE m_bFinalBreak;
    int m_nState;
    int m_nInPos;
    int m_nOutPos;
    int m_nLinePos;

protected:
    // Starts one call: the output goes to the caller's buffer, or to the own block when dst
    // is NULL; a null src or a negative *srcLen becomes an empty input. false when the own
    // block cannot be had.
    bool BeginCall(const BYTE* src, int* srcLen, BYTE* dst, int cap, BYTE** ppOut, int* pCap);
    // Room for one more byte; in own-buffer mode the block grows when it is full.
    bool HasRoom(BYTE** ppOut, int* pCap, int wanted = 1);
    // Writes b at m_nOutPos when there is room (only counts when *ppOut is NULL).
    bool Put(BYTE** ppOut, int* pCap, BYTE b);
    bool PutLineBreak(BYTE** ppOut, int* pCap);
    // Ends a call: the own buffer's size is the output count (own-buffer mode) or the
    // encoder is reset (caller-buffer mode); returns the output count.
    int EndOutput();

    bool m_bOwnOutput;
};
