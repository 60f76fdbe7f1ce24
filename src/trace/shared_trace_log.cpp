#include "trace/shared_trace_log.h"

#include "buffers/buffer.h"

// TRUE while the process is ending (DLL_PROCESS_DETACH with lpReserved set): the other
// threads are gone, and any lock they held stays held.
extern "C" BOOLEAN NTAPI RtlDllShutdownInProgress(void);

static_assert(sizeof(void*) != 4 || sizeof(SharedTraceBlock) == 16,
              "every module of the process shares this layout");

namespace {

constexpr DWORD kSpinSleepMs = 10;

// No time limit: the holders are modules of this process, and a module that went on
// without the lock could free the writer under another one.
void TakeSpinLock(SharedTraceBlock* block) {
    while (InterlockedIncrement(&block->nSpin) > 1) {
        InterlockedDecrement(&block->nSpin);
        Sleep(kSpinSleepMs);
    }
}

SharedTraceBlock* MapBlock(HANDLE mapping) {
    return static_cast<SharedTraceBlock*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedTraceBlock)));
}

// TRUE when the block is this process's own. A block just made is zero-filled: the
// first module of the process to see it signs it, the id before the magic, so that a
// module reading the magic finds the id set. Anything else was made by someone else.
BOOL IsOwnBlock(SharedTraceBlock* block) {
    LONG self = static_cast<LONG>(GetCurrentProcessId());
    InterlockedCompareExchange(&block->nOwnerProcess, self, 0);
    InterlockedCompareExchange(&block->nMagic, kSharedTraceBlockMagic, 0);
    return block->nMagic == kSharedTraceBlockMagic && block->nOwnerProcess == self;
}

}  // namespace

CSharedTraceLog::CSharedTraceLog(const TraceModule* module)
    : m_hMapping(nullptr),
      m_pBlock(nullptr),
      m_pWriter(nullptr),
      m_bClosing(0),
      m_bRefused(0),
      m_pModule(module) {
    InitializeCriticalSection(&m_cs);
}

CSharedTraceLog::~CSharedTraceLog() {
    m_bClosing = 1;
    if (RtlDllShutdownInProgress()) {
        // Nothing may wait now; the process takes the writer and the block with it.
        CTraceWriter* writer = m_pWriter;
        if (writer)
            writer->WriteAtProcessEnd();
    } else {
        Detach();
    }
    DeleteCriticalSection(&m_cs);
}

CTraceWriter* CSharedTraceLog::GetWriter(const WCHAR* path, int tag) {
    CTraceWriter* writer = m_pWriter;
    if (writer)
        return writer;
    if (m_bClosing || m_bRefused || !path)
        return nullptr;
    EnterCriticalSection(&m_cs);
    if (m_pWriter || m_bRefused) {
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
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                           sizeof(SharedTraceBlock), reinterpret_cast<const char*>(name.m_pData));
    BOOL existed = mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    SharedTraceBlock* block = mapping ? MapBlock(mapping) : nullptr;
    // An existing mapping too small for the block is someone else's.
    BOOL foreign = block ? !IsOwnBlock(block) : existed;
    if (block && !foreign) {
        TakeSpinLock(block);
        writer = block->pWriter;
        if (!writer) {
            writer = CTraceWriter::Create(path);
            block->pWriter = writer;  // 0 stays when the writer cannot be made
        } else if (!CTraceWriter::IsWriter(writer)) {
            writer = nullptr;
            foreign = TRUE;  // a planted address: never followed
        }
        if (writer)
            writer->AddRef();
        InterlockedDecrement(&block->nSpin);
    }
    if (foreign)
        m_bRefused = 1;
    if (writer) {
        m_hMapping = mapping;
        m_pBlock = block;
        m_pWriter = writer;
    } else {
        if (block)
            UnmapViewOfFile(block);
        if (mapping)
            CloseHandle(mapping);
    }
    LeaveCriticalSection(&m_cs);
    return writer;
}

void CSharedTraceLog::Append(const WCHAR* path, int tag, const char* text) {
    EnterCriticalSection(&m_cs);
    CTraceWriter* writer = GetWriter(path, tag);
    if (writer)
        writer->Append(text, m_pModule);
    LeaveCriticalSection(&m_cs);
}

void CSharedTraceLog::Flush(const WCHAR* path, int tag) {
    EnterCriticalSection(&m_cs);
    CTraceWriter* writer = GetWriter(path, tag);
    if (writer)
        writer->Flush(FALSE);
    LeaveCriticalSection(&m_cs);
}

void CSharedTraceLog::Detach() {
    EnterCriticalSection(&m_cs);
    CTraceWriter* writer = m_pWriter;
    if (writer) {
        // Not under the block's lock: this may wait for the timer queue's thread.
        writer->Stop(m_pModule, m_bClosing);
        // The block's lock keeps another module from attaching to a writer that is
        // about to be destroyed, or from destroying it under this release.
        TakeSpinLock(m_pBlock);
        LONG remaining = writer->DropReference();
        // The next module to attach makes a new writer.
        if (remaining == 0 && m_pBlock->pWriter == writer)
            m_pBlock->pWriter = nullptr;
        InterlockedDecrement(&m_pBlock->nSpin);
        m_pWriter = nullptr;
        // No module holds it and none can find it now.
        if (remaining == 0)
            writer->Destroy(m_bClosing);
    }
    if (m_pBlock)
        UnmapViewOfFile(m_pBlock);
    m_pBlock = nullptr;
    if (m_hMapping)
        CloseHandle(m_hMapping);
    m_hMapping = nullptr;
    LeaveCriticalSection(&m_cs);
}
