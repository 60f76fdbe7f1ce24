// CMemAllocator and CMediaSample outside a graph.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "baseclasses/com_ptr.h"
#include "baseclasses/media_type.h"
#include "baseclasses/mem_allocator.h"
#include "baseclasses/task_mem.h"
#include "test_types.h"

namespace {

// The check is an EXPECT because an ASSERT can only be used in a function that returns void.
VtComPtr<IMemAllocator> NewAllocator() {
    VtComPtr<IMemAllocator> allocator;
    EXPECT_EQ(S_OK, CMemAllocator::Create(allocator.Out()));
    return allocator;
}

// The table rows below read in this order: count, size, alignment, prefix.
ALLOCATOR_PROPERTIES Props(LONG buffers, LONG size, LONG align, LONG prefix) {
    ALLOCATOR_PROPERTIES p;
    p.cBuffers = buffers;
    p.cbBuffer = size;
    p.cbAlign = align;
    p.cbPrefix = prefix;
    return p;
}

// The granted size is size plus prefix, rounded up to the alignment, less the prefix. In the last
// row 0x10000 * 0x10000 is 2^32, which would wrap to 0 in 32-bit arithmetic, so the request must
// fail and not be granted as a tiny block.
TEST(MemAllocatorTest, SetPropertiesGrantsWholeAlignmentUnits) {
    struct Case {
        const char* name;
        ALLOCATOR_PROPERTIES request;
        HRESULT result;
        LONG grantedSize;
    };
    const Case kCases[] = {
        {"byte alignment keeps the size", Props(2, 1000, 1, 0), S_OK, 1000},
        // 1000 + 0 rounded up to 16: 1008.
        {"16-byte alignment rounds up", Props(2, 1000, 16, 0), S_OK, 1008},
        // 1000 + 8 = 1008 is already a multiple of 16.
        {"prefix counts towards the units", Props(1, 1000, 16, 8), S_OK, 1000},
        // 100 + 30 = 130, rounded up to 32: 160, less the prefix: 130.
        {"prefix and alignment", Props(1, 100, 32, 30), S_OK, 130},
        {"alignment 0", Props(1, 100, 0, 0), VFW_E_BADALIGN, 0},
        {"alignment not a power of two", Props(1, 100, 12, 0), VFW_E_BADALIGN, 0},
        {"negative count", Props(-1, 100, 1, 0), E_INVALIDARG, 0},
        {"more than the process can address", Props(0x10000, 0x10000, 1, 0), E_OUTOFMEMORY, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VtComPtr<IMemAllocator> allocator = NewAllocator();
        ALLOCATOR_PROPERTIES request = c.request;
        ALLOCATOR_PROPERTIES actual = Props(0, 0, 0, 0);
        EXPECT_EQ(c.result, allocator->SetProperties(&request, &actual));
        // The refused rows stop here, as they leave no properties to commit.
        if (c.result == S_OK) {
            EXPECT_EQ(c.request.cBuffers, actual.cBuffers);
            EXPECT_EQ(c.grantedSize, actual.cbBuffer);
            EXPECT_EQ(S_OK, allocator->Commit());
            IMediaSample* sample = nullptr;
            ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            // The alignment holds for the start of the prefix, not for the pointer that the sample
            // hands out. With alignment 32 and prefix 30 the data address leaves 30 when divided
            // by 32, and only after taking off the prefix is the rest 0.
            EXPECT_EQ(0u, (reinterpret_cast<uintptr_t>(data) - c.request.cbPrefix) %
                              static_cast<uintptr_t>(c.request.cbAlign));
            EXPECT_EQ(c.grantedSize, sample->GetSize());
            sample->Release();
        }
    }
}

// The steps run in the order a connection uses them: set properties, commit, get buffers,
// decommit, get the buffers back. Each call made out of turn has its own error code.
TEST(MemAllocatorTest, CommitProtocol) {
    VtComPtr<IMemAllocator> allocator = NewAllocator();
    IMediaSample* sample = nullptr;
    EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit()) << "no properties yet";
    EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, sample);

    ALLOCATOR_PROPERTIES request = Props(1, 64, 1, 0);
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, allocator->Commit());
    // The properties are fixed while the allocator is committed, because its buffers were made to
    // those sizes.
    EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    IMediaSample* second = nullptr;
    // AM_GBF_NOWAIT is needed here. This thread holds the only buffer itself, so a waiting call
    // would never return.
    EXPECT_EQ(VFW_E_TIMEOUT, allocator->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT))
        << "the only buffer is out";
    // Decommit succeeds with a sample still out and stops new buffers at once. The properties stay
    // locked until that sample is released, since its memory is still in use.
    ASSERT_EQ(S_OK, allocator->Decommit());
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, allocator->SetProperties(&request, &actual));
    EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&second, nullptr, nullptr, 0));
    sample->Release();
    EXPECT_EQ(S_OK, allocator->SetProperties(&request, &actual)) << "every buffer is back";
}

