#include "trace/shared_trace_log.h"

#include "buffers/buffer.h"

static_assert(sizeof(void*) != 4 || sizeof(SharedTraceBlock) == 8,
              "every module of the process shares this layout");

namespace {

constexpr DWORD kSpinSleepMs = 10;
constexpr DWORD kDetachSpinLimitMs = 1000;

void TakeSpinLock(SharedTraceBlock* block) {
    while (InterlockedIncrement(&block->nSpin) > 1) {
        InterlockedDecrement(&block->nSpin);
        Sleep(kSpinSleepMs);
    }
}

// TRUE when taken; FALSE once the limit has passed, the counter then left alone.
BOOL TakeSpinLockWithin(SharedTraceBlock* block, DWORD ms) {
    DWORD start = GetTickCount();
    while (InterlockedIncrement(&block->nSpin) > 1) {
        InterlockedDecrement(&block->nSpin);
        if (GetTickCount() - start > ms)
            return FALSE;
        Sleep(kSpinSleepMs);
    }
    return TRUE;
}

SharedTraceBlock* MapBlock(HANDLE mapping) {
    return static_cast<SharedTraceBlock*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedTraceBlock)));
}

}  // namespace

CSharedTraceLog::CSharedTraceLog(const TraceModule* module)
    : m_hMapping(nullptr), m_pWriter(nullptr), m_bClosing(0), m_pModule(module) {
    InitializeCriticalSection(&m_cs);
}

CSharedTraceLog::~CSharedTraceLog() {
    m_bClosing = 1;
    Detach();
    DeleteCriticalSection(&m_cs);
}

CTraceWriter* CSharedTraceLog::GetWriter(const WCHAR* path, int tag) {
    CTraceWriter* writer = m_pWriter;
    if (writer)
        return writer;
    if (m_bClosing || !path)
        return nullptr;
    EnterCriticalSection(&m_cs);
    if (m_pWriter) {
        writer = m_pWriter;
        LeaveCriticalSection(&m_cs);
        return writer;
    }
    // Process id, tag and path: the same file in the same process, the same block.
    // "%ls" is the wide string of the C99 formatter that CBuffer uses.
    CBuffer name;
    if (FAILED(
            name.Format("%08X.%d.%ls", static_cast<unsigned>(GetCurrentProcessId()), tag, path))) {
        LeaveCriticalSection(&m_cs);
        return nullptr;
    }
    for (int i = 0; i < name.m_nSize; i++) {
        if (name.m_pData[i] == '\\')
            name.m_pData[i] = '/';
    }
    m_hMapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                           sizeof(SharedTraceBlock), reinterpret_cast<const char*>(name.m_pData));
    if (!m_hMapping) {
        LeaveCriticalSection(&m_cs);
        return nullptr;
    }
    SharedTraceBlock* block = MapBlock(m_hMapping);
    if (!block) {
        CloseHandle(m_hMapping);
        m_hMapping = nullptr;
        LeaveCriticalSection(&m_cs);
        return nullptr;
    }
    TakeSpinLock(block);
    if (!block->pWriter)
        block->pWriter = CTraceWriter::Create();
    writer = block->pWriter;
    if (writer)
        writer->AddRef();
    m_pWriter = writer;
    InterlockedDecrement(&block->nSpin);
    UnmapViewOfFile(block);
    if (!writer) {
        CloseHandle(m_hMapping);
        m_hMapping = nullptr;
    }
    LeaveCriticalSection(&m_cs);
    return writer;
}

void CSharedTraceLog::Detach() {
    if (!m_hMapping)
        return;
    CTraceWriter* writer = m_pWriter;
    if (writer) {
        SharedTraceBlock* block = MapBlock(m_hMapping);
        if (block) {
            BOOL locked = TakeSpinLockWithin(block, kDetachSpinLimitMs);
            LONG remaining = writer->Release(m_pModule, m_bClosing);
            // The next module to attach makes a new writer.
            if (remaining == 0 && block->pWriter == writer)
                block->pWriter = nullptr;
            if (locked)
                InterlockedDecrement(&block->nSpin);
            UnmapViewOfFile(block);
        } else {
            writer->Release(m_pModule, m_bClosing);
        }
        m_pWriter = nullptr;
    }
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
}
