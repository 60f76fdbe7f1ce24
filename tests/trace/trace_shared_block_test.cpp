// The named block that leads a module to the shared writer is checked before anything
// it holds is used: a mapping of that name made by someone else, or one holding an
// address that is not a live writer, is never followed, and the module then runs with
// file output off.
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
    {"8 bytes of an older layout, an address first", 8, 0, Owner::Zero, Target::Static, false},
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
    {"all zero: a block just made, signed by the first module", sizeof(SharedTraceBlock), 0,
     Owner::Zero, Target::None, true},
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

}  // namespace
}  // namespace trace_test
