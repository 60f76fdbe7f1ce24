/*
 * Turns a VARIANT into a short text by switching on its type tag. Integers and reals go to the
 * formatters of value_text.h and come back in those functions' own buffers; strings and unlisted
 * types are written into the four-buffer ring here. The ring moves on at each call, whichever
 * buffer the result ends up in.
 */
#include "trace/variant_text.h"

#include <cstring>

#include "trace/trace_format.h"
#include "trace/value_text.h"
#include "trace/wide_text.h"

namespace {

constexpr int kVariantBuffers = 4;
constexpr int kVariantBufferSize = 100;
char g_szVariant[kVariantBuffers][kVariantBufferSize];
int g_nextVariant;

}  // namespace

const char* VariantToText(const VARIANT* value) {
    char* dst = g_szVariant[g_nextVariant];
    g_nextVariant = (g_nextVariant + 1) % kVariantBuffers;
    // Emptied first, so a NULL value or a NULL BSTR gives "" and not the text of an earlier call.
    dst[0] = 0;
    if (!value)
        return dst;
    // The whole tag is compared, flags included: VT_BYREF | VT_I4 is 0x4003 and takes the default
    // branch.
    switch (V_VT(value)) {
        case VT_I1:
            return Int64ToText(V_I1(value));
        case VT_I2:
            return Int64ToText(V_I2(value));
        case VT_I4:
            return Int64ToText(V_I4(value));
        case VT_INT:
            return Int64ToText(V_INT(value));
        case VT_I8:
            return Int64ToText(V_I8(value));
        case VT_UI1:
            return UInt64ToText(V_UI1(value));
        case VT_UI2:
            return UInt64ToText(V_UI2(value));
        case VT_UI4:
            return UInt64ToText(V_UI4(value));
        case VT_UINT:
            return UInt64ToText(V_UINT(value));
        case VT_UI8:
            return UInt64ToText(V_UI8(value));
        case VT_R4:
            return DoubleToText(V_R4(value));
        case VT_R8:
            return DoubleToText(V_R8(value));
        case VT_BSTR:
            // The text up to the buffer: a longer string is cut, never run past.
            if (V_BSTR(value) && !WideToNarrow(dst, V_BSTR(value), kVariantBufferSize, CP_ACP))
                dst[kVariantBufferSize - 1] = 0;
            return dst;
        default: {
            DWORD bits = 0;
            // Copies the first four bytes of the union, whatever member is in use; of a 64-bit
            // pointer that is the low half.
            std::memcpy(&bits, &value->llVal, sizeof(bits));
            TraceFormat(dst, kVariantBufferSize, "(Type=%8X,val=%08X)",
                        static_cast<unsigned>(V_VT(value)), static_cast<unsigned>(bits));
            return dst;
        }
    }
}
