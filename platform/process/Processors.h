// Stand-in for asking how many processors this process may use: a second thread pays only where one is free.
#pragma once

#include <string_view>

// How many processors this process may run on at once: those its affinity mask allows, and no more than its
// CPU quota (a container's or a service's: the cgroup's cpu.max, on this group and each above it) lets run
// in full. At least 1.
unsigned UsableProcessors();

// How many processors a cgroup's cpu.max text ("QUOTA PERIOD", or "max PERIOD" for none) lets run in full:
// 0 for no limit (or a text not understood), else at least 1.
unsigned ProcessorsOfQuota(std::string_view cpuMax);
