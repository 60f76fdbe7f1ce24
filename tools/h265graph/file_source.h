// The harness's source filter: one output pin that offers the input's media type and,
// once active, pushes the input's samples on its own thread, then end of stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_output_pin.h"
#include "h265graph/graph_input.h"

class CFileSource;

class CFileSourcePin : public CBaseOutputPin {
public:
    CFileSourcePin(CFileSource* filter, CCritSec* lock, GraphInput* input, HRESULT* phr);
    ~CFileSourcePin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    int Delivered() const { return m_delivered; }
    uint64_t DeliveredBytes() const { return m_deliveredBytes; }
    // S_OK, or the first failure of the last run's streaming thread.
    HRESULT LastResult() const { return m_lastResult; }
    // Why the input could not be read in the last run; empty when it could.
    std::string ReadError();

private:
    static DWORD WINAPI ThreadProc(void* self);
    HRESULT Push();
    HRESULT DeliverOne(const InputSample& spec);
    void JoinThread();

    GraphInput* const m_input;
    CCritSec m_csError;
    std::string m_readError;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_delivered{0};
    std::atomic<uint64_t> m_deliveredBytes{0};
    std::atomic<HRESULT> m_lastResult{S_OK};
};

class CFileSource : public CBaseFilter {
public:
    // `input` outlives the filter.
    CFileSource(GraphInput* input, HRESULT* phr);
    ~CFileSource() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

    CFileSourcePin* Pin() { return m_pPin; }

private:
    CCritSec m_lock;
    CFileSourcePin* m_pPin = nullptr;
};
