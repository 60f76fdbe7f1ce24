// CNXBase64Encoder: Base64 with the alphabet and '=' padding of RFC 4648 section 4,
// broken into lines: a line feed (CR LF when m_bCrLf is set) after every 72 data
// characters, padding not counted. Decoding skips white space, accepts missing padding
// and stops at the first '=' or at a character outside the alphabet.
#pragma once

#include "persist/enc_base.h"

class CNXBase64Encoder : public CNXEncBase {
public:
    CNXBase64Encoder();
    ~CNXBase64Encoder() override;

    void Finish(BYTE** ppOut, int* pCap) override;
    void FlushPending(BYTE** ppOut, int* pCap) override;
    void Reset() override;
    int Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) override;
    int Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) override;

    // (n + 2) / 3 * 4: the characters of n bytes without line breaks; 0 for n <= 0 and
    // INT_MAX where the count does not fit.
    static int GetEncodedSize(int n);
    // (n + 3) / 4 * 3: the most bytes that n characters decode to; 0 for n <= 0.
    static int GetDecodedSize(int n);

    BYTE m_bSaved;

private:
    // The steps of the encoding and finishing state machines, one character each.
    bool EncodeStep(const BYTE* src, int srcLen, BYTE** ppOut, int* pCap);
    bool FinishStep(BYTE** ppOut, int* pCap);
    bool PutData(BYTE** ppOut, int* pCap, int value);
    // A line break is due: state 4 (CR first) or 5 (LF alone).
    void LineBreakDue();
};
