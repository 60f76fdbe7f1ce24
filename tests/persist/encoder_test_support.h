// Running the encoders on std::string input and output in the tests.
#pragma once

#include <string>

#include "persist/enc_base.h"

namespace persist_test {

// One call into a caller's buffer of cap bytes (the output as far as it was written).
std::string EncodeInto(CNXEncBase* e, const std::string& in, int cap);
std::string DecodeInto(CNXEncBase* e, const std::string& in, int cap);
// A caller's buffer of 4 * n + 16 bytes, room enough for any of the encodings.
std::string Encode(CNXEncBase* e, const std::string& in);
std::string Decode(CNXEncBase* e, const std::string& in);
// Own-buffer mode output collected with GetEncoded.
std::string Collect(CNXEncBase* e);

// RFC 4648 section 4 written out plainly, for any length: the text without breaks.
std::string PlainBase64(const std::string& bytes);
// The bytes 0, 1, 2, ... n - 1 (mod 256).
std::string Ramp(int n);

}  // namespace persist_test
