/*
 * Sends out an assembled picture, then clears it.
 */
#include "hevc/transcode/cbuffer_picture.h"

void cPictureBuffer::Reset() {
    cH265BoxBuffer::Reset();
    static_cast<cMediaSampleContainer&>(*this) = cMediaSampleContainer();
}

int32_t cPictureBuffer::Flush() {
    if (!IsEmpty()) {
        // An open last unit still has a zero length field here.
        FinishNal();
        Deliver(m_pBegin, Size(), this);
        Reset();
    }
    return kTranscodeDone;
}
