// A push source on the base classes: one output pin that, once active, pushes samples
// on its own thread, then end of stream. What it offers and what it sends come from
// the pin's subclass; the thread, the run's counts and the way a run ends live here.
#pragma once

#include <atomic>
#include <cstdint>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_output_pin.h"

class CPushSourcePin : public CBaseOutputPin {
public:
    CPushSourcePin(const TCHAR* name, CBaseFilter* filter, CCritSec* lock, HRESULT* phr);
    ~CPushSourcePin() override;

    HRESULT Active() override;
    HRESULT Inactive() override;

    int Delivered() const { return m_delivered; }
    uint64_t DeliveredBytes() const { return m_deliveredBytes; }
    HRESULT LastResult() const { return m_lastResult; }

    // What the streaming thread saw last run.
    std::atomic<int> m_delivered{0};
    std::atomic<uint64_t> m_deliveredBytes{0};
    // The run's first failure, or what ended it: the end of stream's answer, or the
    // answer of a delivery that was not S_OK.
    std::atomic<HRESULT> m_lastResult{S_OK};
    std::atomic<bool> m_sentEndOfStream{false};

protected:
    // Before the run's thread starts; a failure keeps the pin inactive.
    virtual HRESULT BeginRun() { return S_OK; }
    // On the streaming thread: S_OK when there is a next sample, S_FALSE at the end of
    // the stream, a failure to end the run with it.
    virtual HRESULT NextSample() = 0;
    // Writes the sample NextSample announced into `sample`.
    virtual HRESULT FillSample(IMediaSample* sample) = 0;

    // A failed run, unless the pin is being stopped, sends EC_ERRORABORT, since the
    // graph would otherwise wait for an end that never comes; a downstream S_FALSE and
    // a buffer refused because the pin is stopping then end the run cleanly.
    bool m_abortOnFailure = false;

    // Ends the streaming thread; a subclass calls it first in its destructor, so that
    // the thread never calls into a half-destroyed pin.
    void StopThread();

private:
    static DWORD WINAPI ThreadProc(void* self);
    HRESULT Push();
    void JoinThread();

    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};

// The filter around one push pin, which the subclass makes in its constructor.
class CPushSource : public CBaseFilter {
public:
    CPushSource(const TCHAR* name, REFCLSID clsid);
    ~CPushSource() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

protected:
    CCritSec m_lock;
    CPushSourcePin* m_pPin = nullptr;
};
