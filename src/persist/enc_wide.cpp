// The UTF-16 entry points of the encoders: the text is taken as its UTF-8 bytes.
#include "persist/enc_base.h"

int CNXEncBase::EncodeW(const WCHAR* text, int cch, BYTE* dst, int cap) {
    CBuffer utf8;
    if (!text || FAILED(utf8.AssignWide(text, cch, CP_UTF8)))
        return 0;
    utf8.DropTrailingNul();
    return Encode(utf8.m_pData, utf8.m_nSize, dst, cap);
}

int CNXEncBase::DecodeW(const WCHAR* text, int cch, BYTE* dst, int cap) {
    CBuffer utf8;
    if (!text || FAILED(utf8.AssignWide(text, cch, CP_UTF8)))
        return 0;
    utf8.DropTrailingNul();
    return Decode(utf8.m_pData, utf8.m_nSize, dst, cap);
}
