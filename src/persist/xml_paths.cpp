/*
 * Cuts the folder part off a path and creates a folder path one level at a time. The two functions
 * don't call each other but fit together: a folder text from the first ends in its separator,
 * which the second accepts as it stands. Both work on heap copies and leave the caller's string
 * unchanged.
 */
#include "persist/xml_paths.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

HRESULT GetPathDirectory(const char* path, BOOL keepDrive, VtNarrowText* directory) {
    if (!path)
        return directory->Assign("");
    const char* last = nullptr;
    for (const char* p = path; *p; p = CharNextA(p)) {
        if (IsSeparator(*p))
            last = p;
    }
    if (!last)
        return directory->Assign("");
    // The + 1 keeps the separator: for "c:\a\b.xml" the last one is at index 4, so n is 5 and the
    // copy is "c:\a\", or "\a\" without the drive.
    const size_t n = static_cast<size_t>(last - path) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy.get(), path, n);
    copy[n] = 0;
    const char* result = copy.get();
    if (!keepDrive) {
        const char* colon = std::strchr(result, ':');
        if (colon)
            result = colon + 1;
    }
    return directory->Assign(result);
}

BOOL CreateDirectoryPath(const char* path) {
    if (!path || !*path)
        return FALSE;
    const size_t length = std::strlen(path);
    // Room for the path, a closing backslash and the terminator.
    std::unique_ptr<char[]> work(new (std::nothrow) char[length + 2]);
    std::unique_ptr<char[]> prefix(new (std::nothrow) char[length + 2]);
    if (!work || !prefix)
        return FALSE;
    std::memcpy(work.get(), path, length + 1);
    char* lastChar = work.get();
    for (char* p = work.get(); *p; p = CharNextA(p)) {
        if (*p == '/')
            *p = '\\';
        lastChar = p;
    }
    // lastChar comes from the CharNextA walk because the final byte may be a trail byte equal to a
    // backslash. The added backslash lets the loop below treat the last level like the others.
    if (*lastChar != '\\') {
        work[length] = '\\';
        work[length + 1] = 0;
    }

    BOOL answer = TRUE;
    size_t prefixLength = 0;
    prefix[0] = 0;
    const char* rest = work.get();
    for (;;) {
        const char* separator = nullptr;
        for (const char* p = rest; *p; p = CharNextA(p)) {
            if (*p == '\\') {
                separator = p;
                break;
            }
        }
        if (!separator)
            return answer;
        const size_t part = static_cast<size_t>(separator - rest);
        std::memcpy(prefix.get() + prefixLength, rest, part);
        prefixLength += part;
        prefix[prefixLength] = 0;
        rest = separator + 1;
        // "c:/a/b" gives the prefixes "c:", "c:\a" and "c:\a\b"; the first ends in a colon and is
        // skipped. An empty prefix, from a leading backslash, is skipped too.
        if (prefixLength > 0 && prefix[prefixLength - 1] != ':')
            answer = CreateDirectoryA(prefix.get(), nullptr);
        prefix[prefixLength++] = '\\';
        prefix[prefixLength] = 0;
    }
}
