// The writer where things go wrong: the timer's 50 ms gap, a file another writer
// holds, the writer's lock or the block's lock held while a module lets go, two threads
// letting one module go, and allocations of the process heap that really fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/import_patch.h"
#include "trace/shared_trace_log.h"
#include "win32_file_support.h"

namespace trace_test {
namespace {

TEST(TraceWriterFlush, TimerWritesNothingWithin50MsOfAWrite) {
    std::string path = FreshTracePath("gap");
    TestModule a;
    InitModule(&a, path);
    CSharedTraceLog log(&a.module);
    CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, writer);
    writer->Append("one", &a.module);
    writer->Flush(FALSE);  // a flush asked for writes at once
    writer->Append("two", &a.module);
    writer->Flush(TRUE);  // just after that write: the timer's turn is skipped
    EXPECT_EQ(std::string(kBom) + "one", ReadText(path));
    writer->m_flushClock.AddMs(100);
    writer->Flush(TRUE);
    EXPECT_EQ(std::string(kBom) + "onetwo", ReadText(path));
    log.Detach();
}

struct HeldFile {
    std::string path;
    DWORD holdMs;
    HANDLE ready;
};

DWORD WINAPI HoldFile(void* p) {
    auto* h = static_cast<HeldFile*>(p);
    // Reading is shared, writing is not: the writer's open meets a sharing violation.
    HANDLE file = CreateFileA(h->path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetEvent(h->ready);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    Sleep(h->holdMs);
    CloseHandle(file);
    return 0;
}

struct HoldCase {
    const char* name;
    bool inDirectory;  // a directory in the file's place: the file is written inside it
    bool heldAtFirst;  // the write that moves into the directory meets the held file
    DWORD holdMs;
    bool written;
};

// Opens are retried every millisecond for up to one second from the start of the write,
// the directory's file as any other.
const HoldCase kHolds[] = {
    {"held briefly: written after retries", false, false, 200, true},
    {"held past the retries: this write is lost", false, false, 2500, false},
    {"inside the directory, held at the write that moves there", true, true, 200, true},
    {"inside the directory, held at a later write", true, false, 200, true},
    {"inside the directory, held past the retries", true, false, 2500, false},
};

// The writer's notices to the debugger while a patch of the executable's import is in
// place (GoogleTest sends its failure reports there too).
std::vector<std::string> g_debuggerTexts;

VOID WINAPI KeepDebuggerText(LPCSTR text) {
    if (text && std::strncmp(text, "\nVornTrace:", 11) == 0)
        g_debuggerTexts.push_back(text);
}

TEST(TraceWriterFile, SharingViolationIsRetriedForOneSecond) {
    buffers_test::ImportPatch debugger("kernel32.dll", "OutputDebugStringA",
                                       reinterpret_cast<void*>(KeepDebuggerText));
    ASSERT_TRUE(debugger.ok());
    for (const HoldCase& c : kHolds) {
        SCOPED_TRACE(c.name);
        g_debuggerTexts.clear();
        std::string path = FreshTracePath("held");
        std::string file = path;
        if (c.inDirectory) {
            file = path + "\\trace_held.txt";
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS);
            DeleteFileA(file.c_str());
        }
        TestModule a;
        InitModule(&a, path);
        CSharedTraceLog log(&a.module);
        CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
        ASSERT_NE(nullptr, writer);
        std::string before;
        if (c.inDirectory && !c.heldAtFirst) {
            writer->Append("first ", &a.module);
            writer->Flush(FALSE);
            ASSERT_EQ(0, writer->m_bDirectoryFallback);
            before = std::string(kBom) + "first ";
        }
        HeldFile held = {file, c.holdMs, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        HANDLE thread = CreateThread(nullptr, 0, HoldFile, &held, 0, nullptr);
        ASSERT_NE(nullptr, thread);
        WaitForSingleObject(held.ready, 5000);
        writer->Append("held", &a.module);
        writer->Flush(FALSE);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        CloseHandle(held.ready);
        std::string expected =
            c.written ? (before.empty() ? kBom : before) + std::string("held") : before;
        EXPECT_EQ(expected, ReadText(file));
        // A text given up is not lost in silence.
        std::vector<std::string> notices;
        if (!c.written) {
            notices.push_back("\nVornTrace: 4 bytes of trace text not written to " + file +
                              " (error 32)\n");
        }
        EXPECT_EQ(notices, g_debuggerTexts);
        log.Detach();
        if (c.inDirectory) {
            DeleteFileA(file.c_str());
            RemoveDirectoryA(path.c_str());
        }
    }
}

// WriteFile failing, or writing only half of what it is given through the real one.
bool g_writeFails = false;
using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFileFn g_realWriteFile = nullptr;

BOOL WINAPI FailingOrShortWrite(HANDLE file, LPCVOID data, DWORD length, LPDWORD written,
                                LPOVERLAPPED overlapped) {
    if (g_writeFails) {
        *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return g_realWriteFile(file, data, length / 2, written, overlapped);
}

// A write the file does not take whole is not lost in silence either.
TEST(TraceWriterFile, AWriteTheFileRefusesIsReported) {
    buffers_test::ImportPatch debugger("kernel32.dll", "OutputDebugStringA",
                                       reinterpret_cast<void*>(KeepDebuggerText));
    ASSERT_TRUE(debugger.ok());
    struct Case {
        const char* name;
        bool fails;
        const char* notice;
    };
    const Case kCases[] = {
        {"the write fails", true, " bytes of trace text not written to "},
        {"the write is short", false, " bytes of trace text not written to "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_debuggerTexts.clear();
        const std::string path = FreshTracePath("refused");
        TestModule a;
        InitModule(&a, path);
        CSharedTraceLog log(&a.module);
        CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
        ASSERT_NE(nullptr, writer);
        {
            g_writeFails = c.fails;
            buffers_test::ImportPatch write("kernel32.dll", "WriteFile",
                                            reinterpret_cast<void*>(FailingOrShortWrite));
            ASSERT_TRUE(write.ok());
            g_realWriteFile = reinterpret_cast<WriteFileFn>(write.original());
            writer->Append("refused text", &a.module);
            writer->Flush(FALSE);
        }
        const std::string lost = c.fails ? "12" : "6";
        ASSERT_EQ(1u, g_debuggerTexts.size());
        EXPECT_EQ(0u, g_debuggerTexts[0].find("\nVornTrace: " + lost + c.notice + path))
            << g_debuggerTexts[0];
        log.Detach();
        DeleteFileA(path.c_str());
    }
}

struct LineWriter {
    CTraceWriter* writer;
    const TraceModule* module;
    char tag;
};

constexpr int kLinesEach = 400;

DWORD WINAPI WriteLinesOneByOne(void* p) {
    auto* w = static_cast<LineWriter*>(p);
    for (int i = 0; i < kLinesEach; i++) {
        char line[32];
        std::snprintf(line, sizeof(line), "%c %04d\n", w->tag, i);
        w->writer->Append(line, w->module);
        w->writer->Flush(FALSE);
    }
    return 0;
}

// Two writers of one file (as two processes have) write line by line at the same time,
// so each often finds the file open by the other: every line is kept, in order, inside
// the directory as well as in a plain file.
TEST(TraceWriterFile, TwoWritersOfOneFileKeepEveryLine) {
    for (bool inDirectory : {false, true}) {
        SCOPED_TRACE(inDirectory ? "inside the directory" : "plain file");
        std::string path = FreshTracePath("two_writers");
        std::string file = path;
        if (inDirectory) {
            file = path + "\\trace_two_writers.txt";
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS);
            DeleteFileA(file.c_str());
        }
        TestModule a, b;
        InitModule(&a, path);
        InitModule(&b, path);
        // Another tag, another block: a writer of its own for the same file.
        CSharedTraceLog logA(&a.module), logB(&b.module);
        LineWriter writers[2] = {{logA.GetWriter(a.path, kTraceMappingTag), &a.module, 'a'},
                                 {logB.GetWriter(b.path, kTraceMappingTag + 1), &b.module, 'b'}};
        ASSERT_NE(nullptr, writers[0].writer);
        ASSERT_NE(nullptr, writers[1].writer);
        ASSERT_NE(writers[0].writer, writers[1].writer);
        HANDLE threads[2];
        for (int i = 0; i < 2; i++) {
            threads[i] = CreateThread(nullptr, 0, WriteLinesOneByOne, &writers[i], 0, nullptr);
            ASSERT_NE(nullptr, threads[i]);
        }
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0),
                  WaitForMultipleObjects(2, threads, TRUE, 60000));
        for (HANDLE t : threads)
            CloseHandle(t);
        logA.Detach();
        logB.Detach();

        // Each writer's line numbers, in the order the file holds them.
        std::vector<int> numbers[2];
        std::string text = ReadText(file);
        size_t at = text.compare(0, 3, kBom) == 0 ? 3 : 0;
        int lines = 0;
        for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
            lines++;
            char tag = 0;
            int number = -1;
            if (std::sscanf(text.c_str() + at, "%c %d", &tag, &number) == 2 &&
                (tag == 'a' || tag == 'b'))
                numbers[tag == 'a' ? 0 : 1].push_back(number);
        }
        EXPECT_EQ(2 * kLinesEach, lines);
        for (int w = 0; w < 2; w++) {
            std::vector<int> expected(kLinesEach);
            for (int i = 0; i < kLinesEach; i++)
                expected[i] = i;
            EXPECT_TRUE(numbers[w] == expected)
                << writers[w].tag << ": " << numbers[w].size() << " of " << kLinesEach
                << " lines, in order: "
                << (std::is_sorted(numbers[w].begin(), numbers[w].end()) ? "yes" : "no");
        }
        if (inDirectory) {
            DeleteFileA(file.c_str());
            RemoveDirectoryA(path.c_str());
        }
    }
}