// Samples are used again and not made anew, so whatever one user sets must be gone for the next.
// The test sets time, sync point, length and media type, and looks for each of them after the
// buffer has come round again.
TEST(MemAllocatorTest, FinalReleaseReturnsTheSampleClean) {
    VtComPtr<IMemAllocator> allocator = NewAllocator();
    ALLOCATOR_PROPERTIES request = Props(1, 64, 1, 0);
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample* first = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&first, nullptr, nullptr, 0));
    REFERENCE_TIME start = 10;
    REFERENCE_TIME stop = 20;
    first->SetTime(&start, &stop);
    first->SetSyncPoint(TRUE);
    first->SetActualDataLength(33);
    CMediaType type = VideoType(kFourccA, 8, 8);
    first->SetMediaType(&type);
    // The extra reference makes the first Release one that is not the last, which must not put the
    // buffer back on the free list.
    first->AddRef();
    first->Release();
    IMediaSample* second = nullptr;
    EXPECT_EQ(VFW_E_TIMEOUT, allocator->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT))
        << "one reference is still out";
    first->Release();
    ASSERT_EQ(S_OK, allocator->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT));
    // The test's references through first are gone by now, so only its address is compared and all
    // further calls go through second.
    EXPECT_EQ(first, second) << "the same buffer, back from the free list";
    EXPECT_EQ(0, second->GetActualDataLength());
    EXPECT_EQ(S_FALSE, second->IsSyncPoint());
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, second->GetTime(&start, &stop));
    AM_MEDIA_TYPE* none = nullptr;
    EXPECT_EQ(S_FALSE, second->GetMediaType(&none));
    second->Release();
}

// Carries the allocator into a thread and the result out. The allocator pointer holds no
// reference, so the test must keep the allocator alive until the thread has ended, and read result
// only then.
struct Waiter {
    IMemAllocator* allocator;
    HRESULT result;
};

DWORD WINAPI WaitForBuffer(void* arg) {
    Waiter* w = static_cast<Waiter*>(arg);
    IMediaSample* sample = nullptr;
    w->result = w->allocator->GetBuffer(&sample, nullptr, nullptr, 0);
    // Giving the buffer back at once leaves it free for the next part of the test, which takes it
    // again on the main thread.
    if (sample != nullptr) {
        sample->Release();
    }
    return 0;
}

TEST(MemAllocatorTest, GetBufferWaitsForAReleaseAndDecommitEndsTheWait) {
    VtComPtr<IMemAllocator> allocator = NewAllocator();
    ALLOCATOR_PROPERTIES request = Props(1, 64, 1, 0);
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample* held = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&held, nullptr, nullptr, 0));

    // A release wakes the waiter with the buffer.
    Waiter released = {allocator.Get(), E_FAIL};
    // The thread writes to a local variable of the test, so it has to end before the test returns.
    HANDLE thread = CreateThread(nullptr, 0, WaitForBuffer, &released, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // A timeout is the expected outcome: the thread is still blocked in GetBuffer after 100 ms.
    // The later waits of 5000 ms only keep a waiter that never wakes from hanging the whole run.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread, 100))
        << "it waits while the buffer is out";
    held->Release();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
    EXPECT_EQ(S_OK, released.result);

    // A decommit wakes every waiter with VFW_E_NOT_COMMITTED.
    ASSERT_EQ(S_OK, allocator->GetBuffer(&held, nullptr, nullptr, 0));
    // Both results start as E_FAIL, so a thread that never stored one cannot pass for a woken
    // waiter.
    Waiter decommitted[2] = {{allocator.Get(), E_FAIL}, {allocator.Get(), E_FAIL}};
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = CreateThread(nullptr, 0, WaitForBuffer, &decommitted[i], 0, nullptr);
        ASSERT_NE(nullptr, threads[i]);
    }
    // This gives both threads time to start waiting. A thread that comes late still gets
    // VFW_E_NOT_COMMITTED from the decommitted allocator, so the pause affects what is exercised
    // but not the expected result.
    Sleep(100);
    ASSERT_EQ(S_OK, allocator->Decommit());
    // TRUE waits for both threads, so a decommit that woke only one of them would time out here.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, 5000));
    for (int i = 0; i < 2; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(VFW_E_NOT_COMMITTED, decommitted[i].result);
    }
    held->Release();
}

