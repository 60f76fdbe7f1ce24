/*
 * Builds topic names and paths in fixed buffers, using a few in-place filters and two bounded copy
 * functions. MakeTopic is the shared path: it copies the name to a work buffer, strips MF tokens
 * if asked, applies the caller's rules and copies the result out. The rules only drop or swap
 * characters, so the work text never grows.
 */
#include "about/help_text.h"

#include <cstring>

namespace {

// The characters a local topic leaves out, besides blanks: those a file name cannot
// hold, the parentheses and the hyphen.
constexpr char kTopicChars[] = "\\/:*?\"<>|()-";
constexpr char kMfToken[] = " MF ";
constexpr int kMfTokenChars = 4;

bool IsTopicChar(char c) {
    // strchr also finds the terminating NUL of the set, so c == 0 has to be excluded first.
    return c != 0 && std::strchr(kTopicChars, c) != nullptr;
}

// dst = src without the characters `drop` picks; dst may be src.
template <class Drop>
void CopyWithout(const char* src, char* dst, Drop drop) {
    char* out = dst;
    for (const char* in = src; *in; in++)
        if (!drop(*in))
            *out++ = *in;
    *out = 0;
}

// A topic of name into out: a work copy, MF tokens replaced in transform mode, then
// `rules` applied to it in place.
template <class Rules>
int MakeTopic(const char* name, BOOL transform, char* out, int cb, Rules rules) {
    if (!name || !out || cb < 1)
        return -1;
    out[0] = 0;
    // Holds 260 characters and the NUL, so the longest permitted name fits here even when its
    // topic is too long for out.
    char work[kMaxComponentNameChars + 1];
    if (!CopyBounded(work, sizeof(work), name))
        return -4;
    // Has to run before the rules, because the token is recognized by its blanks: "Vorn MF Scaler"
    // becomes "Vorn Scaler" and then "VornScaler" as a local topic.
    if (transform)
        StripMfToken(work, work);
    rules(work);
    if (!CopyBounded(out, cb, work)) {
        out[0] = 0;
        return -4;
    }
    return 0;
}

}  // namespace

BOOL CopyBounded(char* dst, int cb, const char* src) {
    if (!dst || cb < 1)
        return FALSE;
    // Emptying dst first turns the append into a copy, and a NULL src leaves the empty text and
    // counts as fitting.
    dst[0] = 0;
    return src ? AppendBounded(dst, cb, src) : TRUE;
}

// Measures the free room, then copies what fits. With cb = 8 and "abc" in dst, room is 4;
// appending "defgh" measures 5, copies 4 and leaves "abcdefg" with FALSE. src must not overlap
// dst, because memcpy does the copying.
BOOL AppendBounded(char* dst, int cb, const char* src) {
    if (!dst || cb < 1)
        return FALSE;
    int used = BoundedLength(dst, cb - 1);
    if (used > cb - 1) {
        // Not terminated inside its own buffer: end it at the last byte.
        dst[cb - 1] = 0;
        used = cb - 1;
    }
    if (!src)
        return TRUE;
    int room = cb - 1 - used;
    int length = BoundedLength(src, room);
    BOOL fits = length <= room;
    if (!fits)
        length = room;
    std::memcpy(dst + used, src, static_cast<size_t>(length));
    dst[used + length] = 0;
    return fits;
}

// Reads at most limit + 1 characters, so it can be used on text that may lack a terminator within
// that range.
int BoundedLength(const char* s, int limit) {
    int n = 0;
    while (n <= limit && s[n])
        n++;
    return n;
}

int RemoveChar(const char* src, char c, char* dst) {
    if (!src || !dst)
        return -1;
    CopyWithout(src, dst, [c](char x) { return x == c; });
    return 0;
}

