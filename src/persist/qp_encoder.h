// CNXQPEncoder: quoted-printable text in the manner of RFC 2045 section 6.7: escapes of
// '=' and two upper-case hex digits, soft line breaks of '=' at the end of a line, lines
// of at most 72 characters, white space at the end of a line escaped. Decoding removes
// soft breaks and white space at the ends of lines.
#pragma once

#include "persist/enc_base.h"

class CNXQPEncoder : public CNXEncBase {
public:
    CNXQPEncoder();
    ~CNXQPEncoder() override;

    void Finish(BYTE** ppOut, int* pCap) override;
    void FlushPending(BYTE** ppOut, int* pCap) override;
    void Reset() override;
    int Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) override;
    int Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) override;

    // Applies the "From " and leading-dot escapes and breaks a line longer than the
    // line length with a soft break, keeping escapes whole.
    virtual void FoldLine();
    // Takes input bytes into the line buffer until a line is ready or the input ends.
    virtual void EncodeLine(const BYTE* src, int srcLen);
    // Delivers the ready part of the line buffer as far as the output has room.
    virtual void FlushLine(BYTE** ppOut, int* pCap);

    BYTE m_bEscapeFrom;
    BYTE m_bEscapeDot;
    int m_nLineEnd;
    int m_nFlushPos;
    CBuffer m_lineBuffer;

private:
    // Line-buffer edits; false when the buffer cannot grow.
    bool AppendToLine(const char* p, int n);
    bool InsertInLine(int at, const char* p, int n);
    bool AppendEscape(BYTE b);
    bool AppendLineBreak();
    // Escapes a blank or TAB that ends the held line (RFC 2045 rule 3).
    bool EscapeTrailingWhite();
    // Pending decoder bytes: the line buffer's first m_nLinePos bytes.
    bool AddPending(BYTE b);
    void ClearPending();

    bool m_bFolded;
};
