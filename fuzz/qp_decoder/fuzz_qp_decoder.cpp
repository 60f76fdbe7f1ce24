// CNXQPEncoder::Decode on any bytes, and Encode then Decode on the same bytes.
#include "../text_decoder_fuzz.h"
#include "persist/qp_encoder.h"

using text_decoder_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    CNXQPEncoder d;
    // Quoted-printable never grows when decoded (a line break may become CR LF: x2).
    const std::string decoded = text_decoder_fuzz::DecodeInto(&d, data, size, 2 * size);
    Check(decoded.size() <= size);
    Check(text_decoder_fuzz::DecodeInto(&d, data, size, 2 * size) == decoded);
    // A small buffer gets a prefix of the same output.
    const int small = static_cast<int>(size / 3);
    const std::string cut = text_decoder_fuzz::DecodeInto(&d, data, size, small);
    Check(decoded.compare(0, cut.size(), cut) == 0);

    CNXQPEncoder own;
    text_decoder_fuzz::DecodeOwn(&own, data, size);

    // The encoder drops CR and ends the text with a line break.
    std::string plain;
    for (size_t i = 0; i < size; ++i)
        if (data[i] != '\r')
            plain += static_cast<char>(data[i]);
    if (!plain.empty() && plain.back() != '\n')
        plain += '\n';
    CNXQPEncoder e;
    const std::string text = text_decoder_fuzz::EncodeAll(&e, plain);
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        Check(static_cast<unsigned char>(text[i]) < 0x80);
        if (text[i] == '\n') {
            Check(i - lineStart <= 72);
            lineStart = i + 1;
        }
    }
    CNXQPEncoder back;
    Check(text_decoder_fuzz::DecodeInto(&back, reinterpret_cast<const uint8_t*>(text.data()),
                                        text.size(), static_cast<int>(text.size())) == plain);
    return 0;
}