int StripMfToken(const char* src, char* dst) {
    if (!src || !dst)
        return -1;
    // Writing never runs ahead of reading, so dst may be src.
    const char* in = src;
    char* out = dst;
    while (*in) {
        // strncmp stops at a NUL, so a token cut off by the end of the text is not matched and
        // nothing past the end is read.
        if (std::strncmp(in, kMfToken, kMfTokenChars) == 0) {
            *out++ = ' ';
            in += kMfTokenChars;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
    return 0;
}

int RemoveTopicChars(const char* src, char* dst) {
    if (!src || !dst)
        return -1;
    CopyWithout(src, dst, IsTopicChar);
    return 0;
}

char* ReplaceChar(char* s, char from, char to) {
    if (!s)
        return nullptr;
    for (; *s; s++)
        if (*s == from)
            *s = to;
    return s;
}

int CountListEntries(const char* s, char sep, int* count) {
    if (!s || !count)
        return -1;
    int n = 1;
    const char* last = s;
    for (const char* p = s; *p; p++) {
        if (*p == sep)
            n++;
        last = p;
    }
    // A separator at the very end opens no further entry: "a;b;" counts 3 and is reduced to 2,
    // while "a;;b" keeps its empty middle entry and gives 3.
    if (*s && *last == sep)
        n--;
    *count = n < 0 ? 0 : n;
    return 0;
}

int GetListEntry(const char* s, int index, char sep, char* out, int cb) {
    if (!s || !out || index < 0 || cb < 1)
        return -1;
    const char* start = s;
    for (int i = 0; i < index; i++) {
        const char* next = std::strchr(start, sep);
        // With sep == 0, strchr would find the terminator itself and the next start would lie
        // beyond the text.
        if (!next || sep == 0)
            return -2;
        start = next + 1;
    }
    const char* end = sep ? std::strchr(start, sep) : nullptr;
    size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    out[0] = 0;
    if (length >= static_cast<size_t>(cb))
        return -4;
    std::memcpy(out, start, length);
    out[length] = 0;
    return 0;
}

int MakeLocalTopic(const char* name, BOOL transform, char* out, int cb) {
    return MakeTopic(name, transform, out, cb, [](char* work) {
        CopyWithout(work, work, [](char c) { return c == ' ' || IsTopicChar(c); });
    });
}

int MakeWebTopic(const char* name, BOOL transform, char* out, int cb) {
    return MakeTopic(name, transform, out, cb, [](char* work) {
        // The order matters: hyphens and parentheses of the name go first, so those put in by the
        // replacements below survive. "A-B [x.1]" becomes "AB-(x-1)".
        RemoveTopicChars(work, work);
        ReplaceChar(work, ' ', '-');
        ReplaceChar(work, '.', '-');
        ReplaceChar(work, '[', '(');
        ReplaceChar(work, ']', ')');
    });
}

int MakeHelpPageName(const char* name, char* out, int ui, int cbOut) {
    if (!name)
        return -2;
    if (BoundedLength(name, kMaxComponentNameChars) > kMaxComponentNameChars)
        return -1;
    if (!out || cbOut < 1)
        return -4;
    // Works without transform mode, so an MF token stays in the page name. Whichever step fails,
    // out is emptied so that no partial name is left.
    if (MakeLocalTopic(name, FALSE, out, cbOut) != 0 ||
        (ui == 1 && !AppendBounded(out, cbOut, "_UI")) || !AppendBounded(out, cbOut, ".htm")) {
        out[0] = 0;
        return -4;
    }
    return 0;
}

BOOL JoinHelpPath(const char* dir, const char* file, char* out, int cb) {
    if (!out || cb < 1)
        return FALSE;
    out[0] = 0;
    if (!dir || !file)
        return FALSE;
    size_t length = std::strlen(dir);
    // The length is tested first because an empty dir has no last character to look at.
    bool needsSlash = length == 0 || dir[length - 1] != '\\';
    if (!CopyBounded(out, cb, dir) || (needsSlash && !AppendBounded(out, cb, "\\")) ||
        !AppendBounded(out, cb, file)) {
        out[0] = 0;
        return FALSE;
    }
    return TRUE;
}
