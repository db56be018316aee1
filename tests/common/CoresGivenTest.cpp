// The cores a batch's jobs default to: those the process may run on, not the machine's.
#include <gtest/gtest.h>

#include <sched.h>

#include "common/CoresGiven.h"

namespace quillon {
namespace {

TEST(CoresGiven, AreTheCoresTheAffinityAllows) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(coresGiven(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    // as `taskset -c N` gives one core
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(coresGiven(), 1u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

}  // namespace
}  // namespace quillon
