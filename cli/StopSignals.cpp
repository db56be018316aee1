#include "StopSignals.h"

#include <atomic>
#include <csignal>

namespace quillon::cli {

namespace {

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void requestStop(int signal) { g_stopSignal = signal; }

}  // namespace

StopSignals::StopSignals() {
    g_stopSignal = 0;
    previousInterrupt_ = std::signal(SIGINT, requestStop);
    previousTerminate_ = std::signal(SIGTERM, requestStop);
}

StopSignals::~StopSignals() {
    std::signal(SIGINT, previousInterrupt_);
    std::signal(SIGTERM, previousTerminate_);
}

int stopRequested() { return g_stopSignal; }

}  // namespace quillon::cli
