#pragma once

namespace quillon::cli {

// The exit statuses of every command.
constexpr int kAllRead = 0;         // every page or image was read
constexpr int kSomePageFailed = 1;  // some page or image could not be read; the others were
constexpr int kUsageError = 2;      // wrong usage, or a data directory no page can be read with

}  // namespace quillon::cli
