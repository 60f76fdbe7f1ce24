#include "dshowutil/system/number_placeholder.h"

#include <cstring>

namespace {

constexpr char kPlaceholder[] = "%d";
constexpr char kNumber[] = "2021";
constexpr size_t kNumberLength = sizeof(kNumber) - 1;

// Copies up to room - 1 bytes of src to dst and terminates it; whether all of src fitted.
bool CopyBounded(char* dst, size_t room, const char* src, size_t length) {
    size_t n = length < room - 1 ? length : room - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n == length;
}

}  // namespace

int ReplaceNumberPlaceholder(const char* text, char* dst, int size) {
    if (text == nullptr || dst == nullptr || size <= 0) {
        return 1;
    }
    size_t room = (size_t)size;
    const char* at = std::strstr(text, kPlaceholder);
    if (at == nullptr) {
        CopyBounded(dst, room, text, std::strlen(text));
        return 1;
    }
    size_t before = (size_t)(at - text);
    if (room < before + 1) {
        // Not even the text before the placeholder fits: cut it, terminated, as a text
        // without a placeholder is.
        CopyBounded(dst, room, text, before);
        return 1;
    }
    std::memcpy(dst, text, before);
    if (!CopyBounded(dst + before, room - before, kNumber, kNumberLength)) {
        return 1;
    }
    const char* rest = at + sizeof(kPlaceholder) - 1;
    return CopyBounded(dst + before + kNumberLength, room - before - kNumberLength, rest,
                       std::strlen(rest))
               ? 0
               : 1;
}
