#include "trace/shared_trace_log.h"

#include "buffers/buffer.h"

// TRUE while the process is ending (DLL_PROCESS_DETACH with lpReserved set): the other
// threads are gone, and any lock they held stays held.
extern "C" BOOLEAN NTAPI RtlDllShutdownInProgress(void);

static_assert(sizeof(void*) != 4 || sizeof(SharedTraceBlock) == 16,
              "every module of the process shares this layout");

namespace {

constexpr DWORD kSpinSleepMs = 10;
constexpr DWORD kSignatureWaitMs = 1000;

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

// A block this module has just made (zero-filled): the id first, then the magic, so
// that a module reading the magic finds the id set.
void SignNewBlock(SharedTraceBlock* block) {
    InterlockedExchange(&block->nOwnerProcess, static_cast<LONG>(GetCurrentProcessId()));
    InterlockedExchange(&block->nMagic, kSharedTraceBlockMagic);
}

// TRUE when a block that someone else made is this process's own, signed by the module
// of this process that made it. It is only read: a block of another layout (one whose
// second word is its spin counter) or of another maker is never written to. A block
// found unsigned may be one that its maker is about to sign, so it is read again for a
// while before it is refused.
BOOL IsSignedByThisProcess(const SharedTraceBlock* block) {
    DWORD start = GetTickCount();
    while (block->nMagic == 0 && GetTickCount() - start < kSignatureWaitMs)
        Sleep(1);
    return block->nMagic == kSharedTraceBlockMagic &&
           block->nOwnerProcess == static_cast<LONG>(GetCurrentProcessId());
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
    // Only the module that made the block signs it. An existing mapping that cannot be
    // mapped as a whole block is someone else's.
    BOOL foreign = existed;
    if (block && existed)
        foreign = !IsSignedByThisProcess(block);
    else if (block)
        SignNewBlock(block);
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
