// The harness's sink filter: the kit's recording sink taking any H.265 video type and
// writing every sample it receives (bytes, times, flags) to its output, if it has one,
// instead of keeping it.
#pragma once

#include <cstdint>

#include "graphkit/recording_sink.h"
#include "h265graph/graph_output.h"

class CFileSink : public CRecordingSink {
public:
    explicit CFileSink(HRESULT* phr);

    // Where received samples go; none (the default) only counts them. Set while stopped;
    // `output` outlives the runs.
    void SetOutput(GraphOutput* output) { m_output = output; }
    // The last run's samples received.
    unsigned Received() { return static_cast<unsigned>(ReceivedCount()); }
    // False when a sample could not be written.
    bool RecordedAll();

protected:
    HRESULT CheckInputType(const CMediaType* pmt) override;
    HRESULT KeepSample(const SampleView& sample) override;
    void OnNewRun() override { m_recordedAll = true; }

private:
    GraphOutput* m_output = nullptr;
    bool m_recordedAll = true;  // under the records lock
};
