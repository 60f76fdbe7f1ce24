// What every text decoder must do with any input, for the decoders' fuzz targets: a
// caller's buffer exactly as large as it claims (so the address checker sees any write
// past it), results within it, own-buffer mode in pieces, and encode-then-decode giving
// the input back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "persist/enc_base.h"

namespace text_decoder_fuzz {

inline void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Decodes into a block of cap bytes; the decoded bytes.
inline std::string DecodeInto(CNXEncBase* d, const uint8_t* p, size_t n, int cap) {
    std::unique_ptr<BYTE[]> in(new BYTE[n == 0 ? 1 : n]);
    for (size_t i = 0; i < n; ++i)
        in[i] = p[i];
    std::unique_ptr<BYTE[]> out(new BYTE[cap == 0 ? 1 : cap]);
    const int got = d->Decode(in.get(), static_cast<int>(n), out.get(), cap);
    Check(got >= 0 && got <= cap);
    return std::string(reinterpret_cast<const char*>(out.get()), static_cast<size_t>(got));
}

inline std::string EncodeAll(CNXEncBase* e, const std::string& in) {
    const int cap = static_cast<int>(4 * in.size() + 16);
    std::unique_ptr<BYTE[]> out(new BYTE[cap]);
    const int got = e->Encode(reinterpret_cast<const BYTE*>(in.data()), static_cast<int>(in.size()),
                              out.get(), cap);
    Check(got >= 0 && got <= cap);
    return std::string(reinterpret_cast<const char*>(out.get()), static_cast<size_t>(got));
}

// Own-buffer mode, the input in two pieces, collected at the end.
inline std::string DecodeOwn(CNXEncBase* d, const uint8_t* p, size_t n) {
    const size_t half = n / 2;
    d->Decode(p, static_cast<int>(half), nullptr, 0);
    d->Decode(p + half, static_cast<int>(n - half), nullptr, 0);
    const int size = d->m_nSize;
    Check(size >= 0 && size <= d->m_nCapacity);
    std::unique_ptr<BYTE[]> out(new BYTE[size == 0 ? 1 : size]);
    const int got = d->GetDecoded(out.get(), size);
    Check(got == -1 || got == size);
    return std::string(reinterpret_cast<const char*>(out.get()), got < 0 ? 0 : got);
}

}  // namespace text_decoder_fuzz
