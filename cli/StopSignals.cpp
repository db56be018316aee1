/*
 * Turns SIGINT and SIGTERM into a call of requestStop() for as long as a StopSignals object lives.
 */
#include "StopSignals.h"

#include <csignal>

namespace quillon::cli {

namespace {

extern "C" void onStopSignal(int signal) { requestStop(signal); }

}  // namespace

StopSignals::StopSignals() {
    // Cleared before the handlers go in; afterwards it could wipe out a signal just caught.
    clearStopRequest();
    previousInterrupt_ = std::signal(SIGINT, onStopSignal);
    previousTerminate_ = std::signal(SIGTERM, onStopSignal);
}

StopSignals::~StopSignals() {
    std::signal(SIGINT, previousInterrupt_);
    std::signal(SIGTERM, previousTerminate_);
}

}  // namespace quillon::cli