TEST(TraceWriterRelease, WaitsForTheWriterLockAndWritesThePendingText) {
    std::string path = FreshTracePath("lock_held");
    SharedWriterPair pair(path);
    CTraceWriter* writer = pair.writer;
    ASSERT_NE(nullptr, writer);
    TestModule& a = pair.a;
    CSharedTraceLog &logA = pair.logA, &logB = pair.logB;
    writer->Append("pending", &a.module);
    ASSERT_EQ(&a.module, writer->m_pTimerOwner);

    LockHeldOnAnotherThread held(&writer->m_lock, 1500);
    ASSERT_TRUE(held.ok());
    DWORD start = GetTickCount();
    logA.Detach();
    DWORD took = GetTickCount() - start;
    // A waited for the lock however long it was held, wrote what was pending and took
    // its timer down: nothing of A's is left for B's code or for a tick.
    EXPECT_GE(took, 1400u);
    EXPECT_EQ(std::string(kBom) + "pending", ReadText(path));
    EXPECT_EQ(nullptr, writer->m_hTimerQueue);
    EXPECT_EQ(nullptr, writer->m_pTimerOwner);
    EXPECT_EQ(1, writer->m_cRef);
    logB.Detach();
}

// The test holds the block's spin lock as another module of the process would.
class HeldSpin {
public:
    explicit HeldSpin(const WCHAR* path) {
        m_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, MappingName(path).c_str());
        if (m_mapping)
            m_block = static_cast<SharedTraceBlock*>(
                MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedTraceBlock)));
        if (m_block)
            InterlockedIncrement(&m_block->nSpin);
    }
    ~HeldSpin() {
        Give();
        if (m_mapping)
            CloseHandle(m_mapping);
    }
    bool ok() const { return m_block != nullptr; }
    void Give() {
        if (!m_block)
            return;
        InterlockedDecrement(&m_block->nSpin);
        UnmapViewOfFile(m_block);
        m_block = nullptr;
    }

