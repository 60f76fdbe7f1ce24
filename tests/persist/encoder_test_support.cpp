/*
 * Runs an encoder on strings and supplies reference data to check it by. Encode and Decode choose
 * a roomy buffer and go through EncodeInto and DecodeInto, which cut the result to the byte count
 * returned; Collect does this for output the encoder holds itself. PlainBase64 uses no encoder, so
 * its text is an independent measure.
 */
#include "encoder_test_support.h"

#include <vector>

namespace persist_test {

namespace {

const BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.data());
}

}  // namespace

std::string EncodeInto(CNXEncBase* e, const std::string& in, int cap) {
    // The extra byte keeps the vector from being empty when cap is 0.
    std::vector<BYTE> out(static_cast<size_t>(cap) + 1, 0xEE);
    const int n = e->Encode(Bytes(in), static_cast<int>(in.size()), out.data(), cap);
    // A negative count means failure and becomes an empty string, so a caller can't tell it from
    // empty output.
    return std::string(reinterpret_cast<const char*>(out.data()), n < 0 ? 0 : n);
}

std::string DecodeInto(CNXEncBase* e, const std::string& in, int cap) {
    std::vector<BYTE> out(static_cast<size_t>(cap) + 1, 0xEE);
    const int n = e->Decode(Bytes(in), static_cast<int>(in.size()), out.data(), cap);
    return std::string(reinterpret_cast<const char*>(out.data()), n < 0 ? 0 : n);
}

std::string Encode(CNXEncBase* e, const std::string& in) {
    return EncodeInto(e, in, static_cast<int>(4 * in.size() + 16));
}

std::string Decode(CNXEncBase* e, const std::string& in) {
    return DecodeInto(e, in, static_cast<int>(4 * in.size() + 16));
}

std::string Collect(CNXEncBase* e) {
    std::vector<BYTE> out(static_cast<size_t>(e->m_nSize) + 1);
    const int n = e->GetEncoded(out.data(), static_cast<int>(out.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), n < 0 ? 0 : n);
}

std::string PlainBase64(const std::string& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast stops bytes from 0x80 up from being sign-extended into the group. "f" is 0x66,
        // so the group is 0x660000: its top six bits give 25, 'Z', the next six 32, 'g', and two
        // '=' follow.
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        const size_t left = bytes.size() - i;
        if (left > 1)
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string Ramp(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(i & 0xFF);
    return s;
}

}  // namespace persist_test
