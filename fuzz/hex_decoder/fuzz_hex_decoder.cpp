// CNXBinaryEncoder::Decode on any bytes, and Encode then Decode on the same bytes.
#include "../text_decoder_fuzz.h"
#include "persist/binary_encoder.h"

using text_decoder_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    CNXBinaryEncoder d;
    // Two digits make a byte, rounded up: 5 characters need at most 3 bytes, and the cut run below
    // gets 1.
    const int most = static_cast<int>((size + 1) / 2);
    const std::string decoded = text_decoder_fuzz::DecodeInto(&d, data, size, most);
    const std::string cut = text_decoder_fuzz::DecodeInto(&d, data, size, most / 2);
    // With less room the decoder may stop early, but what it delivers must be a prefix of the full
    // result.
    Check(decoded.compare(0, cut.size(), cut) == 0);
    text_decoder_fuzz::DecodeInto(&d, data, size, 0);

    CNXBinaryEncoder own;
    own.Decode(data, static_cast<int>(size), nullptr, 0);
    Check(own.m_nSize <= own.m_nCapacity);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The decoder used above is reused, so state left by arbitrary input would spoil the round
    // trip.
    const std::string text = text_decoder_fuzz::EncodeAll(&d, bytes);
    Check(text.size() == 2 * size);
    Check(text_decoder_fuzz::DecodeInto(&d, reinterpret_cast<const uint8_t*>(text.data()),
                                        text.size(), static_cast<int>(size)) == bytes);
    return 0;
}
