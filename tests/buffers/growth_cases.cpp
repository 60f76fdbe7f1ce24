/*
 * Defines the table of growing operations that the CBuffer and CHeapBuffer tests both run. A test
 * fills a buffer with a row's initial bytes, makes its reallocate function fail and then calls the
 * row's function, which passes on the operation's result. Rows with output arguments answer
 * S_FALSE if a failed call changed them, so the tests need only compare one code. Each row must
 * need more room than its initial bytes take and must ask the allocator exactly once, because the
 * tests count the calls.
 */
#include "growth_cases.h"

#include "buffers/buffer.h"

namespace buffers_test {

using namespace std::string_literals;

namespace {

const char kMore[] = "0123456789";

}  // namespace

// Traced sizes against the 4 bytes available: Format of 12345 needs 6, AppendFormat of "xy" needs
// 3 + 2 + 1 = 6, and AppendWide of one three-byte character needs 3 + 3 + 1 = 7. Rows that test
// termination start from "abc" without a NUL, so the added NUL alone forces growth from 3 to 4.
const GrowthCase kGrowthCases[] = {
    {"Append", "abc\0"s, [](CBaseBuffer* b) { return b->Append(kMore, 3); }},
    {"AppendAndGet", "abc\0"s,
     [](CBaseBuffer* b) {
         const void* p = kMore;
         int n = 3;
         HRESULT hr = b->AppendAndGet(&p, &n);
         // The caller's pair is unchanged too.
         return (p == kMore && n == 3) ? hr : S_FALSE;
     }},
    {"AppendByte", "abc\0"s, [](CBaseBuffer* b) { return b->AppendByte('d'); }},
    {"Assign", "abc\0"s, [](CBaseBuffer* b) { return b->Assign(kMore, 10); }},
    {"Assign zeros", "abc\0"s, [](CBaseBuffer* b) { return b->Assign(nullptr, 10); }},
    {"ReserveAdditional", "abc\0"s, [](CBaseBuffer* b) { return b->ReserveAdditional(1); }},
    {"GetWritePointer", "abc\0"s,
     [](CBaseBuffer* b) {
         BYTE* p = nullptr;
         HRESULT hr = b->GetWritePointer(&p, 1);
         return p == nullptr ? hr : S_FALSE;
     }},
    {"AppendChar", "abc\0"s, [](CBaseBuffer* b) { return b->AppendChar('d'); }},
    {"AppendText", "abc\0"s,
     [](CBaseBuffer* b) {
         // Only the buffer under test has the failing function, so this one can still allocate.
         CBuffer other;
         other.Append("de\0", 3);
         return b->AppendText(&other);
     }},
    {"AppendText of raw bytes", "abc\0"s,
     [](CBaseBuffer* b) {
         // One byte more than it has free: the terminator it adds.
         CBuffer other;
         other.Append("d", 1);
         return b->AppendText(&other);
     }},
    {"EnsureTerminated", "abc"s, [](CBaseBuffer* b) { return b->EnsureTerminated(); }},
    {"Format", "abc\0"s, [](CBaseBuffer* b) { return b->Format("%d", 12345); }},
    {"AppendFormat", "abc\0"s, [](CBaseBuffer* b) { return b->AppendFormat("%s", "xy"); }},
    {"Reserve", "abc\0"s, [](CBaseBuffer* b) { return b->Reserve(5) ? S_FALSE : E_OUTOFMEMORY; }},
#ifdef _WIN32
    // U+20AC and U+4E2D are three UTF-8 bytes each.
    {"AppendWide", "abc\0"s, [](CBaseBuffer* b) { return b->AppendWide(L"\u20ac", -1, CP_UTF8); }},
    {"AssignWide", "abc\0"s,
     [](CBaseBuffer* b) { return b->AssignWide(L"\u4e2d\u4e2d", 2, CP_UTF8); }},
    {"ToBSTR terminating", "abc"s,
     [](CBaseBuffer* b) {
         BSTR s = nullptr;
         HRESULT hr = b->ToBSTR(&s, CP_UTF8);
         return s == nullptr ? hr : S_FALSE;
     }},
#endif
};

// The count is taken here because the header declares the array without a size, so sizeof cannot
// be applied to it there.
const size_t kGrowthCaseCount = sizeof(kGrowthCases) / sizeof(kGrowthCases[0]);

}  // namespace buffers_test
