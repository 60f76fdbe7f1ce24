/*
 * Builds the sink by handing the base its names, class id and g_ignored, a shared result slot.
 */
#include "test_sink.h"

namespace {

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0A02}
const CLSID kClsidTestSink = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0a, 0x02}};

HRESULT g_ignored = S_OK;

}  // namespace

CTestSink::CTestSink()
    : CRecordingSink(TEXT("Test sink"), TEXT("Test sink pin"), kClsidTestSink, &g_ignored) {}
