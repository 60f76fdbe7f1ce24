/*
 * Creates, deep-copies and frees AM_MEDIA_TYPE structures whose format block comes from the task
 * allocator wrapper. Each structure owns its block and, on Windows, one reference on pUnk;
 * CopyMediaType establishes that ownership and FreeMediaType ends it, so creating and deleting are
 * built on those two. A separate function computes the byte size of a bitmap from its header.
 */
#include <cstring>

#include "baseclasses/media_type.h"
#include "baseclasses/task_mem.h"

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
    AM_MEDIA_TYPE* mt = static_cast<AM_MEDIA_TYPE*>(VtTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (mt == nullptr) {
        return nullptr;
    }
    if (FAILED(CopyMediaType(mt, source))) {
        VtTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
    if (mt == nullptr) {
        return;
    }
    FreeMediaType(*mt);
    VtTaskMemFree(mt);
}

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0 && mt.pbFormat != nullptr) {
        VtTaskMemFree(mt.pbFormat);
    }
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
#ifdef _WIN32
    if (mt.pUnk != nullptr) {
        mt.pUnk->Release();
    }
#endif
    mt.pUnk = nullptr;
}

// Overwrites the target without freeing what it held, so a caller that reuses a structure has to
// call FreeMediaType on it first.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    *target = *source;
    // Drops the source's pointer that the assignment copied; with a cbFormat of 0 nothing below
    // replaces it, and both structures would point at one block.
    target->pbFormat = nullptr;
    // A length without a block is no block: there is nothing to copy from.
    if (source->cbFormat == 0 || source->pbFormat == nullptr) {
        target->cbFormat = 0;
    } else {
        target->pbFormat = static_cast<BYTE*>(VtTaskMemAlloc(source->cbFormat));
        if (target->pbFormat == nullptr) {
            // The copy owns no reference it could release later.
            target->cbFormat = 0;
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    }
#ifdef _WIN32
    if (target->pUnk != nullptr) {
        target->pUnk->AddRef();
    }
#endif
    return S_OK;
}

DWORD GetBitmapSize(const BITMAPINFOHEADER* header) {
    // Widened before negating, because the lowest LONG has no positive counterpart in 32 bits.
    uint64_t width = header->biWidth < 0 ? -(int64_t)header->biWidth : header->biWidth;
    uint64_t height = header->biHeight < 0 ? -(int64_t)header->biHeight : header->biHeight;
    // Rows fill whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
    // 16 bytes.
    uint64_t rowBytes = (width * header->biBitCount + 31) / 32 * 4;
    // width x biBitCount stays below 2^47; the product with the height is checked.
    if (height != 0 && rowBytes > 0xFFFFFFFFull / height) {
        return 0xFFFFFFFFu;
    }
    return (DWORD)(rowBytes * height);
}
