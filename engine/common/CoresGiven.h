#pragma once

namespace quillon {

// The cores this process may run on: those its CPU affinity allows (taskset, a container's or a
// scheduler's share), not every core of the machine. At least 1.
unsigned coresGiven();

}  // namespace quillon
