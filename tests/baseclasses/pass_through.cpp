/*
 * Implements the decisions a transform filter leaves to its subclass: which types connect, how
 * large the output buffer is and what happens to each sample. Types are matched by subtype, and
 * the output type is read from the input pin, so the input's type must be set before outputs are
 * proposed. Transform picks its result from the sample's length, which lets a test steer it
 * through m_skipLengths and m_failLength.
 */
#include "pass_through.h"

#include <cstring>

#include "baseclasses/transform_input_pin.h"
#include "platform/dshow_guids.h"
#include "test_types.h"

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0A03}
static const CLSID kClsidPassThrough = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0a, 0x03}};

CPassThrough::CPassThrough() : CTransformFilter(TEXT("Pass-through"), nullptr, kClsidPassThrough) {}

HRESULT CPassThrough::CheckInputType(const CMediaType* mtIn) {
    GUID refused = FourccSubtype(kFourccRefused);
    if (*mtIn->Type() != MEDIATYPE_Video || *mtIn->Subtype() == refused) {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT CPassThrough::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    return *mtIn->Subtype() == *mtOut->Subtype() ? S_OK : E_INVALIDARG;
}

HRESULT CPassThrough::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    pprop->cBuffers = 1;
    pprop->cbBuffer = kPassThroughBufferSize;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr)) {
        return hr;
    }
    // SetProperties may succeed with less than was asked, so the granted values are checked too.
    return actual.cBuffers >= 1 && actual.cbBuffer >= kPassThroughBufferSize ? S_OK : E_FAIL;
}

HRESULT CPassThrough::GetMediaType(int position, CMediaType* pMediaType) {
    if (position < 0) {
        return E_INVALIDARG;
    }
    if (position > 0) {
        return VFW_S_NO_MORE_ITEMS;
    }
    return pMediaType->Set(m_pInput->CurrentMediaType());
}

HRESULT CPassThrough::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    LONG length = pIn->GetActualDataLength();
    // Skips are tested before failures, so a length listed in both gives S_FALSE.
    for (LONG skip : m_skipLengths) {
        if (length == skip) {
            return S_FALSE;
        }
    }
    // The default m_failLength of -1 matches no real length. The size test keeps memcpy inside the
    // output buffer.
    if (length == m_failLength || length > pOut->GetSize()) {
        return E_UNEXPECTED;
    }
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    pIn->GetPointer(&from);
    pOut->GetPointer(&to);
    if (length > 0) {
        std::memcpy(to, from, length);
    }
    return pOut->SetActualDataLength(length);
}

HRESULT CPassThrough::StartStreaming() {
    ++m_starts;
    return S_OK;
}

HRESULT CPassThrough::StopStreaming() {
    ++m_stops;
    return S_OK;
}
