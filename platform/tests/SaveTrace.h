// The system calls that make a save durable, as the test program sees them: its link wraps fsync, write,
// fallocate and renameat (and getrandom, to choose the random bytes the next calls get), so that a test can
// check their order and what they were given without any tool around the process.
#pragma once

#include <string>
#include <vector>

namespace savetrace {

// Starts recording. Each call is noted as one line naming the file or folder by its order of first
// appearance, "[1]", "[2]", ...: "reserve [1] 0+5", "write [1]", "flush [1]", "rename [1] to [2]/prefs.js",
// "flush [2]". Writes to one file in a row are noted once; only writes to regular files are noted.
void Start();

// Stops recording and gives the calls noted since Start, in order.
std::vector<std::string> Stop();

// The names renamed from (the first path of renameat) since Start, in order.
std::vector<std::string> RenamedFrom();

// The bytes the next calls of getrandom get, one entry per call, before the system's own again.
void GiveRandomBytes(std::vector<std::string> bytes);

}  // namespace savetrace
