// A heap copy of a format block, taken before the block is rewritten in place.
#pragma once

#include <cstring>
#include <new>

#include "platform/vt_platform.h"

class CFormatBlockCopy {
public:
    CFormatBlockCopy() = default;
    CFormatBlockCopy(const CFormatBlockCopy&) = delete;
    CFormatBlockCopy& operator=(const CFormatBlockCopy&) = delete;
    ~CFormatBlockCopy() { delete[] m_data; }

    // E_OUTOFMEMORY when the copy cannot be allocated.
    HRESULT Assign(const BYTE* data, ULONG size) {
        BYTE* copy = new (std::nothrow) BYTE[size == 0 ? 1 : size];
        if (copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(copy, data, size);
        delete[] m_data;
        m_data = copy;
        m_size = size;
        return S_OK;
    }

    const BYTE* Data() const { return m_data; }
    ULONG Size() const { return m_size; }

private:
    BYTE* m_data = nullptr;
    ULONG m_size = 0;
};
