#pragma once

#include <ostream>

namespace quillon::cli {

// The exit statuses of every command.
constexpr int kAllRead = 0;            // every page or image was read
constexpr int kSomePageFailed = 1;     // some page or image could not be read; the others were
constexpr int kUsageError = 2;         // wrong usage, or a data directory no page can be read with
constexpr int kStoppedBySignal = 128;  // plus the signal's number: 130 for SIGINT, 143 for SIGTERM

// The status a command ends with once its output is flushed: output that could not be written
// (a full disk) fails the command, whatever it read.
inline int afterFlushing(std::ostream& out, std::ostream& errors, const char* command, int status) {
    out.flush();
    if (out) return status;
    errors << "quillon " << command << ": the output could not all be written (is the disk full?)\n";
    return status == kAllRead ? kSomePageFailed : status;
}

}  // namespace quillon::cli
