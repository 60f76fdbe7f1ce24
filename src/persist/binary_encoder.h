// CNXBinaryEncoder: plain hex, two upper-case digits per byte, no line breaks.
#pragma once

#include "persist/enc_base.h"

class CNXBinaryEncoder : public CNXEncBase {
public:
    CNXBinaryEncoder();
    ~CNXBinaryEncoder() override;

    void Finish(BYTE** ppOut, int* pCap) override;
    void FlushPending(BYTE** ppOut, int* pCap) override;
    void Reset() override;
    // With dst NULL both write behind the own buffer's content, within one reservation
    // of kOwnBlockStep bytes, and add what they wrote to its size.
    int Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) override;
    // Pairs of hex digits (either case); decoding stops at the first pair holding
    // another character. A last odd character, or the first character of the pair
    // where decoding stopped, gives one more byte: its digit value times 16, 0xF0 for a
    // character that is no hex digit.
    int Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) override;

private:
    // The output of one call: the caller's buffer or the free part of the own block.
    bool Target(BYTE* dst, int cap, BYTE** out, int* room);
    int Done(BYTE* dst, int written);
};
