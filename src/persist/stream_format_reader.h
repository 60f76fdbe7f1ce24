// Reading one value of the binary settings form (see CNXStreamPersistence) from any byte
// source, bounded by the bytes the source holds and by the caller's size: a value cut
// short, a count beyond the source or a text longer than the destination fails, and the
// destination is then left as it was. Portable, so that it is fuzzed natively.
#pragma once

#include "platform/vt_platform.h"
#include "persist/value_kind.h"

class IStreamFormatSource {
public:
    // Up to n bytes into dst; *got says how many came (fewer at the end).
    virtual HRESULT ReadBytes(void* dst, ULONG n, ULONG* got) = 0;

protected:
    ~IStreamFormatSource() = default;
};

// count UTF-16 units as narrow text into dst of room bytes (dst NULL: only the length);
// the narrow length, or -1 when they do not convert.
typedef int (*UnitsToNarrowFunction)(const WCHAR* units, int count, char* dst, int room);

// UTF-16 counts from this one up are refused on writing and on reading.
constexpr ULONG kMaxStreamTextUnits = 0x40000000;
constexpr LONG kStreamTextMarker = -1;

// HRESULT_FROM_WIN32 of ERROR_HANDLE_EOF, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_DATA
// and ERROR_NO_UNICODE_TRANSLATION.
constexpr HRESULT kStreamEndedHr = static_cast<HRESULT>(0x80070026);
constexpr HRESULT kTextTooLongHr = static_cast<HRESULT>(0x8007007A);
constexpr HRESULT kBadTextCountHr = static_cast<HRESULT>(0x8007000D);
constexpr HRESULT kNoTranslationHr = static_cast<HRESULT>(0x80070459);

// Exactly n bytes, or kStreamEndedHr when the source ends first.
HRESULT ReadExactFrom(IStreamFormatSource* source, void* data, ULONG n);
// One value of the kind into data of size bytes (text: size is the room, terminator
// included).
HRESULT ReadStreamValue(IStreamFormatSource* source, void* data, int size, int kind,
                        UnitsToNarrowFunction toNarrow);
