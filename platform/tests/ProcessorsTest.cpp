/*
 * Checks the processor count taken from a quota text and the one taken from a thread's affinity
 * mask. The quota cases are plain strings, while the mask case narrows a real mask and asks
 * UsableProcessors again.
 */
#include "Processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <thread>

struct TQuotaCase {
    std::string cpuMax;
    unsigned processors;
};

class QuotaProcessors : public ::testing::TestWithParam<TQuotaCase> {};

TEST_P(QuotaProcessors, AreThoseTheQuotaRunsInFull)
{
    EXPECT_EQ(ProcessorsOfQuota(GetParam().cpuMax), GetParam().processors) << GetParam().cpuMax;
}

// The quotient is rounded down, but not below one: 150000 over 100000 gives 1, and so does 50000
// over 100000. Zero means no limit was taken, be it from "max" or from a text that cannot be read
// as two positive numbers.
INSTANTIATE_TEST_SUITE_P(CpuMax, QuotaProcessors,
                         ::testing::Values(TQuotaCase{"max 100000\n", 0}, TQuotaCase{"100000 100000\n", 1},
                                           TQuotaCase{"150000 100000\n", 1}, TQuotaCase{"200000 100000\n", 2},
                                           TQuotaCase{"50000 100000\n", 1}, TQuotaCase{"1600000 100000", 16},
                                           TQuotaCase{"", 0}, TQuotaCase{"100000", 0}, TQuotaCase{"x 100000\n", 0},
                                           TQuotaCase{"100000 0\n", 0}, TQuotaCase{"-5 100000\n", 0}));

// The mask is the calling thread's: a thread allowed one processor is told one, whatever the machine has.
TEST(UsableProcessors, FollowTheAffinityMask)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&all));
    EXPECT_GE(allowed, UsableProcessors());
    EXPECT_GE(UsableProcessors(), 1U);

    // Pid 0 is the calling thread, so a thread of its own keeps the narrowed mask away from later
    // tests.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(UsableProcessors(), 1U);
    }).join();
}
