// ReadStreamValue, the reader of the binary settings form, on any bytes. The input's
// first byte gives the number of values (up to 15), then two bytes per value its kind
// (0-3) and its destination size (0-63); the rest is the stream. Every destination is a
// block exactly as large as its size, so the address checker sees any access past it;
// a failed read must leave its destination as it was, a text read must end in a NUL
// within the room, and no read may take more bytes than the stream holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "persist/stream_format_reader.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

class Source : public IStreamFormatSource {
public:
    Source(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    virtual ~Source() = default;
    HRESULT ReadBytes(void* dst, ULONG n, ULONG* got) override {
        const size_t left = m_n - m_at;
        const size_t count = n < left ? n : left;
        if (count > 0)
            std::memcpy(dst, m_p + m_at, count);
        m_at += count;
        *got = static_cast<ULONG>(count);
        return S_OK;
    }
    size_t Position() const { return m_at; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at = 0;
};

// ASCII units as themselves, every other unit as '?': one byte each.
int UnitsToAscii(const WCHAR* units, int count, char* dst, int room) {
    if (!dst)
        return count;
    if (room < count)
        return -1;
    for (int i = 0; i < count; ++i)
        dst[i] = units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t values = data[0] & 0x0F;
    if (size < 1 + 2 * values)
        return 0;
    const uint8_t* schema = data + 1;
    const size_t headerBytes = 1 + 2 * values;
    // A copy of exactly the stream's bytes.
    const size_t streamBytes = size - headerBytes;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[streamBytes == 0 ? 1 : streamBytes]);
    if (streamBytes > 0)
        std::memcpy(stream.get(), data + headerBytes, streamBytes);
    Source source(stream.get(), streamBytes);

    for (size_t v = 0; v < values; ++v) {
        const int kind = schema[2 * v] & 3;
        const int room = schema[2 * v + 1] & 63;
        std::unique_ptr<uint8_t[]> dst(new uint8_t[room == 0 ? 1 : room]);
        std::memset(dst.get(), 0xA5, room == 0 ? 1 : room);
        const size_t before = source.Position();
        const HRESULT hr =
            ReadStreamValue(&source, room == 0 ? nullptr : dst.get(), room, kind, UnitsToAscii);
        Check(source.Position() <= streamBytes);
        if (FAILED(hr)) {
            for (int i = 0; i < room; ++i)
                Check(dst[i] == 0xA5);
            break;
        }
        Check(hr == S_OK);
        if (kind == kValueText) {
            Check(std::memchr(dst.get(), 0, room) != nullptr);
        } else {
            Check(source.Position() - before == static_cast<size_t>(room));
        }
    }
    return 0;
}
