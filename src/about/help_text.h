// Text operations of the help lookup: topic names from component names, the help
// path list, and bounded copies. Narrow (ANSI) text throughout; no Win32 calls.
#pragma once

#include "platform/vt_platform.h"

// Bytes of every name, topic and path buffer, the NUL included.
constexpr int kHelpTextBytes = 260;
// Characters a component name may have.
constexpr int kMaxComponentNameChars = 260;

// Copies src into dst (cb bytes), cut to fit and always terminated. TRUE when all of it
// fitted; FALSE when it was cut, or nothing could be written (NULL dst or cb below 1).
BOOL CopyBounded(char* dst, int cb, const char* src);
// Appends src to the text in dst (cb bytes), cut to fit and always terminated. TRUE when
// all of it fitted.
BOOL AppendBounded(char* dst, int cb, const char* src);
// Characters of s up to the first NUL, at most limit; limit + 1 tells "longer".
int BoundedLength(const char* s, int limit);

// dst = src without any c. -1 when src or dst is NULL, else 0. dst may be src.
int RemoveChar(const char* src, char c, char* dst);
// dst = src with one blank in place of each MF token (" MF "); dst may be src.
// -1 on NULL, else 0.
int StripMfToken(const char* src, char* dst);
// dst = src without the characters \ / : * ? " < > | ( ) -. dst may be src.
// -1 on NULL, else 0.
int RemoveTopicChars(const char* src, char* dst);
// Every `from` in s becomes `to`; the result points at the terminating NUL, NULL for a
// NULL s.
char* ReplaceChar(char* s, char from, char to);
// *count = 1 + the separators in s, minus 1 when s ends with one, never below 0.
// -1 when s or count is NULL, else 0.
int CountListEntries(const char* s, char sep, int* count);
// Entry `index` of the list s into out (cb bytes): the text after `index` separators up
// to the next one or the end. -1 for NULL s or out or a negative index, -2 when s has
// fewer than `index` separators, -4 when the entry does not fit in out (out then holds
// nothing), else 0.
int GetListEntry(const char* s, int index, char sep, char* out, int cb);
// out (cbOut bytes) = the local topic of name, then "_UI" when ui is 1, then ".htm".
// -2 for a NULL name, -1 when it is longer than kMaxComponentNameChars, -4 when the
// result does not fit (out then holds nothing), else 0.
int MakeHelpPageName(const char* name, char* out, int ui, int cbOut);

// The local topic of a component name into out (cb bytes): in transform mode each MF
// token becomes one blank first; then blanks and the topic characters go. -1 on NULL,
// -4 when it does not fit, else 0.
int MakeLocalTopic(const char* name, BOOL transform, char* out, int cb);
// The web topic of a component name into out (cb bytes): in transform mode each MF token
// becomes one blank first; then the topic characters go; then blanks and '.' become '-',
// '[' becomes '(' and ']' becomes ')'. -1 on NULL, -4 when it does not fit, else 0.
int MakeWebTopic(const char* name, BOOL transform, char* out, int cb);

// dir (an entry of the help path list) + a backslash when it has none at its end + file,
// into out (cb bytes). FALSE, out empty, when it does not fit: a path from the registry
// is used whole or not at all.
BOOL JoinHelpPath(const char* dir, const char* file, char* out, int cb);
