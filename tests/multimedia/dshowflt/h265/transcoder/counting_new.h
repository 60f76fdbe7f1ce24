// Test-only: this executable's operator new and delete, replaced so that a test can
// make the n-th non-throwing allocation fail and count the blocks still alive.
#pragma once

namespace transcoder_test {

// failAt 1: the next non-throwing allocation fails; 2: the one after; ... Every
// non-throwing allocation is counted from here on.
void FailNothrowAllocationAt(long failAt);
// No more failures; answers how many non-throwing allocations were asked for since the
// last FailNothrowAllocationAt.
long StopFailingAllocations();
// Blocks allocated with new and not yet deleted, of every form.
long LiveAllocations();

}  // namespace transcoder_test