// The caller's only allocator reference goes at the end of the inner block while a sample is still
// out. The count of active objects is compared with its value before the test, since other objects
// may be alive. It stays one higher, although two buffers were asked for, until the sample goes.
TEST(MemAllocatorTest, SampleKeepsItsAllocatorAlive) {
    LONG before = CUnknown::ObjectsActive();
    IMediaSample* sample = nullptr;
    {
        VtComPtr<IMemAllocator> allocator = NewAllocator();
        ALLOCATOR_PROPERTIES request = Props(2, 64, 1, 0);
        ALLOCATOR_PROPERTIES actual;
        ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
        ASSERT_EQ(S_OK, allocator->Commit());
        ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
        allocator->Decommit();
    }
    EXPECT_EQ(before + 1, CUnknown::ObjectsActive());
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // Byte 63 is the last of the 64, so the write reaches the end of the buffer after both the
    // decommit and the release of the allocator pointer.
    data[63] = 1;  // still the sample's memory
    sample->Release();
    EXPECT_EQ(before, CUnknown::ObjectsActive());
}

// Gives each test one committed buffer of 100 bytes and its sample through two interfaces. Members
// are destroyed in reverse order, so both sample pointers go before the allocator pointer.
class MediaSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_allocator = NewAllocator();
        ALLOCATOR_PROPERTIES request = Props(1, 100, 1, 0);
        ALLOCATOR_PROPERTIES actual;
        ASSERT_EQ(S_OK, m_allocator->SetProperties(&request, &actual));
        ASSERT_EQ(S_OK, m_allocator->Commit());
        IMediaSample* sample = nullptr;
        ASSERT_EQ(S_OK, m_allocator->GetBuffer(&sample, nullptr, nullptr, 0));
        // GetBuffer has already handed over a reference and nothing else here releases it, so
        // m_sample must take over that one and not add another.
        m_sample.Attach(sample);
        ASSERT_EQ(S_OK, sample->QueryInterface(IID_IMediaSample2, m_sample2.OutVoid()));
    }
    VtComPtr<IMemAllocator> m_allocator;
    VtComPtr<IMediaSample> m_sample;
    VtComPtr<IMediaSample2> m_sample2;
};

TEST_F(MediaSampleTest, TimesAndLengths) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, m_sample->GetTime(&start, &stop));
    REFERENCE_TIME setStart = 5000;
    REFERENCE_TIME setStop = 9000;
    // A start without a stop is allowed. GetTime then answers VFW_S_NO_STOP_TIME, a success code
    // other than S_OK, so a caller that compares with S_OK would wrongly treat the start as
    // missing.
    EXPECT_EQ(S_OK, m_sample->SetTime(&setStart, nullptr));
    EXPECT_EQ(VFW_S_NO_STOP_TIME, m_sample->GetTime(&start, &stop));
    EXPECT_EQ(5000, start);
    EXPECT_EQ(5001, stop) << "IMediaSample::GetTime: start + 1 without a stop";
    EXPECT_EQ(S_OK, m_sample->SetTime(&setStart, &setStop));
    EXPECT_EQ(S_OK, m_sample->GetTime(&start, &stop));
    EXPECT_EQ(9000, stop);
    // A null start clears the times, and GetTime goes back to its error code.
    EXPECT_EQ(S_OK, m_sample->SetTime(nullptr, nullptr));
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, m_sample->GetTime(&start, &stop));

    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    // Media times are a separate pair with their own error code, and setting the sample times
    // above has not touched them.
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, m_sample->GetMediaTime(&mediaStart, &mediaStop));
    LONGLONG setMedia[2] = {3, 4};
    EXPECT_EQ(S_OK, m_sample->SetMediaTime(&setMedia[0], &setMedia[1]));
    EXPECT_EQ(S_OK, m_sample->GetMediaTime(&mediaStart, &mediaStop));
    EXPECT_EQ(3, mediaStart);
    EXPECT_EQ(4, mediaStop);

    EXPECT_EQ(100, m_sample->GetSize());
    EXPECT_EQ(S_OK, m_sample->SetActualDataLength(100));
    // The valid lengths run from 0 to the buffer size, both included. 101 and -1 are refused with
    // the same code.
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, m_sample->SetActualDataLength(101));
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, m_sample->SetActualDataLength(-1));
    EXPECT_EQ(100, m_sample->GetActualDataLength()) << "a refused length changes nothing";
}