private:
    HANDLE m_mapping = nullptr;
    SharedTraceBlock* m_block = nullptr;
};

DWORD WINAPI DetachOnThisThread(void* log) {
    static_cast<CSharedTraceLog*>(log)->Detach();
    return 0;
}

TEST(TraceWriterRelease, DetachWaitsForTheBlocksLockHoweverLong) {
    std::string path = FreshTracePath("spin_held");
    SharedWriterPair pair(path);
    CTraceWriter* writer = pair.writer;
    ASSERT_NE(nullptr, writer);
    TestModule& a = pair.a;
    CSharedTraceLog &logA = pair.logA, &logB = pair.logB;
    HeldSpin spin(a.path);
    ASSERT_TRUE(spin.ok());
    HANDLE thread = CreateThread(nullptr, 0, DetachOnThisThread, &logA, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // Well past the second after which the release used to go on without the lock.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread, 1500));
    EXPECT_EQ(2, writer->m_cRef);
    spin.Give();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_EQ(1, writer->m_cRef);
    logB.Detach();
}

TEST(TraceWriterRelease, TwoThreadsDetachingOneModuleDropOneReference) {
    std::string path = FreshTracePath("double_detach");
    TestModule a, b, c;
    InitModule(&a, path);
    InitModule(&b, path);
    InitModule(&c, path);
    CSharedTraceLog logA(&a.module), logB(&b.module), logC(&c.module);
    CTraceWriter* writer = logA.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(writer, logB.GetWriter(b.path, kTraceMappingTag));
    ASSERT_EQ(writer, logC.GetWriter(c.path, kTraceMappingTag));
    ASSERT_EQ(3, writer->m_cRef);
    // Both threads arrive while the block is held, so both find A attached.
    HeldSpin spin(a.path);
    ASSERT_TRUE(spin.ok());
    HANDLE threads[2];
    for (HANDLE& t : threads) {
        t = CreateThread(nullptr, 0, DetachOnThisThread, &logA, 0, nullptr);
        ASSERT_NE(nullptr, t);
    }
    Sleep(200);
    spin.Give();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForMultipleObjects(2, threads, TRUE, 10000));
    for (HANDLE t : threads)
        CloseHandle(t);
    EXPECT_EQ(2, writer->m_cRef);
    EXPECT_EQ(nullptr, logA.m_pWriter);
    logB.Detach();
    logC.Detach();
}

