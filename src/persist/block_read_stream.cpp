/*
 * Presents a caller's memory block as a read-only IStream. Read and Seek share one position, which
 * both keep between 0 and the block's length; the subtractions in them depend on that. The block
 * is neither copied nor freed, so it must outlive the stream.
 */
#include "persist/block_read_stream.h"

#include <cstring>
#include <new>

namespace {

class CBlockReadStream : public IStream {
public:
    CBlockReadStream(const BYTE* block, ULONGLONG length) : m_pBlock(block), m_nLength(length) {}
    virtual ~CBlockReadStream() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_cRef); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const LONG n = InterlockedDecrement(&m_cRef);
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG n, ULONG* got) override {
        if (got)
            *got = 0;
        if (n > 0 && !data)
            return STG_E_INVALIDPOINTER;
        const ULONGLONG left = m_nLength - m_nPosition;
        // A read past the end is shortened: with 10 bytes, position 8 and a request for 5, it
        // copies 2 and answers S_FALSE.
        const ULONG count = left < n ? static_cast<ULONG>(left) : n;
        // An empty stream may have a null block, so memcpy is skipped when nothing is to be
        // copied.
        if (count > 0)
            std::memcpy(data, m_pBlock + m_nPosition, count);
        m_nPosition += count;
        if (got)
            *got = count;
        return count == n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written)
            *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* position) override {
        ULONGLONG base;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = m_nPosition;
                break;
            case STREAM_SEEK_END:
                // Without a known length there is no end to count from.
                if (m_nLength == kUnknownBlockLength)
                    return STG_E_INVALIDFUNCTION;
                base = m_nLength;
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        const LONGLONG delta = move.QuadPart;
        // The target must lie within the block, its end included. With length 10 and base 8, moves
        // from -8 to 2 are accepted, while -9 and 3 are refused. A refused move leaves the
        // position unchanged.
        if ((delta < 0 && static_cast<ULONGLONG>(-delta) > base) ||
            (delta > 0 && static_cast<ULONGLONG>(delta) > m_nLength - base))
            return STG_E_INVALIDFUNCTION;
        // A negative move wraps when converted to unsigned, and the addition wraps back: base 8
        // and move -3 give 5.
        m_nPosition = base + static_cast<ULONGLONG>(delta);
        if (position)
            position->QuadPart = m_nPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    // Nothing is ever buffered or written, so committing and reverting succeed without doing
    // anything.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        if (m_nLength == kUnknownBlockLength)
            return STG_E_INVALIDFUNCTION;
        // Zeroing also leaves the name pointer null, so the caller has no string to free whatever
        // the flag asked for.
        std::memset(stat, 0, sizeof(*stat));
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_nLength;
        stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Starts at one: that reference belongs to whoever called CreateBlockReadStream, and its
    // Release deletes the object if no others were added.
    LONG m_cRef = 1;
    const BYTE* m_pBlock;
    ULONGLONG m_nLength;
    ULONGLONG m_nPosition = 0;
};

}  // namespace

// A null block gives an empty stream whatever length was passed. The result is null when the
// object cannot be allocated, so callers must check it.
IStream* CreateBlockReadStream(const BYTE* block, ULONGLONG length) {
    if (!block)
        length = 0;
    return new (std::nothrow) CBlockReadStream(block, length);
}
