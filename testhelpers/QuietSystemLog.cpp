// Compiled into every test program that links the test helpers (testhelpers/CMakeLists.txt): the lines
// its runs would write to the system log go nowhere (SystemLogForTests.h).
#include "SystemLogForTests.h"

namespace {

const bool quiet = [] {
    SetSystemLogForTests([](const std::string&) {});
    return true;
}();

}  // namespace
