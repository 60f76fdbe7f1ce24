/*
 * Replaces the global operator new and delete so that blocks are counted as they come and go.
 * Throwing and non-throwing forms share one malloc path that raises the live count, and the delete
 * forms lower it. Only non-throwing calls are numbered and can be made to fail, so a test arms a
 * failure, runs its code, then disarms it and reads the number.
 */
#include "counting_new.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

volatile LONG g_live = 0;
volatile LONG g_nothrowCalls = 0;
volatile LONG g_failAt = 0;  // 0: none fails

void* Allocate(std::size_t size) {
    // malloc(0) may answer null, which would look like a failure.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        InterlockedIncrement(&g_live);
    return block;
}

void* AllocateNothrow(std::size_t size) {
    LONG call = InterlockedIncrement(&g_nothrowCalls);
    // Exchanging 0 for 0 changes nothing; it is an atomic read.
    LONG failAt = InterlockedCompareExchange(&g_failAt, 0, 0);
    // Only one call fails: with failAt 2, calls 1 and 3 still succeed.
    if (failAt > 0 && call == failAt)
        return nullptr;
    return Allocate(size);
}

void Free(void* block) {
    if (block == nullptr)
        return;
    InterlockedDecrement(&g_live);
    std::free(block);
}

}  // namespace

namespace transcoder_test {

void FailNothrowAllocationAt(long failAt) {
    InterlockedExchange(&g_nothrowCalls, 0);
    InterlockedExchange(&g_failAt, failAt);
}

long StopFailingAllocations() {
    InterlockedExchange(&g_failAt, 0);
    return InterlockedCompareExchange(&g_nothrowCalls, 0, 0);
}

long LiveAllocations() {
    return InterlockedCompareExchange(&g_live, 0, 0);
}

}  // namespace transcoder_test

void* operator new(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNothrow(size);
}
void operator delete(void* block) noexcept {
    Free(block);
}
void operator delete[](void* block) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Free(block);
}
