// A graph of Wine's filter graph manager holding a test source, the pass-through
// and a test sink, with helpers to connect and run it.
#pragma once

#include <gtest/gtest.h>

#include <control.h>

#include <functional>

#include "baseclasses/com_ptr.h"
#include "pass_through.h"
#include "test_sink.h"
#include "test_source.h"

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    IPin* SourceOut() { return m_source->Pin(); }
    IPin* TransformIn() { return m_transform->GetPin(0); }
    IPin* TransformOut() { return m_transform->GetPin(1); }
    IPin* SinkIn() { return m_sink->Pin(); }

    // source -> transform (with `pmt`) -> sink (no type).
    void ConnectAll(const AM_MEDIA_TYPE* pmt);
    // Takes the graph's events until EC_COMPLETE, EC_ERRORABORT or EC_USERABORT and
    // answers that code; 0 when none comes in time.
    LONG WaitForEnd();
    // The codes of the graph's events up to and including the first EC_COMPLETE,
    // EC_ERRORABORT or EC_USERABORT (all of them when none comes in time).
    std::vector<LONG> EventsUntilEnd();
    // Takes the graph's events until one with `code`; false when none comes in time.
    bool WaitForCode(LONG code, LONG_PTR* param1);
    // Run, wait for EC_COMPLETE, stop.
    void RunToCompletion();
    // Pause, run to EC_COMPLETE, pause and run again, stop; events left from before are
    // dropped first, so that none of them ends the wait.
    void CycleThroughStates();

    VtComPtr<IGraphBuilder> m_graph;
    VtComPtr<IMediaControl> m_control;
    VtComPtr<IMediaEvent> m_event;
    CTestSource* m_source = nullptr;
    CPassThrough* m_transform = nullptr;
    CTestSink* m_sink = nullptr;
    VtComPtr<IBaseFilter> m_sourceRef;
    VtComPtr<IBaseFilter> m_transformRef;
    VtComPtr<IBaseFilter> m_sinkRef;
    LONG m_objectsBefore = 0;
};

// Calls stop() on a thread of its own and answers its result. A call that does not
// return within `ms` fails the test and ends the process, since nothing after it could
// run.
HRESULT StopReturnsWithin(DWORD ms, const std::function<HRESULT()>& stop);

// The samples of a whole run, one of each kind the pins carry.
std::vector<SampleSpec> MixedSamples();
