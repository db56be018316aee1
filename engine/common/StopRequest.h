#pragma once

namespace quillon {

// Whether the program has been asked to stop (by SIGINT or SIGTERM, say). Work that can run long
// inside a library, drawing a page, asks between its steps and gives the page up. It is set from
// a signal handler, so it is a lock-free atomic and nothing more.
void requestStop(int signal);
void clearStopRequest();
// The signal that asked to stop, or 0.
int stopRequested();

}  // namespace quillon
