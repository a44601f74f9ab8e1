// Stand-in for the system's handle of an open folder, shared by a walk and counted per thread, so that a walk
// can bound how many it holds.
#pragma once

#include "DirErrors.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

// An open directory that a walk may share: its subfolders are opened relative to it, which spares the
// system a lookup of the whole path for each one.
class TDirHandle {
public:
#if defined(_WIN32)
    using Native = void*;  // a HANDLE opened on the folder
#else
    using Native = int;
#endif
    // Takes over the open descriptor.
    explicit TDirHandle(Native fd) : fd_(fd), count_(Counter())
    {
        count_->fetch_add(1, std::memory_order_relaxed);
    }
    ~TDirHandle();
    TDirHandle(const TDirHandle&) = delete;
    TDirHandle& operator=(const TDirHandle&) = delete;

    // The descriptor, to open entries relative to it.
    Native Fd() const
    {
        return fd_;
    }
#if defined(_WIN32)
    // The folder's path, for the listing call that takes one; the open handle keeps it from being renamed meanwhile.
    std::string Path;
#endif
    // The subfolder `name` of `parent`, only to open folders below it; empty when it has gone, is now
    // a symbolic link or anything but a folder (ERROR_DIRECTORY), when another file system is mounted there
    // (where the system can tell in the same step: ERROR_NOT_SAME_DEVICE), or when it could not be opened
    // (`why` then says why).
    static std::shared_ptr<TDirHandle> OpenSubfolder(const TDirHandle& parent, const char* name,
                                                     TDirError* why = nullptr);
    // How many this thread has open, so that a walk can bound the descriptors it keeps: those a thread
    // opened on its behalf (see CountWith) included, wherever they are closed.
    static int Live();
    // The count of this thread, for a thread that opens handles on its behalf.
    static std::atomic<int>* Counter();
    // From now on the handles this thread opens count with `counter` (nullptr: its own again).
    static void CountWith(std::atomic<int>* counter);
    // How many handles this process may have open at once; SIZE_MAX where the system sets no such limit.
    static size_t Limit();
    // Makes room at once for `count` handles open at a time. The system's table of a process's handles
    // grows as they are opened, and once threads share it each growth waits for every processor (for
    // milliseconds): a walk that starts a thread grows it first.
    void MakeRoomFor(size_t count) const;

private:
    Native fd_;
    std::atomic<int>* count_;  // the count it was opened into, so that any thread may close it
    // Reached only from the source that defines them: a thread-local reached from other sources goes
    // through a wrapper that the undefined-behaviour checks misread in a thread of its own.
    static thread_local std::atomic<int> live_;
    static thread_local std::atomic<int>* countInto_;
};

#if !defined(_WIN32)
// For tests: false opens every folder below another as on a system that cannot open without leaving the
// parent's mount (the volume of the folder opened is asked after the open); true restores the default.
void UseOpenOnMountForTests(bool use);
#endif
