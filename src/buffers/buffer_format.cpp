// printf-style text for CBaseBuffer: the length is counted first, by formatting into
// no buffer, then the text is formatted into exactly that much room.
#include <climits>
#include <cstdio>

#include "buffers/base_buffer.h"

namespace {

// msvcrt's _vsnprintf answers -1 for a NULL, 0-byte target instead of the length, so
// the Windows build uses mingw's C99 formatter, which counts as the host's does.
int PlatformFormat(char* dst, size_t room, const char* fmt, va_list args) {
#ifdef __MINGW32__
    return __mingw_vsnprintf(dst, room, fmt, args);
#else
    return std::vsnprintf(dst, room, fmt, args);
#endif
}

BufferFormatFn g_format = PlatformFormat;

int FormatInto(char* dst, size_t room, const char* fmt, va_list args) {
    return g_format(dst, room, fmt, args);
}

int CountFormatted(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int count = FormatInto(nullptr, 0, fmt, copy);
    va_end(copy);
    return count;
}

}  // namespace

BufferFormatFn SetBufferFormatHook(BufferFormatFn hook) {
    BufferFormatFn previous = g_format;
    g_format = hook ? hook : PlatformFormat;
    return previous;
}

HRESULT CBaseBuffer::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = FormatV(fmt, args);
    va_end(args);
    return hr;
}

HRESULT CBaseBuffer::FormatV(const char* fmt, va_list args) {
    if (!fmt)
        return E_POINTER;
    int count = CountFormatted(fmt, args);
    if (count < 0) {
        m_nSize = 0;
        return E_INVALIDARG;
    }
    HRESULT hr = ReserveTotal(count, 1);
    if (FAILED(hr))
        return hr;
    int written = FormatInto(reinterpret_cast<char*>(m_pData), m_nCapacity, fmt, args);
    if (written < 0) {
        m_nSize = 0;
        return E_INVALIDARG;
    }
    m_nSize = (written < m_nCapacity ? written : m_nCapacity - 1) + 1;
    return S_OK;
}

HRESULT CBaseBuffer::AppendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = AppendFormatV(fmt, args);
    va_end(args);
    return hr;
}

HRESULT CBaseBuffer::AppendFormatV(const char* fmt, va_list args) {
    if (!fmt)
        return E_POINTER;
    int base = SizeWithoutNul();
    int count = CountFormatted(fmt, args);
    if (count < 0)
        return E_INVALIDARG;
    if (count == INT_MAX)
        return E_INVALIDARG;
    int room = count + 1;
    HRESULT hr = ReserveTotal(base, room);
    if (FAILED(hr))
        return hr;
    int written = FormatInto(reinterpret_cast<char*>(m_pData + base), room, fmt, args);
    if (written < 0) {
        // The formatter may have written over the NUL that ended the text.
        if (base < m_nSize)
            m_pData[base] = 0;
        return E_INVALIDARG;
    }
    m_nSize = base + (written < room ? written : room - 1) + 1;
    return S_OK;
}
