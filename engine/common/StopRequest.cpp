/*
 * Keeps the stop signal in one process-wide atomic, where 0 means none and a later request
 * overwrites an earlier one.
 */
#include "common/StopRequest.h"

#include <atomic>

namespace quillon {

namespace {

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

}  // namespace

void requestStop(int signal) { g_stopSignal = signal; }
void clearStopRequest() { g_stopSignal = 0; }
int stopRequested() { return g_stopSignal; }

}  // namespace quillon
