// Counts that cannot be honoured: negative counts, and counts that would take the size
// past INT_MAX. Each answers E_INVALIDARG before it touches the block.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "buffer_test_support.h"
#include "buffers/buffer.h"

using namespace std::string_literals;
using buffers_test::FakeSize;
using buffers_test::Fill;
using buffers_test::Snapshot;
using buffers_test::Unchanged;

namespace {

// Ten characters and a NUL, far fewer than some counts passed with it. Those cases rely on the
// count being refused before any byte is read.
const char kBytes[] = "0123456789";

}  // namespace

TEST(BufferCounts, NegativeCountsAreRefused) {
    struct Case {
        const char* name;
        HRESULT (*run)(CBuffer* b);
    };
    // A row that also checks its output arguments returns S_FALSE if they changed. That never
    // equals E_INVALIDARG, so the single comparison in the loop covers both the answer and the
    // side effects.
    const Case kCases[] = {
        {"Append", [](CBuffer* b) { return b->Append(kBytes, -1); }},
        {"Append INT_MIN", [](CBuffer* b) { return b->Append(kBytes, INT_MIN); }},
        {"AppendAndGet",
         [](CBuffer* b) {
             const void* p = kBytes;
             int n = -3;
             HRESULT hr = b->AppendAndGet(&p, &n);
             return (p == kBytes && n == -3) ? hr : S_FALSE;
         }},
        {"Assign", [](CBuffer* b) { return b->Assign(kBytes, -1); }},
        {"Assign zeros", [](CBuffer* b) { return b->Assign(nullptr, -4); }},
        {"ReserveAdditional", [](CBuffer* b) { return b->ReserveAdditional(-1); }},
        {"GetWritePointer",
         [](CBuffer* b) {
             BYTE* p = nullptr;
             HRESULT hr = b->GetWritePointer(&p, -1);
             return p == nullptr ? hr : S_FALSE;
         }},
        {"SetAttached",
         [](CBuffer* b) {
             HRESULT hr = b->SetAttached(kBytes, -2);
             // The snapshot does not record the attached pointer, so this row has to check it
             // itself.
             return b->m_pAttached == nullptr ? hr : S_FALSE;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        Fill(&b, "abc\0"s);
        Snapshot before(b);
        EXPECT_EQ(c.run(&b), E_INVALIDARG);
        EXPECT_TRUE(Unchanged(before, b));
    }
}

// A buffer that claims `size` bytes, its last byte `last`, runs an operation. Those
// whose total passes INT_MAX answer E_INVALIDARG without asking the allocator; those
// whose total just fits reach the allocator, which refuses (E_OUTOFMEMORY).
TEST(BufferCounts, TotalsPastIntMaxAreRefused) {
    // The expected code also fixes the number of allocator calls: one for E_OUTOFMEMORY, none for
    // E_INVALIDARG. A new row therefore needs a total on the intended side of INT_MAX.
    struct Case {
        const char* name;
        int size;
        BYTE last;
        HRESULT (*run)(CBaseBuffer* b);
        HRESULT expected;
    };
    // The pairs sit on both sides of the limit: INT_MAX - 1 plus 2 bytes is one too many, plus 1
    // is exactly INT_MAX. Text operations count their NUL as well: formatting "yz" adds 3 bytes
    // and passes the limit from INT_MAX - 1, while "y" adds 2 and just fits from INT_MAX - 2. A
    // last byte of 0 is a terminator that gets overwritten, which gives one byte back.
    const Case kCases[] = {
        {"Append past", INT_MAX - 1, 'x', [](CBaseBuffer* b) { return b->Append(kBytes, 2); },
         E_INVALIDARG},
        {"Append to exactly INT_MAX", INT_MAX - 1, 'x',
         [](CBaseBuffer* b) { return b->Append(kBytes, 1); }, E_OUTOFMEMORY},
        {"Append of INT_MAX", 1, 'x', [](CBaseBuffer* b) { return b->Append(kBytes, INT_MAX); },
         E_INVALIDARG},
        {"AppendAndGet past", INT_MAX - 2, 'x',
         [](CBaseBuffer* b) {
             const void* p = kBytes;
             // INT_MAX - 2 plus 3 is one past the limit, although each number is valid alone. The
             // sum must be checked without overflowing an int.
             int n = 3;
             return b->AppendAndGet(&p, &n);
         },
         E_INVALIDARG},
        {"AppendByte past", INT_MAX, 'x', [](CBaseBuffer* b) { return b->AppendByte('y'); },
         E_INVALIDARG},
        {"AppendByte to exactly INT_MAX", INT_MAX - 1, 'x',
         [](CBaseBuffer* b) { return b->AppendByte('y'); }, E_OUTOFMEMORY},
        {"ReserveAdditional past", INT_MAX - 4, 'x',
         [](CBaseBuffer* b) { return b->ReserveAdditional(5); }, E_INVALIDARG},
        {"GetWritePointer past", INT_MAX - 4, 'x',
         [](CBaseBuffer* b) {
             BYTE* p = nullptr;
             return b->GetWritePointer(&p, 5);
         },
         E_INVALIDARG},
        {"AppendChar past", INT_MAX - 1, 'x', [](CBaseBuffer* b) { return b->AppendChar('y'); },
         E_INVALIDARG},
        // The dropped NUL makes room for one of the two bytes.
        {"AppendChar after a NUL to exactly INT_MAX", INT_MAX - 1, 0,
         [](CBaseBuffer* b) { return b->AppendChar('y'); }, E_OUTOFMEMORY},
        {"AppendText past", INT_MAX - 2, 'x',
         [](CBaseBuffer* b) {
             // This second buffer is an ordinary one with its own reallocate function, so filling
             // it works and adds nothing to the fake's call count.
             CBuffer other;
             // The target ends in 'x', so no NUL is dropped and all three bytes count: INT_MAX - 2
             // + 3 is one too many.
             other.Append("yz\0", 3);
             return b->AppendText(&other);
         },
         E_INVALIDARG},
        {"AppendText of raw bytes, terminator past", INT_MAX - 2, 'x',
         [](CBaseBuffer* b) {
             CBuffer other;
             // The two bytes alone would reach exactly INT_MAX; the terminator that AppendText
             // adds takes the total past it. A check on the other buffer's size alone would miss
             // this.
             other.Append("yz", 2);
             return b->AppendText(&other);
         },
         E_INVALIDARG},
        {"EnsureTerminated past", INT_MAX, 'x',
         [](CBaseBuffer* b) { return b->EnsureTerminated(); }, E_INVALIDARG},
        {"AppendFormat past", INT_MAX - 1, 'x',
         [](CBaseBuffer* b) { return b->AppendFormat("%s", "yz"); }, E_INVALIDARG},
        {"AppendFormat to exactly INT_MAX", INT_MAX - 2, 'x',
         [](CBaseBuffer* b) { return b->AppendFormat("%s", "y"); }, E_OUTOFMEMORY},
#ifdef _WIN32
        {"AppendWide past", INT_MAX - 1, 'x',
         [](CBaseBuffer* b) { return b->AppendWide(L"yz", 2, CP_UTF8); }, E_INVALIDARG},
        // U+20AC is three UTF-8 bytes: "\u20ac\u20ac" and its NUL need 7, not the 6 that
        // two bytes per UTF-16 unit would give.
        {"AppendWide counts the converted bytes", INT_MAX - 5, 0,
         [](CBaseBuffer* b) { return b->AppendWide(L"\u20ac\u20ac", -1, CP_UTF8); }, E_INVALIDARG},
        {"AppendWide to exactly INT_MAX", INT_MAX - 1, 0,
         [](CBaseBuffer* b) { return b->AppendWide(L"y", 1, CP_UTF8); }, E_OUTOFMEMORY},
#endif
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        // Declared after the buffer so that it is destroyed first: the real pointer, sizes and
        // reallocate function must be back before the buffer's destructor runs.
        FakeSize fake(&b, c.size, c.last);
        EXPECT_EQ(c.run(&b), c.expected);
        EXPECT_EQ(fake.reallocCalls(), c.expected == E_OUTOFMEMORY ? 1 : 0);
        // Refusals and failed allocations alike must leave the claimed size, capacity and pointer
        // alone, including where a text operation was about to drop a NUL.
        EXPECT_TRUE(fake.Intact());
    }
}
