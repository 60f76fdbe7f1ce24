// CNXStreamPersistence: the binary form of an object's settings, the values one after
// the other at the stream's position in Serialize order, with no header, keys or
// padding (little-endian):
//   typed and binary values: their size bytes, unchanged;
//   text: int32 -1, int32 count of UTF-16 units, the units (no terminator).
// Text is also read in an older form: int32 byte count n (not -1), n narrow bytes.
// Every read is bounded by the bytes the stream holds and by the caller's size: a
// value cut short or longer than the destination fails, and the destination is left
// as it was.
#pragma once

#include <objidl.h>

#include "persist/persistence.h"
#include "persist/stream_format_reader.h"

class CNXStreamPersistence : public CRefCountImpl<INXPersistence> {
public:
    CNXStreamPersistence() = default;
    ~CNXStreamPersistence() override;

    // Takes a reference on stream and releases the one held before.
    void Attach(IStream* stream);

    HRESULT Read(void* data, int size, const char* key, int kind, VARTYPE vt) override;
    HRESULT Write(const void* data, int size, const char* key, int kind, VARTYPE vt) override;

private:
    HRESULT WriteText(const char* text);

    IStream* m_pStream = nullptr;
};

// Reads exactly n bytes; a stream that ends first answers HRESULT_FROM_WIN32
// (ERROR_HANDLE_EOF).
HRESULT ReadExact(IStream* stream, void* data, ULONG n);
// Writes exactly n bytes; a short write answers STG_E_MEDIUMFULL.
HRESULT WriteExact(IStream* stream, const void* data, ULONG n);
