/*
 * Copies the selected properties of one media sample to another, testing one mask bit after
 * another. There is no rollback: a step that refuses returns at once and leaves the earlier ones
 * in the destination. The data comes last, and its length is checked against the destination's
 * buffer before a byte is written.
 */
#include "dshowutil/graph/sample_properties.h"

#include <vfwmsgs.h>

#include <cstring>

#include "baseclasses/media_type.h"

namespace {

// S_OK is TRUE, S_FALSE FALSE; anything else is no answer.
bool ReadFlag(HRESULT hr, BOOL* flag) {
    if (hr != S_OK && hr != S_FALSE) {
        return false;
    }
    *flag = hr == S_OK;
    return true;
}

}  // namespace

HRESULT CopySampleProperties(IMediaSample* source, IMediaSample* destination, DWORD mask) {
    if (source == nullptr || destination == nullptr) {
        return E_POINTER;
    }
    if (mask & SAMPLE_COPY_TIME) {
        REFERENCE_TIME start, stop;
        // Only S_OK counts. VFW_S_NO_STOP_TIME is a success code too, and a source answering it
        // leaves the destination's times as they were.
        if (source->GetTime(&start, &stop) == S_OK) {
            destination->SetTime(&start, &stop);
        }
    }
    if (mask & SAMPLE_COPY_MEDIA_TIME) {
        LONGLONG start, stop;
        if (source->GetMediaTime(&start, &stop) == S_OK) {
            destination->SetMediaTime(&start, &stop);
        }
    }
    if (mask & SAMPLE_COPY_MEDIA_TYPE) {
        AM_MEDIA_TYPE* mt = nullptr;
        // A source without a type change leaves mt null, and SetMediaType with null clears the
        // destination's type. Otherwise mt is an allocated copy that this function must free.
        source->GetMediaType(&mt);
        destination->SetMediaType(mt);
        DeleteMediaType(mt);
    }
    BOOL flag;
    if (mask & SAMPLE_COPY_PREROLL) {
        if (!ReadFlag(source->IsPreroll(), &flag)) {
            return E_UNEXPECTED;
        }
        destination->SetPreroll(flag);
    }
    if (mask & SAMPLE_COPY_DISCONTINUITY) {
        if (!ReadFlag(source->IsDiscontinuity(), &flag)) {
            return E_UNEXPECTED;
        }
        destination->SetDiscontinuity(flag);
    }
    if (mask & SAMPLE_COPY_SYNC_POINT) {
        if (!ReadFlag(source->IsSyncPoint(), &flag)) {
            return E_UNEXPECTED;
        }
        destination->SetSyncPoint(flag);
    }
    if (mask & SAMPLE_COPY_DATA) {
        long length = source->GetActualDataLength();
        BYTE* from = nullptr;
        BYTE* to = nullptr;
        if (FAILED(source->GetPointer(&from)) || FAILED(destination->GetPointer(&to))) {
            return E_UNEXPECTED;
        }
        // The limit is the buffer's capacity, not its current data length. A negative length has
        // to be refused before the cast to size_t turns it into a huge count.
        if (length < 0 || length > destination->GetSize()) {
            return VFW_E_BUFFER_OVERFLOW;
        }
        std::memcpy(to, from, (size_t)length);
        destination->SetActualDataLength(length);
    }
    return S_OK;
}
