// The named block that leads a module to the shared writer is checked before anything
// it holds is used: a mapping of that name made by someone else, or one holding an
// address that is not a live writer, is never followed, one that the module did not make
// and cannot validate is never written to, and the module then runs with file output
// off.
#include <gtest/gtest.h>

#include <cstring>

#include "trace/shared_trace_log.h"
#include "win32_file_support.h"

namespace trace_test {
namespace {

// What a planted address points at. A module that followed it would change it (the
// reference count of a writer lies inside).
BYTE g_staticTarget[sizeof(CTraceWriter)];

enum class Target { None, Static, HeapBlockWithoutSignature, Unmapped };
enum class Owner { Zero, Self, Other };

struct PlantCase {
    const char* name;
    DWORD size;  // of the mapping
    LONG magic;
    Owner owner;
    Target target;
    bool accepted;
};

const PlantCase kPlants[] = {
    // The older layout's second word is its spin counter: signing it would lock out
    // every module of that layout for ever.
    {"8 bytes of an older layout, an address first", 8, 0, Owner::Zero, Target::Static, false},
    {"8 bytes of an older layout, no writer yet", 8, 0, Owner::Zero, Target::None, false},
    {"no magic, an address", sizeof(SharedTraceBlock), 0x12345678, Owner::Self, Target::Static,
     false},
    {"another process's block", sizeof(SharedTraceBlock), kSharedTraceBlockMagic, Owner::Other,
     Target::None, false},
    {"signed, an address outside the heap", sizeof(SharedTraceBlock), kSharedTraceBlockMagic,
     Owner::Self, Target::Static, false},
    {"signed, a heap block that is no writer", sizeof(SharedTraceBlock), kSharedTraceBlockMagic,
     Owner::Self, Target::HeapBlockWithoutSignature, false},
    {"signed, an unmapped address", sizeof(SharedTraceBlock), kSharedTraceBlockMagic, Owner::Self,
     Target::Unmapped, false},
    {"all zero, made by someone else and never signed", sizeof(SharedTraceBlock), 0, Owner::Zero,
     Target::None, false},
    {"signed by this process, no writer yet", sizeof(SharedTraceBlock), kSharedTraceBlockMagic,
     Owner::Self, Target::None, true},
};

TEST(SharedTraceBlock, OnlyThisProcessesOwnBlockAndWriterAreFollowed) {
    for (const PlantCase& c : kPlants) {
        SCOPED_TRACE(c.name);
        std::string path = FreshTracePath("planted");
        TestModule a;
        InitModule(&a, path);
        HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            c.size, MappingName(a.path).c_str());
        ASSERT_NE(nullptr, mapping);
        auto* words = static_cast<ULONG_PTR*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_NE(nullptr, words);

        std::memset(g_staticTarget, 0xAB, sizeof(g_staticTarget));
        void* heapBlock = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CTraceWriter));
        ASSERT_NE(nullptr, heapBlock);
        ULONG_PTR address = 0;
        switch (c.target) {
            case Target::None:
                break;
            case Target::Static:
                address = reinterpret_cast<ULONG_PTR>(g_staticTarget);
                break;
            case Target::HeapBlockWithoutSignature:
                address = reinterpret_cast<ULONG_PTR>(heapBlock);
                break;
            case Target::Unmapped:
                address = 0x00001000;  // the first pages are never mapped
                break;
        }
        if (c.size == 8) {
            words[0] = address;  // the old layout: writer, spin counter
        } else {
            auto* block = reinterpret_cast<SharedTraceBlock*>(words);
            block->nMagic = c.magic;
            LONG self = static_cast<LONG>(GetCurrentProcessId());
            block->nOwnerProcess = c.owner == Owner::Zero   ? 0
                                   : c.owner == Owner::Self ? self
                                                            : self + 4;
            block->pWriter = reinterpret_cast<CTraceWriter*>(address);
        }

        BYTE planted[sizeof(SharedTraceBlock)];
        std::memcpy(planted, words, sizeof(planted));

        CSharedTraceLog log(&a.module);
        CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
        if (c.accepted) {
            ASSERT_NE(nullptr, writer);
            EXPECT_EQ(1, writer->m_cRef);
            log.Detach();
        } else {
            EXPECT_EQ(nullptr, writer);
            EXPECT_EQ(nullptr, log.m_hMapping);
            // The module stays off: later lines do not look again.
            EXPECT_EQ(nullptr, log.GetWriter(a.path, kTraceMappingTag));
            // A block the module did not make and could not validate is left as it was.
            EXPECT_EQ(0, std::memcmp(planted, words, sizeof(planted)));
        }
        BYTE expected[sizeof(CTraceWriter)];
        std::memset(expected, 0xAB, sizeof(expected));
        EXPECT_EQ(0, std::memcmp(expected, g_staticTarget, sizeof(expected)));
        std::memset(expected, 0, sizeof(expected));
        EXPECT_EQ(0, std::memcmp(expected, heapBlock, sizeof(expected)));
        HeapFree(GetProcessHeap(), 0, heapBlock);
        UnmapViewOfFile(words);
        CloseHandle(mapping);
    }
}

struct LateSignature {
    SharedTraceBlock* block;
    HANDLE ready;
};

// Signs the block 100 ms after it was found, as its maker would when it lost the
// processor between making the mapping and signing it.
DWORD WINAPI SignLater(void* p) {
    auto* late = static_cast<LateSignature*>(p);
    SetEvent(late->ready);
    Sleep(100);
    late->block->nOwnerProcess = static_cast<LONG>(GetCurrentProcessId());
    InterlockedExchange(&late->block->nMagic, kSharedTraceBlockMagic);
    return 0;
}

TEST(SharedTraceBlock, BlockThatItsMakerSignsAMomentLaterIsFollowed) {
    std::string path = FreshTracePath("late_signature");
    TestModule a;
    InitModule(&a, path);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(SharedTraceBlock), MappingName(a.path).c_str());
    ASSERT_NE(nullptr, mapping);
    LateSignature late = {static_cast<SharedTraceBlock*>(MapViewOfFile(
                              mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedTraceBlock))),
                          CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_NE(nullptr, late.block);
    HANDLE thread = CreateThread(nullptr, 0, SignLater, &late, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(late.ready, 5000);
    CSharedTraceLog log(&a.module);
    CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
    EXPECT_NE(nullptr, writer);
    EXPECT_EQ(writer, late.block->pWriter);
    log.Detach();
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(late.ready);
    UnmapViewOfFile(late.block);
    CloseHandle(mapping);
}

}  // namespace
}  // namespace trace_test
