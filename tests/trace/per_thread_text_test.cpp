// Texts built on several threads at once: each thread describes its own filter,
// sample and events over and over and counts the texts that are not its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/other_thread.h"
#include "baseclasses/base_filter.h"
#include "baseclasses/media_sample.h"
#include "trace/event_text.h"
#include "trace/object_text.h"
#include "trace_test_support.h"

namespace {

// A filter without pins: its class and its name are all a filter text reads.
class CNamedFilter : public CBaseFilter {
public:
    CNamedFilter(REFCLSID clsid, const wchar_t* name)
        : CBaseFilter(TEXT("named filter"), nullptr, &m_lock, clsid) {
        JoinFilterGraph(nullptr, name);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

private:
    CCritSec m_lock;
};

// One thread's objects and the texts they give, written out by hand. The classes are
// registered by the test (HKEY_CLASSES_ROOT\CLSID), each under a name of another length.
struct ThreadCase {
    CLSID clsid;
    const wchar_t* classKey;
    const wchar_t* registeredName;
    const wchar_t* filterName;
    REFERENCE_TIME start, stop;
    LONG_PTR videoSize;
    long unnamedCode;
    int domain;
    const char* filterText;
    const char* sampleText;
    const char* timesText;
    const char* eventText;
    const char* codeText;
    const char* domainText;
};

const ThreadCase kThreads[] = {
    {{0x3c1f4a10, 0x6e2b, 0x4d51, {0x9a, 0x0c, 0x51, 0x7e, 0x22, 0x90, 0x11, 0xa1}},
     L"CLSID\\{3C1F4A10-6E2B-4D51-9A0C-517E229011A1}",
     L"Vorn Thread Class A",
     L"first",
     15000000,
     15400000,
     (480 << 16) | 640,
     0x1230,
     6,
     "Filter=(Name=first, CLSID={3C1F4A10-6E2B-4D51-9A0C-517E229011A1}, Name2=Vorn Thread Class A)",
     "1.500s, 40, Sync",
     "1.500s, 1.540s",
     "(EC_VIDEO_SIZE_CHANGED, 640 x 480)",
     "0x00001230",
     "Unknown domain (6)"},
    {{0x3c1f4a10, 0x6e2b, 0x4d51, {0x9a, 0x0c, 0x51, 0x7e, 0x22, 0x90, 0x11, 0xa2}},
     L"CLSID\\{3C1F4A10-6E2B-4D51-9A0C-517E229011A2}",
     L"Vorn Thread Class Beta",
     L"second one",
     30000000,
     30500000,
     (576 << 16) | 720,
     0x1231,
     7,
     "Filter=(Name=second one, CLSID={3C1F4A10-6E2B-4D51-9A0C-517E229011A2}, Name2=Vorn Thread "
     "Class Beta)",
     "3.000s, 40, Sync",
     "3.000s, 3.050s",
     "(EC_VIDEO_SIZE_CHANGED, 720 x 576)",
     "0x00001231",
     "Unknown domain (7)"},
    {{0x3c1f4a10, 0x6e2b, 0x4d51, {0x9a, 0x0c, 0x51, 0x7e, 0x22, 0x90, 0x11, 0xa3}},
     L"CLSID\\{3C1F4A10-6E2B-4D51-9A0C-517E229011A3}",
     L"Vorn Thread Class Gamma Three",
     L"third filter of four",
     45000000,
     45600000,
     (1080 << 16) | 1920,
     0x1232,
     8,
     "Filter=(Name=third filter of four, CLSID={3C1F4A10-6E2B-4D51-9A0C-517E229011A3}, "
     "Name2=Vorn Thread Class Gamma Three)",
     "4.500s, 40, Sync",
     "4.500s, 4.560s",
     "(EC_VIDEO_SIZE_CHANGED, 1920 x 1080)",
     "0x00001232",
     "Unknown domain (8)"},
    {{0x3c1f4a10, 0x6e2b, 0x4d51, {0x9a, 0x0c, 0x51, 0x7e, 0x22, 0x90, 0x11, 0xa4}},
     L"CLSID\\{3C1F4A10-6E2B-4D51-9A0C-517E229011A4}",
     L"D",
     L"4",
     60000000,
     60700000,
     (240 << 16) | 320,
     0x1233,
     9,
     "Filter=(Name=4, CLSID={3C1F4A10-6E2B-4D51-9A0C-517E229011A4}, Name2=D)",
     "6.000s, 40, Sync",
     "6.000s, 6.070s",
     "(EC_VIDEO_SIZE_CHANGED, 320 x 240)",
     "0x00001233",
     "Unknown domain (9)"},
};

// The texts one thread asks for, each function in a loop of its own so that the threads
// call the same function at the same time.
enum Text { kFilter, kSample, kTimes, kEvent, kCode, kDomain, kTextCount };
const char* const kTextNames[kTextCount] = {"FilterToText", "SampleToText",    "SampleTimesToText",
                                            "EventToText",  "EventCodeToText", "DvdDomainToText"};
// The filter text reads the registry each time: fewer rounds of it.
const int kRounds[kTextCount] = {3000, 100000, 100000, 100000, 100000, 100000};

struct Race {
    std::atomic<int> ready{0};
    std::atomic<int> text{-1};  // the text all threads are asked for now
    std::atomic<int> wrong[kTextCount] = {};
};

bool IsOwn(Text text, const ThreadCase& c, IBaseFilter* filter, IMediaSample* sample) {
    switch (text) {
        case kFilter:
            return std::strcmp(FilterToText(filter), c.filterText) == 0;
        case kSample:
            return std::strcmp(SampleToText(sample), c.sampleText) == 0;
        case kTimes:
            return std::strcmp(SampleTimesToText(sample), c.timesText) == 0;
        case kEvent:
            return std::strcmp(EventToText(0x0A, c.videoSize, 0), c.eventText) == 0;
        case kCode:
            return std::strcmp(EventCodeToText(c.unnamedCode), c.codeText) == 0;
        default:
            return std::strcmp(DvdDomainToText(c.domain), c.domainText) == 0;
    }
}

void Describe(const ThreadCase& c, Race* run) {
    CNamedFilter* filter = new CNamedFilter(c.clsid, c.filterName);
    filter->AddRef();
    BYTE buffer[64];
    CMediaSample sample(nullptr, buffer, sizeof(buffer));
    REFERENCE_TIME start = c.start, stop = c.stop;
    sample.SetTime(&start, &stop);
    sample.SetActualDataLength(40);
    sample.SetSyncPoint(TRUE);
    for (int t = 0; t < kTextCount; t++) {
        // All threads begin each text together.
        ++run->ready;
        while (run->text.load() != t) {
            SwitchToThread();
        }
        int wrong = 0;
        for (int i = 0; i < kRounds[t]; i++) {
            wrong += !IsOwn((Text)t, c, filter, &sample);
        }
        run->wrong[t] += wrong;
    }
    filter->Release();
}

class PerThreadTextTest : public trace_test::TraceTest {
protected:
    void SetUp() override {
        TraceTest::SetUp();
        for (const ThreadCase& c : kThreads) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, c.classKey, 0, nullptr, 0,
                                                     KEY_SET_VALUE, nullptr, &key, nullptr));
            LONG e = RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)c.registeredName,
                                    (DWORD)((wcslen(c.registeredName) + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
            ASSERT_EQ(ERROR_SUCCESS, e);
        }
    }
    void TearDown() override {
        for (const ThreadCase& c : kThreads) {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, c.classKey);
        }
        TraceTest::TearDown();
    }
};

TEST_F(PerThreadTextTest, EveryThreadReadsOnlyItsOwnTexts) {
    TraceFlags |= TRACE_ENABLED;  // times are named only while tracing
    Race run;
    std::vector<std::function<void()>> threads;
    for (const ThreadCase& c : kThreads) {
        threads.push_back([&c, &run] { Describe(c, &run); });
    }
    const int threadCount = (int)threads.size();
    vt_test::RunTogether(threads, [&run, threadCount] {
        for (int t = 0; t < kTextCount; t++) {
            while (run.ready.load() < threadCount * (t + 1)) {
                SwitchToThread();
            }
            run.text = t;
        }
    });
    for (int t = 0; t < kTextCount; t++) {
        EXPECT_EQ(0, run.wrong[t].load())
            << kTextNames[t] << ": of " << threadCount * kRounds[t] << " texts";
    }
}

}  // namespace
