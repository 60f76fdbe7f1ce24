// CNXBase64Encoder::Decode on any bytes, and Encode then Decode on the same bytes.
#include "../text_decoder_fuzz.h"
#include "persist/base64_encoder.h"

using text_decoder_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    const int n = static_cast<int>(size);
    const int need = CNXBase64Encoder::GetDecodedSize(n);
    CNXBase64Encoder d;
    // Too little room: nothing decoded, nothing written.
    if (need > 0)
        Check(text_decoder_fuzz::DecodeInto(&d, data, size, need - 1).empty());
    const std::string decoded = text_decoder_fuzz::DecodeInto(&d, data, size, need);
    Check(d.m_nState == 0 && d.m_nOutPos == 0);
    // The same input once more gives the same bytes: nothing carried over.
    Check(text_decoder_fuzz::DecodeInto(&d, data, size, need) == decoded);

    CNXBase64Encoder own;
    const std::string pieces = text_decoder_fuzz::DecodeOwn(&own, data, size);
    Check(pieces.size() <= decoded.size() + 3);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CNXBase64Encoder e;
    const std::string text = text_decoder_fuzz::EncodeAll(&e, bytes);
    Check(text.size() == static_cast<size_t>(4 * ((n + 2) / 3) + n / 54));
    CNXBase64Encoder back;
    Check(text_decoder_fuzz::DecodeInto(
              &back, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
              CNXBase64Encoder::GetDecodedSize(static_cast<int>(text.size()))) == bytes);
    return 0;
}
