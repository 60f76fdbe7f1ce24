/*
 * Covers the sample's actual data length, not its whole capacity, and hands a failed GetPointer
 * back unchanged.
 */
#include "dshowutil/picture/black_frame.h"

HRESULT FillBlackFrame(const AM_MEDIA_TYPE* mt, IMediaSample* sample) {
    if (sample == nullptr || mt == nullptr) {
        return E_POINTER;
    }
    BYTE* buffer = nullptr;
    HRESULT hr = sample->GetPointer(&buffer);
    if (FAILED(hr)) {
        return hr;
    }
    FillBlackBuffer(mt, buffer, (int)sample->GetActualDataLength());
    return S_OK;
}
