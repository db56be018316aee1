/*
 * Counts the cores in the process's affinity mask, with the thread library's figure as the
 * fallback.
 */
#include "common/CoresGiven.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace quillon {

unsigned coresGiven() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    // hardware_concurrency may return 0 when it cannot tell.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quillon
