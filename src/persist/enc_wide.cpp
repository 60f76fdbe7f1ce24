// The UTF-16 entry points of the encoders: the text is taken as its UTF-8 bytes. A text
// that is not UTF-16 (a lone surrogate) is refused, not encoded as U+FFFD.
#include "atl/text.h"
#include "persist/enc_base.h"

namespace {

// The UTF-8 bytes of cch units of text (cch < 0: up to its NUL); false when they do not
// convert.
bool ToUtf8(const WCHAR* text, int cch, VtNarrowText* utf8) {
    return text && SUCCEEDED(utf8->AssignWide(text, cch, CP_UTF8, /*exact=*/true));
}

}  // namespace

int CNXEncBase::EncodeW(const WCHAR* text, int cch, BYTE* dst, int cap) {
    VtNarrowText utf8;
    if (!ToUtf8(text, cch, &utf8))
        return 0;
    return Encode(reinterpret_cast<const BYTE*>(utf8.Get()), utf8.Length(), dst, cap);
}

int CNXEncBase::DecodeW(const WCHAR* text, int cch, BYTE* dst, int cap) {
    VtNarrowText utf8;
    if (!ToUtf8(text, cch, &utf8))
        return 0;
    return Decode(reinterpret_cast<const BYTE*>(utf8.Get()), utf8.Length(), dst, cap);
}
