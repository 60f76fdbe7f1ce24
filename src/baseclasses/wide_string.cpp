/*
 * Copies wide strings, either into a new block or into a fixed array that is cut to fit.
 */
#include "baseclasses/wide_string.h"

#include <cwchar>
#include <new>

WCHAR* VtWideDup(const WCHAR* source) {
    if (source == nullptr) {
        return nullptr;
    }
    size_t length = wcslen(source);
    WCHAR* copy = new (std::nothrow) WCHAR[length + 1];
    if (copy != nullptr) {
        wmemcpy(copy, source, length + 1);
    }
    return copy;
}

void VtWideCopyTo(WCHAR* target, size_t capacity, const WCHAR* source) {
    if (capacity == 0) {
        return;
    }
    size_t length = source ? wcslen(source) : 0;
    // With capacity 4 and a six-character source, length becomes 3 and the NUL lands in target[3].
    if (length >= capacity) {
        length = capacity - 1;
    }
    if (length > 0) {
        wmemcpy(target, source, length);
    }
    target[length] = L'\0';
}
