// A second thread that reads the folders a walk will visit soon, so that the walk finds them read.
#pragma once

#include "DirSearch.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Reads the folders a walk asks for, each by the call the walk itself makes (opened by its parent's handle,
// no link followed, checked to be on the walk's drive), and hands each listing read in full to the walk
// when it comes to that folder. A listing that failed in any way is dropped: the walk reads that folder
// itself, so that what it reports is its own. The walk never waits long for it: a folder not read yet is
// the walk's to read, one being read is waited for a moment (asleep after a few
// microseconds), and past it read by the walk too, what the
// reader makes of it thrown away. At most a few folders are asked for at once, and a listing of many
// entries is not kept, so that what is read ahead holds few handles and little memory. All but the reading is
// the walk's thread's: it asks, takes and stops; handles opened here count with its own.
class TReadAhead {
public:
    // Starts the thread; every folder read must be on `drive`.
    TReadAhead(const TVolumeId& drive, size_t slots);
    // Stops and joins it.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Whether it still reads: it stops for good when it runs out of handles, or when stopped.
    bool Running() const { return !stopped_.load(std::memory_order_relaxed); }
    // Whether another folder may be asked for now.
    bool HasRoom();
    // Whether the entry `name` of the folder `parent` (the walk's own number for it, never 0 and never
    // reused, unlike an address) is asked for already.
    bool Asked(uint64_t parent, std::string_view name) const { return Find(parent, name) != nullptr; }
    // Asks for the subfolder `name` of `parent`, open as `handle`; only when HasRoom(). Wake() then.
    void Ask(uint64_t parent, std::shared_ptr<TDirHandle> handle, std::string_view name);
    // Wakes the readers that sleep, once for all the folders asked for in one step; starts another
    // reader first when a read has waited for the disk.
    void Wake();
    // How many read at once at most.
    size_t Readers() const { return readers_.size(); }
    static constexpr size_t MostReaders = 4;
    // The listing of that subfolder, read in full; else nullptr, and it is the walk's to read.
    std::shared_ptr<TDirectory> Take(uint64_t parent, std::string_view name);
    // Takes a listing back, once the walk is done with it, so that its room serves another read.
    void GiveBack(std::shared_ptr<TDirectory> listing);
    // Stops the thread and lets go of every handle and listing it holds; false when it had stopped already.
    bool Stop();

private:
    // Free -> Asked (the walk) -> Reading (the reader) -> Read or Failed (the reader) -> Free (the walk);
    // the walk takes an asked one back (Asked -> Free) or gives up on one being read (Reading -> Dropped,
    // which the reader turns into Gone once it is done with it, and the walk then into Free).
    enum class TState : uint8_t { Free, Asked, Reading, Read, Failed, Dropped, Gone };
    struct TSlot {
        std::atomic<TState> state{TState::Free};
        // The walk's thread's alone: the folder asked for, nullptr while free or given up on.
        uint64_t parent = 0;
        bool used = false;
        std::string name;
        // When it was asked for: the oldest is read first. The reader compares it before it claims the
        // slot, while the walk may be asking for another folder in it.
        std::atomic<uint64_t> order{0};
        std::shared_ptr<TDirHandle> handle;   // the parent's, until the reader is done with it
        std::shared_ptr<TDirectory> listing;  // read into by the reader, the walk's once read
        // Handles the walk is done with, for the reader to let go of (close, unless the walk keeps them).
        std::vector<std::shared_ptr<TDirHandle>> closing;
    };

    // Each reader's own, while it reads the subfolders of a folder ahead: a local of its Run, not a
    // thread_local, whose end at a thread's exit the Windows build's runtime does not always get through.
    struct TWarming {
        std::shared_ptr<TDirHandle> folder;
        std::vector<std::string> names;
        TDirectory scratch;
    };
    // The slot asked for that folder.
    TSlot* Find(uint64_t parent, std::string_view name) const;
    // Makes a slot free again, once neither thread needs it.
    void Free(TSlot& slot);
    void Run();
    // The oldest slot asked for, now the reader's; nullptr when none is.
    TSlot* Claim();
    void Read(TSlot& slot, TWarming& warming);
    void ReadListing(TSlot& slot, TWarming& warming);
    // Waits for something to read, or to stop; false to stop.
    bool AwaitWork();
    // Waits a moment for the reader to end its read of `slot`, spinning only a few microseconds of it;
    // `state` is the slot's state when it returns.
    void AwaitRead(const TSlot& slot, TState& state);
    // Wakes the walk, when it sleeps in AwaitRead.
    void ReadEnded();
    // Whether a slot is asked for and not yet claimed.
    bool HasWork() const;
    // Once reads wait for the disk: notes the subfolders of a folder just read, then reads each, while
    // nothing is asked for, and lets go of what it read, so that the walk finds their blocks in memory.
    void NoteSubfolders(const TDirectory& listing, TWarming& warming);
    void WarmSubfolders(TWarming& warming);

    const TVolumeId drive_;
    std::atomic<int>* const counter_;  // the walk's count of open handles
    mutable std::vector<TSlot> slots_;
    size_t used_ = 0;  // slots not free: only the walk's thread frees or fills them
    uint64_t asked_ = 0;
    std::atomic<bool> stopped_{false};  // set by either thread
    std::atomic<bool> stop_{false};     // the reader is to stop
    // Each thread spins a few microseconds for the other before it sleeps, and each wakes the other only
    // when it sleeps: a small folder is read in microseconds, and a wake-up costs a few.
    std::atomic<int> sleepers_{0};        // readers asleep
    std::atomic<bool> walkWaits_{false};  // the walk sleeps in AwaitRead
    // The reader's sleep. A lock and a condition, not an atomic wait: the C++ library of the Windows build
    // can lose an atomic's notification (it waits on a condition of its own there), and a reader asleep
    // through the walk's stop would hold the walk's end for ever.
    std::mutex sleep_;
    std::condition_variable woken_;
    std::condition_variable readDone_;                  // the walk's sleep, under the same lock
    std::vector<std::shared_ptr<TDirectory>> spare_;    // listings given back, for their room: the walk's
    std::vector<std::shared_ptr<TDirHandle>> toClose_;  // the walk's, until the next folder asked for
    // The readers: one at first, and another each time a read has waited for the disk (see Wake), up to
    // MostReaders, so that a cold disk has several reads in flight. Started and joined by the walk's thread.
    std::vector<std::thread> readers_;
    std::atomic<bool> blocked_{false};  // a read waited for the disk since the last reader started
    std::atomic<bool> cold_{false};     // reads have waited for the disk, in this run
    std::atomic<unsigned> blockedReads_{0};
};

// For tests: called on the reader's thread with the name of each folder it is about to read (done false)
// and once it has read it or failed (done true), so that a test can hold the reader until it has changed
// the tree, or change it only once the reader is done: the order of the two is then the test's, not chance's.
// Set it before a walk starts and clear it after the walk has ended.
void SetReadAheadHookForTests(std::function<void(std::string_view name, bool done)> hook);
