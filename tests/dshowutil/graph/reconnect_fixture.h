// Shared by the reconnection tests: filters that branch and join a chain in Wine's
// graph, and the fixture that reads reference counts and states.
#pragma once

#include <gtest/gtest.h>
#include <uuids.h>

#include <vector>

#include "baseclasses/base_input_pin.h"
#include "baseclasses/base_output_pin.h"
#include "graph_fixture.h"

namespace dshowutil_test {

inline ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// {6B1D2F40-8C52-4D3E-AF22-1E7A4C3B8D01}
const CLSID kClsidTee = {
    0x6b1d2f40, 0x8c52, 0x4d3e, {0xaf, 0x22, 0x1e, 0x7a, 0x4c, 0x3b, 0x8d, 0x01}};

// One input and two outputs that offer the input's type; it never streams.
class CTeeInput : public CBaseInputPin {
public:
    CTeeInput(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(TEXT("Tee input"), filter, lock, phr, L"In") {}
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return pmt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
    }
};

class CTeeOutput : public CBaseOutputPin {
public:
    CTeeOutput(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
               const CTeeInput* input)
        : CBaseOutputPin(TEXT("Tee output"), filter, lock, phr, name), m_input(input) {}
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return pmt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override {
        if (position < 0) {
            return E_INVALIDARG;
        }
        if (position > 0 || !m_input->IsConnected()) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return pMediaType->Set(m_input->CurrentMediaType());
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        pRequest->cBuffers = 1;
        pRequest->cbBuffer = 4096;
        ALLOCATOR_PROPERTIES actual;
        return pAlloc->SetProperties(pRequest, &actual);
    }
    // Each of the next `count` ConnectedTo calls changes the filter's pin set version, as
    // a filter that adds or drops a pin does: an enumerator of its pins then goes out of
    // sync.
    STDMETHODIMP ConnectedTo(IPin** pPin) override {
        if (m_pinChanges > 0) {
            --m_pinChanges;
            m_pFilter->IncrementPinVersion();
        }
        return CBaseOutputPin::ConnectedTo(pPin);
    }
    void ChangePinsOnNextQueries(int count) { m_pinChanges = count; }
    void ChangePinsOnNextQuery() { ChangePinsOnNextQueries(1); }
    int PinChangesLeft() const { return m_pinChanges; }

private:
    const CTeeInput* const m_input;
    int m_pinChanges = 0;
};

class CTee : public CBaseFilter {
public:
    CTee() : CBaseFilter(TEXT("Tee"), nullptr, &m_lock, kClsidTee) {
        HRESULT hr = S_OK;
        m_in = new CTeeInput(this, &m_lock, &hr);
        m_out1 = new CTeeOutput(this, &m_lock, &hr, L"Out1", m_in);
        m_out2 = new CTeeOutput(this, &m_lock, &hr, L"Out2", m_in);
    }
    ~CTee() override {
        delete m_out2;
        delete m_out1;
        delete m_in;
    }
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override {
        CBasePin* pins[] = {m_in, m_out1, m_out2};
        return n >= 0 && n < 3 ? pins[n] : nullptr;
    }
    CTeeOutput* Out(int n) { return n == 1 ? m_out1 : m_out2; }

private:
    CCritSec m_lock;
    CTeeInput* m_in = nullptr;
    CTeeOutput* m_out1 = nullptr;
    CTeeOutput* m_out2 = nullptr;
};

// {6B1D2F41-8C52-4D3E-AF22-1E7A4C3B8D01}
const CLSID kClsidJoin = {
    0x6b1d2f41, 0x8c52, 0x4d3e, {0xaf, 0x22, 0x1e, 0x7a, 0x4c, 0x3b, 0x8d, 0x01}};

// Two inputs and one output that offers the first input's type; it never streams. With
// a tee behind it whose output comes back to its second input, the graph is circular.
class CJoin : public CBaseFilter {
public:
    CJoin() : CBaseFilter(TEXT("Join"), nullptr, &m_lock, kClsidJoin) {
        HRESULT hr = S_OK;
        m_in1 = new CTeeInput(this, &m_lock, &hr);
        m_in2 = new CTeeInput(this, &m_lock, &hr);
        m_out = new CTeeOutput(this, &m_lock, &hr, L"Out", m_in1);
    }
    ~CJoin() override {
        delete m_out;
        delete m_in2;
        delete m_in1;
    }
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override {
        CBasePin* pins[] = {m_in1, m_in2, m_out};
        return n >= 0 && n < 3 ? pins[n] : nullptr;
    }

private:
    CCritSec m_lock;
    CTeeInput* m_in1 = nullptr;
    CTeeInput* m_in2 = nullptr;
    CTeeOutput* m_out = nullptr;
};

class ReconnectTest : public GraphTest {
protected:
    // The reference counts of the three filters (their pins share them).
    std::vector<ULONG> Counts() {
        return {RefCount(m_sourceRef.Get()), RefCount(m_transformRef.Get()),
                RefCount(m_sinkRef.Get())};
    }
    OAFilterState State() {
        OAFilterState state = -1;
        m_control->GetState(1000, &state);
        return state;
    }
    GUID ConnectedSubtype(CBasePin* pin) { return pin->CurrentMediaType().subtype; }
};

}  // namespace dshowutil_test
