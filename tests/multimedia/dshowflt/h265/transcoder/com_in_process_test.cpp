// The server's exports linked into this process, so that a test can watch what they
// do to the module's own state: the shared trace writer that DllCanUnloadNow lets go
// of, and every allocation of a construction failing in turn.
#include <gtest/gtest.h>

#include <objbase.h>
#include <strmif.h>

#include <string>
#include <vector>

#include "baseclasses/com_ptr.h"
#include "baseclasses/unknown.h"
#include "common/test_files.h"
#include "counting_new.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "trace/shared_trace_log.h"
#include "trace/trace.h"

namespace {

// Tracing to a file of its own for the life of the object; put back afterwards.
class FileTracing {
public:
    FileTracing() : m_flags(TraceFlags) {
        lstrcpynW(m_path, TraceFilePath, kTracePathSize);
        std::string file = vt_test::TempDir() + "/server_unload_trace.txt";
        std::wstring wide(file.begin(), file.end());
        TraceSetFilePath(wide.c_str());
        TraceFlags = TRACE_ENABLED | TRACE_TO_FILE;
    }
    ~FileTracing() {
        TraceFlags = m_flags;
        TraceDetachModule();
        TraceSetFilePath(m_path);
    }

private:
    DWORD m_flags;
    WCHAR m_path[kTracePathSize];
};

TEST(InProcessServerTest, CanUnloadNowLetsGoOfTheTraceWriterOnlyWhenItAnswersSOk) {
    FileTracing tracing;
    TracePrintf("attach the module to the shared writer\n");
    ASSERT_NE(nullptr, g_SharedTraceLog.m_pWriter);

    VtComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_H265Transcoder, IID_IClassFactory, factory.OutVoid()));
    VtComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()));
    factory.Reset();
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    EXPECT_NE(nullptr, g_SharedTraceLog.m_pWriter) << "detached while a filter lives";

    filter.Reset();
    EXPECT_EQ(S_OK, DllCanUnloadNow());
    EXPECT_EQ(nullptr, g_SharedTraceLog.m_pWriter);
}

struct ConstructionCase {
    const char* name;
    const CLSID* clsid;
    const IID* iid;
};

const ConstructionCase kConstructionCases[] = {
    {"filter", &CLSID_H265Transcoder, &IID_IBaseFilter},
    {"About page", &CLSID_H265TranscoderAbout, &IID_IUnknown},
};

struct Attempt {
    HRESULT classObject = E_FAIL;
    HRESULT instance = E_FAIL;
    bool gotObject = false;
    long allocations = 0;
    long liveBefore = 0;
    long liveAfter = 0;
    LONG objectsBefore = 0;
    LONG objectsAfter = 0;
};

// Factory then object, with the failAt-th non-throwing allocation failing (0: none);
// everything released before the counts are read.
Attempt Construct(const ConstructionCase& c, long failAt) {
    Attempt a;
    a.liveBefore = transcoder_test::LiveAllocations();
    a.objectsBefore = CUnknown::ObjectsActive();
    transcoder_test::FailNothrowAllocationAt(failAt);
    {
        VtComPtr<IClassFactory> factory;
        a.classObject = DllGetClassObject(*c.clsid, IID_IClassFactory, factory.OutVoid());
        VtComPtr<IUnknown> object;
        if (SUCCEEDED(a.classObject))
            a.instance = factory->CreateInstance(nullptr, *c.iid, object.OutVoid());
        a.gotObject = static_cast<bool>(object);
        a.allocations = transcoder_test::StopFailingAllocations();
    }
    a.liveAfter = transcoder_test::LiveAllocations();
    a.objectsAfter = CUnknown::ObjectsActive();
    return a;
}

// Each allocation of the factory and of the object fails in turn: the failure comes
// back as E_OUTOFMEMORY with no object, and every block and object made before it is
// freed again.
TEST(InProcessServerTest, AllocationFailureAtEachConstructionStepLeaksNothing) {
    for (const ConstructionCase& c : kConstructionCases) {
        SCOPED_TRACE(c.name);
        const Attempt whole = Construct(c, 0);
        ASSERT_EQ(S_OK, whole.classObject);
        ASSERT_EQ(S_OK, whole.instance);
        ASSERT_EQ(whole.liveBefore, whole.liveAfter);
        ASSERT_GT(whole.allocations, 0);
        // All attempts first: the test's own messages allocate too.
        std::vector<Attempt> attempts;
        attempts.reserve(static_cast<size_t>(whole.allocations));
        for (long step = 1; step <= whole.allocations; ++step)
            attempts.push_back(Construct(c, step));
        for (size_t i = 0; i < attempts.size(); ++i) {
            const Attempt& a = attempts[i];
            SCOPED_TRACE("allocation " + std::to_string(i + 1) + " of " +
                         std::to_string(whole.allocations));
            EXPECT_EQ(E_OUTOFMEMORY, FAILED(a.classObject) ? a.classObject : a.instance);
            EXPECT_FALSE(a.gotObject);
            EXPECT_EQ(a.liveBefore, a.liveAfter) << "blocks leaked";
            EXPECT_EQ(a.objectsBefore, a.objectsAfter) << "objects leaked";
        }
        EXPECT_EQ(S_OK, DllCanUnloadNow());
    }
}

}  // namespace
