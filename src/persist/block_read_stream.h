// A read-only IStream over a caller's memory block, for loading settings from it in
// place. The block's length may be unknown (kUnknownBlockLength): the stream then reads
// exactly the bytes that the values ask for and nothing beyond them.
#pragma once

#include <objidl.h>

constexpr ULONGLONG kUnknownBlockLength = ~0ULL;

// A new stream with one reference, or NULL when memory runs out.
IStream* CreateBlockReadStream(const BYTE* block, ULONGLONG length);
