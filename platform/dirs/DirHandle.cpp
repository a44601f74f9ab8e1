// The per-thread count of open folder handles, the same on every system; the handles' system calls are the
// twins' (Directory_posix.cpp, Directory_win.cpp).
#include "DirHandle.h"

#include <atomic>

thread_local std::atomic<int> TDirHandle::live_{0};
thread_local std::atomic<int>* TDirHandle::countInto_ = nullptr;

int TDirHandle::Live()
{
    return Counter()->load(std::memory_order_relaxed);
}

std::atomic<int>* TDirHandle::Counter()
{
    return countInto_ ? countInto_ : &live_;
}

void TDirHandle::CountWith(std::atomic<int>* counter)
{
    countInto_ = counter;
}
