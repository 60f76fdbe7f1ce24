#include "dshowutil/registry/extension_list.h"

#include <cstring>
#include <string_view>

namespace {

// The extension an entry names, without the "*." or "." in front.
std::string_view EntryKey(std::string_view entry) {
    if (entry.size() >= 2 && entry[0] == '*' && entry[1] == '.') {
        return entry.substr(2);
    }
    if (!entry.empty() && entry[0] == '.') {
        return entry.substr(1);
    }
    return entry;
}

// Calls visit(key) for each non-empty entry of the list until it answers false; false
// when it did.
template <typename Visit>
bool EachEntry(std::string_view list, Visit visit) {
    while (!list.empty()) {
        size_t end = list.find(';');
        std::string_view entry = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (!entry.empty() && !visit(EntryKey(entry))) {
            return false;
        }
    }
    return true;
}

bool ListHasKey(const char* list, std::string_view key) {
    if (list == nullptr) {
        return false;
    }
    return !EachEntry(list, [key](std::string_view k) { return k != key; });
}

}  // namespace

bool ExtensionListNames(const char* list, const char* extension) {
    if (extension == nullptr) {
        return false;
    }
    std::string_view key = EntryKey(extension);
    return !key.empty() && ListHasKey(list, key);
}

bool ExtensionListWithin(const char* list, const char* const* texts, int count) {
    if (list == nullptr || texts == nullptr) {
        return false;
    }
    bool any = false;
    bool within = EachEntry(list, [&](std::string_view key) {
        any = true;
        for (int i = 0; i < count; ++i) {
            if (ListHasKey(texts[i], key)) {
                return true;
            }
        }
        return false;
    });
    return any && within;
}
