/*
 * Forwards to the COM task allocator after asking a failure hook whether this attempt should fail.
 * Allocation and reallocation share the hook's process-wide counters; freeing does not touch them.
 * A plan is armed by a skip count of 0 or more and disarmed by -1.
 */
#include "baseclasses/task_mem.h"

#include <atomic>

namespace {

std::atomic<long> g_attempts{0};
std::atomic<long> g_skip{-1};  // -1: no failure planned
std::atomic<long> g_failures{0};

// Counts one attempt and says whether the hook makes it fail.
bool InjectedFailure() {
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    long skip = g_skip.load(std::memory_order_relaxed);
    if (skip < 0) {
        return false;
    }
    if (skip > 0) {
        g_skip.store(skip - 1, std::memory_order_relaxed);
        return false;
    }
    // With skip 2 and count 1, two attempts lower skip to 0, the third fails and lowers failures
    // to 0, and the fourth disarms the plan and succeeds.
    long failures = g_failures.load(std::memory_order_relaxed);
    if (failures == 0) {
        g_skip.store(-1, std::memory_order_relaxed);
        return false;
    }
    // A negative count is never lowered, so the failures last until VtTaskMemFailNone or a new
    // plan.
    if (failures > 0) {
        g_failures.store(failures - 1, std::memory_order_relaxed);
    }
    return true;
}

}  // namespace

void* VtTaskMemAlloc(size_t cb) {
    if (InjectedFailure()) {
        return nullptr;
    }
    return CoTaskMemAlloc(cb);
}

void* VtTaskMemRealloc(void* pv, size_t cb) {
    if (InjectedFailure()) {
        return nullptr;
    }
    return CoTaskMemRealloc(pv, cb);
}

void VtTaskMemFree(void* pv) {
    CoTaskMemFree(pv);
}

void VtTaskMemFailAfter(long skip, long count) {
    g_failures.store(count, std::memory_order_relaxed);
    // A negative skip is raised to 0, because storing it would mean that no plan exists.
    g_skip.store(skip < 0 ? 0 : skip, std::memory_order_relaxed);
}

void VtTaskMemFailNone() {
    g_skip.store(-1, std::memory_order_relaxed);
    g_failures.store(0, std::memory_order_relaxed);
}

long VtTaskMemAttempts() {
    return g_attempts.load(std::memory_order_relaxed);
}
