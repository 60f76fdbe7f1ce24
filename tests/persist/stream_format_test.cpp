// The binary stream form: the bytes written, the older text form, and reads cut short
// or larger than the destination.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "atl/com_ptr.h"
#include "persist/stream_persistence.h"

namespace {

// The tests run CNXStreamPersistence over an in-memory IStream. MemoryStream loads the starting
// bytes and rewinds, Backend attaches the stream to a back end it owns, and StreamBytes takes the
// whole content out for comparison. The seek position is shared by the test and the back end, so a
// test that reads back its own writes has to seek to the start first. Keys are not stored, so
// values must be read in the order and with the kinds they were written. Refused reads are checked
// against a destination filled beforehand.
typedef std::vector<BYTE> Bytes;

VtComPtr<IStream> MemoryStream(const Bytes& content = Bytes()) {
    VtComPtr<IStream> s;
    // TRUE gives the memory block to the stream, which frees it at its last release; the returned
    // pointer is all a caller has to hold.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.Out()), S_OK);
    if (!content.empty()) {
        ULONG written = 0;
        s->Write(content.data(), static_cast<ULONG>(content.size()), &written);
    }
    LARGE_INTEGER zero = {};
    // Write leaves the position behind the content, so without this seek the first read would meet
    // the end of the stream.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

// The size is the position reported by a seek to the end. The read then needs the seek back to the
// start, and leaves the position at the end again.
Bytes StreamBytes(IStream* s) {
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER end = {};
    s->Seek(zero, STREAM_SEEK_END, &end);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    Bytes b(static_cast<size_t>(end.QuadPart));
    ULONG got = 0;
    if (!b.empty())
        s->Read(b.data(), static_cast<ULONG>(b.size()), &got);
    return b;
}

// A back end on s with one reference of the test's, as an archive holds it.
class Backend {
public:
    explicit Backend(IStream* s) : m_p(new CNXStreamPersistence) {
        // A new back end starts with a count of 0, so this reference is the one that the
        // destructor's Release takes back to 0, deleting the object.
        m_p->AddRef();
        m_p->Attach(s);
    }
    ~Backend() { m_p->Release(); }
    CNXStreamPersistence* operator->() { return m_p; }

private:
    CNXStreamPersistence* m_p;
};

// A text is the marker FF FF FF FF, a little-endian count of UTF-16 units and the units without a
// terminator: "abc" takes 4 + 4 + 6 = 14 bytes. Typed and binary values are their bare bytes, with
// no length in front.
TEST(StreamFormat, BytesWritten) {
    struct Case {
        const char* name;
        const void* data;
        // Texts pass 0 here and are still written whole, since their length comes from the
        // terminator.
        int size;
        int kind;
        Bytes expected;
    };
    const LONG five = 5;
    const double half = 0.5;  // IEEE 754: 3FE0000000000000
    const BYTE block[3] = {0xDE, 0xAD, 0x01};
    const Case kCases[] = {
        {"text abc",
         "abc",
         0,
         kValueText,
         {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}},
        {"empty text", "", 0, kValueText, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"NULL text is the empty text",
         nullptr,
         0,
         kValueText,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"typed VT_I4 5", &five, 4, kValueTyped, {5, 0, 0, 0}},
        {"typed double", &half, 8, kValueTyped, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
        {"binary block", block, 3, kValueBinary, {0xDE, 0xAD, 0x01}},
        {"unknown kind as raw bytes", block, 2, 7, {0xDE, 0xAD}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Neither the key nor the VARTYPE changes a byte.
        for (VARTYPE vt : {VT_EMPTY, VT_I4, VT_BSTR}) {
            // A new stream for each VARTYPE, so that the comparison sees the bytes of one value
            // alone.
            VtComPtr<IStream> s = MemoryStream();
            {
                Backend b(s.Get());
                ASSERT_EQ(b->Write(c.data, c.size, vt == VT_I4 ? "Key" : nullptr, c.kind, vt),
                          S_OK);
            }
            EXPECT_EQ(StreamBytes(s.Get()), c.expected);
        }
    }
}

TEST(StreamFormat, TextsRoundTrip) {
    // A text outside ASCII in the thread code page, made by the platform itself.
    char accented[16] = {};
    WideCharToMultiByte(CP_THREAD_ACP, 0, L"caf\u00E9", -1, accented, sizeof(accented), nullptr,
                        nullptr);
    for (const char* text : {"", "abc", static_cast<const char*>(accented)}) {
        SCOPED_TRACE(text);
        VtComPtr<IStream> s = MemoryStream();
        Backend b(s.Get());
        ASSERT_EQ(b->Write(text, 0, "k", kValueText, VT_EMPTY), S_OK);
        LARGE_INTEGER zero = {};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        char back[16];
        // With the x fill, a terminator that Read failed to write shows as extra characters, even
        // for the empty text.
        std::memset(back, 'x', sizeof(back));
        ASSERT_EQ(b->Read(back, sizeof(back), "k", kValueText, VT_EMPTY), S_OK);
        EXPECT_STREQ(back, text);
    }
    // U+00E9 is one UTF-16 unit: E9 00.
    VtComPtr<IStream> s = MemoryStream();
    Backend b(s.Get());
    ASSERT_EQ(b->Write(accented, 0, "k", kValueText, VT_EMPTY), S_OK);
    const Bytes bytes = StreamBytes(s.Get());
    // Marker 4, count 4 and four units of 2 bytes make 16; the fourth unit starts at 8 + 3 * 2 =
    // 14.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[14], 0xE9);
    EXPECT_EQ(bytes[15], 0x00);
}

// Mixes all three kinds in one stream. The values lie end to end, 4 + 18 + 8 + 5 bytes, so a read
// that took one byte too many or too few would spoil every value after it.
TEST(StreamFormat, ReadsBackWhatWasWritten) {
    VtComPtr<IStream> s = MemoryStream();
    Backend b(s.Get());
    const LONG n = 42;
    const double d = -1.25;
    const BYTE block[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(b->Write(&n, 4, "n", kValueTyped, VT_I4), S_OK);
    ASSERT_EQ(b->Write("hello", 0, "t", kValueText, VT_EMPTY), S_OK);
    ASSERT_EQ(b->Write(&d, 8, "d", kValueTyped, VT_R8), S_OK);
    ASSERT_EQ(b->Write(block, 5, "b", kValueBinary, VT_EMPTY), S_OK);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    LONG n2 = 0;
    char t2[8] = {};
    double d2 = 0;
    BYTE block2[5] = {};
    EXPECT_EQ(b->Read(&n2, 4, "n", kValueTyped, VT_I4), S_OK);
    EXPECT_EQ(b->Read(t2, sizeof(t2), "t", kValueText, VT_EMPTY), S_OK);
    EXPECT_EQ(b->Read(&d2, 8, "d", kValueTyped, VT_R8), S_OK);
    EXPECT_EQ(b->Read(block2, 5, "b", kValueBinary, VT_EMPTY), S_OK);
    EXPECT_EQ(n2, 42);
    EXPECT_STREQ(t2, "hello");
    EXPECT_EQ(d2, -1.25);
    EXPECT_EQ(std::memcmp(block2, block, 5), 0);
}

TEST(StreamFormat, OlderTextForm) {
    // The first four bytes are not the marker, so they are themselves the count, 3, and one byte
    // per character follows.
    VtComPtr<IStream> s = MemoryStream({3, 0, 0, 0, 'a', 'b', 'c'});
    Backend b(s.Get());
    char text[8];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(b->Read(text, sizeof(text), "k", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "abc");
}

// Bad stored texts: an error, and the destination as it was.
TEST(StreamFormat, BadTextsAreRefused) {
    const HRESULT kEnd = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    const HRESULT kTooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    struct Case {
        const char* name;
        Bytes stream;
        // The room passed to Read, terminator included; the real array keeps 8 bytes in each case.
        int size;
        HRESULT expected;
    };
    // The order of the checks decides the error. A count of 0x40000000 units would need 0x80000000
    // bytes, more than a signed 32-bit size holds, and gives E_FAIL. A count of 0x20000000 passes
    // that check and is refused for lack of room before the absent text is missed. An older count
    // of 4 in a room of 4 leaves no place for the terminator.
    const Case kCases[] = {
        {"count of 0x40000000", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x40}, 8, E_FAIL},
        {"count of 0x7FFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 8, E_FAIL},
        {"older count of -2",
         {0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b'},
         8,
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"older count as large as the room", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}, 4, kTooLong},
        {"text longer than the room",
         {0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0},
         4,
         kTooLong},
        {"count larger than the room, text missing",
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x20},
         8,
         kTooLong},
        {"count larger than the bytes left", {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 0}, 8, kEnd},
        {"cut inside the marker", {0xFF, 0xFF}, 8, kEnd},
        {"cut before the count", {0xFF, 0xFF, 0xFF, 0xFF}, 8, kEnd},
        {"cut inside the count", {0xFF, 0xFF, 0xFF, 0xFF, 3, 0}, 8, kEnd},
        {"cut inside a unit", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'a'}, 8, kEnd},
        {"older text cut short", {3, 0, 0, 0, 'a', 'b'}, 8, kEnd},
        {"empty stream", {}, 8, kEnd},
        {"no room for the terminator", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0, kTooLong},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VtComPtr<IStream> s = MemoryStream(c.stream);
        Backend b(s.Get());
        char text[8];
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(b->Read(text, c.size, "k", kValueText, VT_EMPTY), c.expected);
        // Compares all eight bytes by length, so a stray NUL or a partial copy anywhere in the
        // array shows.
        EXPECT_EQ(std::string(text, sizeof(text)), std::string(8, 'x'));
    }
}

// A typed or binary value cut short fails and leaves the destination as it was (the
// end of a memory stream answers S_OK with fewer bytes).
TEST(StreamFormat, ShortValuesAreRefused) {
    for (size_t have : {0, 1, 3}) {
        SCOPED_TRACE(have);
        VtComPtr<IStream> s = MemoryStream(Bytes(have, 0x11));
        Backend b(s.Get());
        // No byte equals the 0x11 of the stream: a single byte copied in would already give
        // 0x55667711.
        LONG value = 0x55667788;
        EXPECT_EQ(b->Read(&value, 4, "k", kValueTyped, VT_I4),
                  HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
        EXPECT_EQ(value, 0x55667788);
    }
    VtComPtr<IStream> s = MemoryStream(Bytes(40, 0x22));
    Backend b(s.Get());
    BYTE block[50];
    std::memset(block, 0x33, sizeof(block));
    EXPECT_EQ(b->Read(block, 50, "k", kValueBinary, VT_EMPTY),
              HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    EXPECT_EQ(block[0], 0x33);
    // A negative size is reported as a bad argument and not as the end of the stream.
    EXPECT_EQ(b->Read(block, -1, "k", kValueBinary, VT_EMPTY), E_INVALIDARG);
}

TEST(StreamFormat, ReleaseDestroysTheBackendAndReleasesTheStream) {
    VtComPtr<IStream> s = MemoryStream();
    // The pair of AddRef and Release leaves the count unchanged; Release's return value is the way
    // to read it.
    s->AddRef();
    const ULONG before = s->Release();
    CNXStreamPersistence* b = new CNXStreamPersistence;
    EXPECT_EQ(b->AddRef(), 1);
    b->Attach(s.Get());
    s->AddRef();
    // Attach has taken exactly one reference of its own on the stream.
    EXPECT_EQ(s->Release(), before + 1);
    // The count reaches 0 and the back end deletes itself, so b must not be used from here on.
    EXPECT_EQ(b->Release(), 0);
    s->AddRef();
    EXPECT_EQ(s->Release(), before);
}

}  // namespace