// HeapAlloc of this executable fails for the countdown-th call from now (1: the next).
int g_nHeapAllocCountdown = 0;
void* g_pfnHeapAlloc = nullptr;

LPVOID WINAPI CountdownHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (g_nHeapAllocCountdown > 0 && --g_nHeapAllocCountdown == 0)
        return nullptr;
    return reinterpret_cast<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_pfnHeapAlloc)(heap, flags,
                                                                                    bytes);
}

class HeapFailures : public ::testing::Test {
protected:
    void SetUp() override {
        m_patch = new buffers_test::ImportPatch("kernel32.dll", "HeapAlloc",
                                                reinterpret_cast<void*>(CountdownHeapAlloc));
        ASSERT_TRUE(m_patch->ok());
        g_pfnHeapAlloc = m_patch->original();
        g_nHeapAllocCountdown = 0;
    }
    void TearDown() override {
        g_nHeapAllocCountdown = 0;
        delete m_patch;
    }
    buffers_test::ImportPatch* m_patch = nullptr;
};

TEST_F(HeapFailures, WriterThatCannotBeMadeLeavesTheModuleUnattached) {
    std::string path = FreshTracePath("no_writer");
    TestModule a;
    InitModule(&a, path);
    CSharedTraceLog log(&a.module);
    g_nHeapAllocCountdown = 1;  // the writer itself
    EXPECT_EQ(nullptr, log.GetWriter(a.path, kTraceMappingTag));
    EXPECT_EQ(nullptr, log.m_hMapping);
    // The next line tries again.
    CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, writer);
    EXPECT_EQ(1, writer->m_cRef);
    log.Detach();
}

TEST_F(HeapFailures, LineWithoutRoomIsLostAndTheNextOneIsKept) {
    std::string path = FreshTracePath("no_room");
    TestModule a;
    InitModule(&a, path);
    CSharedTraceLog log(&a.module);
    CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, writer);
    g_nHeapAllocCountdown = 1;  // the pending text's block
    writer->Append("lost\n", &a.module);
    EXPECT_EQ(nullptr, writer->m_pending.pData);
    EXPECT_EQ(0, writer->m_pending.nSize);
    writer->Append("kept\n", &a.module);
    writer->Flush(FALSE);
    EXPECT_EQ(std::string(kBom) + "kept\r\n", ReadText(path));
    log.Detach();
}

TEST_F(HeapFailures, StopwatchLabelThatCannotBeCopied) {
    HRESULT hr = S_OK;
    g_nHeapAllocCountdown = 1;
    CStopwatch watch("label %s", -1, &hr);
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_EQ(nullptr, watch.m_pLabel);
    EXPECT_EQ(-1, watch.m_Start);  // not started
    g_nHeapAllocCountdown = 1;
    EXPECT_EQ(E_OUTOFMEMORY, watch.RestartWithLabel("again %s"));
    EXPECT_EQ(S_OK, watch.RestartWithLabel(nullptr));
}

}  // namespace
}  // namespace trace_test
