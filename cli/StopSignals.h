#pragma once

#include "common/StopRequest.h"

namespace quillon::cli {

// While an object of this class lives, SIGINT and SIGTERM do not end the program: they only ask
// the work under way to stop, which it learns from stopRequested(). The handlers the program had
// before come back when the object goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void (*previousInterrupt_)(int);
    void (*previousTerminate_)(int);
};

}  // namespace quillon::cli
