// The graph tests' sink: the kit's recording sink under its own class id.
#pragma once

#include "graphkit/recording_sink.h"

class CTestSink : public CRecordingSink {
public:
    CTestSink();
};