// Reads the whole structure, changes some fields and writes back only its first part, then checks
// the result through the older interface as well.
TEST_F(MediaSampleTest, PropertiesRoundTrip) {
    AM_SAMPLE2_PROPERTIES in;
    ASSERT_EQ(S_OK, m_sample2->GetProperties(sizeof(in), reinterpret_cast<BYTE*>(&in)));
    EXPECT_EQ(sizeof(in), in.cbData);
    EXPECT_EQ(100, in.cbBuffer);
    in.dwTypeSpecificFlags = 0x77;
    // The two valid flags tell the sample that tStart and tStop count. GetTime can return S_OK
    // with both times below only because both flags are set.
    in.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    in.lActual = 50;
    in.tStart = 111;
    in.tStop = 222;
    // Up to and including tStop: the first 32 bytes.
    constexpr DWORD kThroughStop = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
    static_assert(kThroughStop == 32, "AM_SAMPLE2_PROPERTIES layout");
    ASSERT_EQ(S_OK, m_sample2->SetProperties(kThroughStop, reinterpret_cast<BYTE*>(&in)));
    EXPECT_EQ(S_OK, m_sample->IsSyncPoint());
    EXPECT_EQ(50, m_sample->GetActualDataLength());
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(S_OK, m_sample->GetTime(&start, &stop));
    EXPECT_EQ(111, start);
    EXPECT_EQ(222, stop);
    AM_SAMPLE2_PROPERTIES out;
    ASSERT_EQ(S_OK, m_sample2->GetProperties(sizeof(out), reinterpret_cast<BYTE*>(&out)));
    EXPECT_EQ(0x77u, out.dwTypeSpecificFlags);
    EXPECT_EQ(static_cast<DWORD>(AM_STREAM_MEDIA), out.dwStreamId);

    // Each bad structure starts as a copy of the accepted values with one field changed, so a
    // refusal can only come from that field.
    AM_SAMPLE2_PROPERTIES bad = out;
    bad.lActual = 101;
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW,
              m_sample2->SetProperties(sizeof(bad), reinterpret_cast<BYTE*>(&bad)));
    bad = out;
    bad.pbBuffer = nullptr;
    EXPECT_EQ(E_INVALIDARG, m_sample2->SetProperties(sizeof(bad), reinterpret_cast<BYTE*>(&bad)))
        << "the buffer is the sample's own";
    EXPECT_EQ(50, m_sample->GetActualDataLength()) << "a refused call changes nothing";
}

// GetMediaType hands out an allocated copy that the caller must delete, and the sample's own type
// stays as it was.
TEST_F(MediaSampleTest, MediaTypeCopiesAndInjectedFailures) {
    CMediaType type = VideoType(kFourccB, 8, 8);
    ASSERT_EQ(S_OK, m_sample->SetMediaType(&type));
    AM_MEDIA_TYPE* got = nullptr;
    ASSERT_EQ(S_OK, m_sample->GetMediaType(&got));
    EXPECT_TRUE(CMediaType(*got) == type);
    DeleteMediaType(got);

    VtTaskMemFailAfter(0, 1);
    EXPECT_EQ(E_OUTOFMEMORY, m_sample->GetMediaType(&got));
    VtTaskMemFailNone();
    // After DeleteMediaType got still held its old address, so null here shows that the failed
    // call cleared it. Otherwise a caller could free the same type twice.
    EXPECT_EQ(nullptr, got);

    // This type is built before the failure is switched on, so that only the allocation inside
    // SetMediaType can fail.
    CMediaType other = VideoType(kFourccA, 4, 4);
    VtTaskMemFailAfter(0, -1);
    EXPECT_EQ(E_OUTOFMEMORY, m_sample->SetMediaType(&other));
    // The failure setting is not tied to the sample, so it must be off again before GetMediaType
    // allocates its copy.
    VtTaskMemFailNone();
    ASSERT_EQ(S_OK, m_sample->GetMediaType(&got)) << "the old type stays";
    EXPECT_TRUE(CMediaType(*got) == type);
    DeleteMediaType(got);

    // Null is a valid argument that removes the type. GetMediaType then reports S_FALSE, which is
    // a success code, so callers cannot rely on SUCCEEDED alone to know they have a type.
    EXPECT_EQ(S_OK, m_sample->SetMediaType(nullptr));
    EXPECT_EQ(S_FALSE, m_sample->GetMediaType(&got));
}

}  // namespace
