// CBaseBuffer: the growable byte buffer behind CBuffer and CHeapBuffer. It holds a
// block, the bytes in use and the bytes allocated, and grows through the allocator
// functions that the concrete class installs. Growth is exact: the capacity becomes
// the total asked for, never more.
//
// The same buffer carries text: a text keeps one terminating NUL, counted in m_nSize.
// Every operation that fails leaves the block, its bytes, the size and the capacity as
// they were.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/vt_platform.h"

#ifdef __MINGW32__
#define VT_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define VT_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// The formatter behind Format and AppendFormat (vsnprintf semantics: a null target
// with no room counts, a negative answer is a formatting error). nullptr restores the
// platform's: mingw's C99 formatter on Windows, the C library's elsewhere. Answers the
// previous one. Tests inject formatting errors with it, which mingw's formatter never
// reports for text it cannot convert.
using BufferFormatFn = int (*)(char* dst, size_t room, const char* fmt, va_list args);
BufferFormatFn SetBufferFormatHook(BufferFormatFn hook);

class CBaseBuffer {
public:
    typedef void (*FreeFunction)(void* block);
    // Resizes a block, or allocates one when given NULL; NULL on failure, the old
    // block then untouched.
    typedef void* (*ReallocFunction)(void* block, int size);

    CBaseBuffer(FreeFunction pfnFree, ReallocFunction pfnRealloc);
    virtual ~CBaseBuffer();

    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;

    // Releases the block; size and capacity become 0.
    virtual void Free();
    // TRUE when the capacity is at least n (n <= 0 always), else grows the block to
    // exactly n bytes; FALSE with nothing changed when that fails.
    virtual BOOL Reserve(int n);

    // Byte operations. A negative count, or one that takes the size past INT_MAX,
    // answers E_INVALIDARG with nothing changed.
    HRESULT Append(const void* p, int n);
    // Appends *pn bytes from *pp, then gives back the whole content in *pp and *pn.
    HRESULT AppendAndGet(const void** pp, int* pn);
    HRESULT AppendByte(BYTE b);
    // Replaces the content by n bytes from p, or by n zero bytes when p is NULL.
    HRESULT Assign(const void* p, int n);
    HRESULT ReserveAdditional(int n);
    // Room for n more bytes; *pp (when pp is not NULL) points behind the content.
    HRESULT GetWritePointer(BYTE** pp, int n);
    void Empty() { m_nSize = 0; }
    // Exchanges block, size and capacity; both buffers must share one allocator.
    HRESULT Swap(CBaseBuffer* other);

    // Text operations: drop one trailing NUL, append, re-terminate.
    HRESULT AppendChar(char c);
    HRESULT AppendText(const CBaseBuffer* other);
    HRESULT EnsureTerminated();
    void DropTrailingNul();
    int DropTrailingNuls();
    // printf-style text; a formatting error answers E_INVALIDARG. Format then leaves
    // the buffer empty, AppendFormat leaves it as it was.
    HRESULT Format(const char* fmt, ...) VT_PRINTF_FORMAT(2, 3);
    HRESULT FormatV(const char* fmt, va_list args) VT_PRINTF_FORMAT(2, 0);
    HRESULT AppendFormat(const char* fmt, ...) VT_PRINTF_FORMAT(2, 3);
    HRESULT AppendFormatV(const char* fmt, va_list args) VT_PRINTF_FORMAT(2, 0);

#ifdef _WIN32
    // Code-page operations. cch < 0 means the whole NUL-terminated text, NUL included.
    // A non-empty text that does not convert answers the converter's error.
    HRESULT AppendWide(const WCHAR* s, int cch, UINT codePage);
    HRESULT AssignWide(const WCHAR* s, int cch, UINT codePage);
    // The whole content (its NUL included) into dst, cch units of room.
    HRESULT ToWide(WCHAR* dst, int cch, UINT codePage) const;
    // A new BSTR owned by the caller; the buffer is terminated first.
    HRESULT ToBSTR(BSTR* out, UINT codePage);
#endif

    BYTE* m_pData;
    int m_nSize;
    int m_nCapacity;
    FreeFunction m_pfnFree;
    ReallocFunction m_pfnRealloc;

protected:
    // The size with one trailing NUL dropped, without changing the buffer.
    int SizeWithoutNul() const;
    // Reserve for a total of base + extra bytes: E_INVALIDARG when the total passes
    // INT_MAX, E_OUTOFMEMORY when growth fails.
    HRESULT ReserveTotal(int base, int extra);
};
