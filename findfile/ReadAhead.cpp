#include "ReadAhead.h"

#include <chrono>
#include <functional>
#include <utility>

namespace {

// A folder of more entries is not read ahead (its read stops there): the walk reads it itself, and what
// waits ahead of it stays small.
constexpr size_t MostEntriesKept = 1024;
// A listing given back is kept for the next folder only while its room is that of a small folder: one that
// read a large folder (or as much of one as it was allowed) would hold that room for the rest of the run.
constexpr size_t MostRoomKept = 4096;
// A read that takes this long has waited for the disk, most likely: another reader then pays, since one
// that waits for the disk takes no processor. At most MostReaders read at once.
constexpr std::chrono::microseconds BlockedTime(500);
constexpr unsigned BlockedReadsToCold = 4;

// How many handles of folders the walk is done with go with each folder asked for, to be closed by the
// reader; more are closed by the walk, so that what the reader holds stays bounded by its slots.
constexpr size_t MostClosedPerFolder = 2;

// How long the walk waits for a folder being read before it reads it itself: about the time of a few reads.
constexpr std::chrono::microseconds ReadWaitTime(100);
// The same once reads have waited for the disk: a read begun is then most likely waiting for it, and the
// walk's own read of that folder would wait for the same blocks.
constexpr std::chrono::milliseconds ColdReadWaitTime(20);
// How many subfolders of a folder read ahead are read too once reads wait for the disk, only for the disk's
// blocks to be in memory when the walk comes to them (their listings are not kept).
constexpr size_t MostWarmed = 64;
// How long either thread spins before it sleeps: a wake-up costs a few microseconds, and a processor spun
// on is one the other thread (or another process) may need.
constexpr std::chrono::microseconds SpinTime(5);

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `done()` or SpinTime has passed; whether it is done.
template <typename Done>
bool SpinUntil(Done done)
{
    const auto until = std::chrono::steady_clock::now() + SpinTime;
    for (unsigned n = 0;; ++n) {
        if (done())
            return true;
        if (n % 8 == 7 && std::chrono::steady_clock::now() > until)
            return false;
        Relax();
    }
}

// A test's look at the reader: see SetReadAheadHookForTests.
std::function<void(std::string_view, bool)> ReadHookForTests;

}  // namespace

void SetReadAheadHookForTests(std::function<void(std::string_view name, bool done)> hook)
{
    ReadHookForTests = std::move(hook);
}

TReadAhead::TReadAhead(const TVolumeId& drive, size_t slots)
    : drive_(drive), counter_(TDirHandle::Counter()), slots_(slots)
{
    readers_.emplace_back([this] { Run(); });
}

TReadAhead::~TReadAhead()
{
    Stop();
}

TReadAhead::TSlot* TReadAhead::Find(uint64_t parent, std::string_view name) const
{
    if (used_ == 0)
        return nullptr;
    for (TSlot& slot : slots_)
        if (slot.parent == parent && slot.name == name)
            return &slot;
    return nullptr;
}

void TReadAhead::Free(TSlot& slot)
{
    slot.closing.clear();
    if (slot.listing)
        GiveBack(std::move(slot.listing));
    slot.handle.reset();
    slot.parent = 0;
    slot.used = false;
    slot.state.store(TState::Free);
    --used_;
}

bool TReadAhead::HasRoom()
{
    if (!Running())
        return false;
    if (used_ < slots_.size())
        return true;
    for (TSlot& slot : slots_)
        if (slot.state.load() == TState::Gone)
            Free(slot);
    return used_ < slots_.size();
}

void TReadAhead::Ask(uint64_t parent, std::shared_ptr<TDirHandle> handle, std::string_view name)
{
    for (TSlot& slot : slots_) {
        if (slot.used)
            continue;
        slot.parent = parent;
        slot.used = true;
        slot.name = name;
        slot.handle = std::move(handle);
        if (spare_.empty()) {
            slot.listing = std::make_shared<TDirectory>();
        } else {
            slot.listing = std::move(spare_.back());
            spare_.pop_back();
        }
        slot.order.store(++asked_, std::memory_order_relaxed);
        ++used_;
        slot.state.store(TState::Asked);
        return;
    }
}

std::shared_ptr<TDirectory> TReadAhead::Take(uint64_t parent, std::string_view name)
{
    TSlot* slot = Find(parent, name);
    if (!slot)
        return nullptr;
    TState state = TState::Asked;
    if (slot->state.compare_exchange_strong(state, TState::Free)) {
        Free(*slot);  // not begun: the walk reads it now
        return nullptr;
    }
    // One being read is waited for a moment: a read begun ends sooner than one not begun. Past that
    // moment the walk reads it itself, and the reader lets go of its own read once done with it.
    if (state == TState::Reading)
        AwaitRead(*slot, state);
    if (state == TState::Reading && slot->state.compare_exchange_strong(state, TState::Dropped)) {
        slot->parent = 0;
        return nullptr;
    }
    std::shared_ptr<TDirectory> listing;
    if (state == TState::Read)
        listing = std::move(slot->listing);
    Free(*slot);
    return listing;
}

void TReadAhead::GiveBack(std::shared_ptr<TDirectory> listing)
{
    if (listing->Handle() && toClose_.size() < MostClosedPerFolder)
        toClose_.push_back(listing->Handle());
    listing->Close();
    if (listing.use_count() == 1 && listing->Room() <= MostRoomKept && spare_.size() < slots_.size())
        spare_.push_back(std::move(listing));
}

bool TReadAhead::Stop()
{
    if (readers_.empty())
        return false;
    stop_.store(true);
    {
        const std::lock_guard<std::mutex> lock(sleep_);
        woken_.notify_all();
    }
    for (std::thread& reader : readers_)
        reader.join();
    readers_.clear();
    stopped_ = true;
    for (TSlot& slot : slots_) {
        slot.state.store(TState::Free);
        slot.parent = 0;
        slot.used = false;
        slot.handle.reset();
        slot.listing.reset();
        slot.closing.clear();
    }
    toClose_.clear();
    used_ = 0;
    spare_.clear();
    return true;
}

TReadAhead::TSlot* TReadAhead::Claim()
{
    for (;;) {
        TSlot* next = nullptr;
        for (TSlot& slot : slots_)
            if (slot.state.load() == TState::Asked &&
                (!next || slot.order.load(std::memory_order_relaxed) < next->order.load(std::memory_order_relaxed)))
                next = &slot;
        if (!next)
            return nullptr;
        // The walk may have taken it back meanwhile, to read it itself.
        TState asked = TState::Asked;
        if (next->state.compare_exchange_strong(asked, TState::Reading))
            return next;
    }
}

bool TReadAhead::AwaitWork()
{
    const auto work = [this] {
        if (stop_.load())
            return true;
        for (const TSlot& slot : slots_)
            if (slot.state.load() == TState::Asked)
                return true;
        return false;
    };
    while (!SpinUntil(work)) {
        std::unique_lock<std::mutex> lock(sleep_);
        sleepers_.fetch_add(1);
        woken_.wait(lock, work);
        sleepers_.fetch_sub(1);
    }
    return !stop_.load();
}

void TReadAhead::AwaitRead(const TSlot& slot, TState& state)
{
    const auto done = [&] { return (state = slot.state.load()) != TState::Reading; };
    if (SpinUntil(done))
        return;
    std::unique_lock<std::mutex> lock(sleep_);
    walkWaits_.store(true);
    readDone_.wait_for(lock, cold_.load(std::memory_order_relaxed) ? ColdReadWaitTime : ReadWaitTime, done);
    walkWaits_.store(false);
}

void TReadAhead::ReadEnded()
{
    // As in Wake: the walk sees the slot's new state before it sleeps, or it is seen asleep here.
    if (walkWaits_.load()) {
        const std::lock_guard<std::mutex> lock(sleep_);
        readDone_.notify_one();
    }
}

void TReadAhead::Wake()
{
    // What was asked is seen by the reader before it sleeps, or the reader is seen asleep here: it looks
    // for work and sleeps under the lock, so the call to wake it cannot fall between the two.
    if (readers_.size() < MostReaders && blocked_.exchange(false, std::memory_order_relaxed) && Running())
        readers_.emplace_back([this] { Run(); });
    if (sleepers_.load() > 0) {
        const std::lock_guard<std::mutex> lock(sleep_);
        woken_.notify_all();
    }
}

void TReadAhead::Read(TSlot& slot, TWarming& warming)
{
    if (!ReadHookForTests) {
        ReadListing(slot, warming);
        return;
    }
    // The name is copied first: once read, the slot is the walk's, which may free it at once.
    const std::string name = slot.name;
    ReadHookForTests(name, false);
    ReadListing(slot, warming);
    ReadHookForTests(name, true);
}

void TReadAhead::ReadListing(TSlot& slot, TWarming& warming)
{
    slot.closing.clear();
    TDirectory& listing = *slot.listing;
    listing.ReadAtMost(MostEntriesKept);
    const auto start = std::chrono::steady_clock::now();
    const int code = listing.OpenAt(slot.handle, slot.name.c_str(), &drive_);
    // One slow read may be a reader the system let wait; several are a disk.
    if (std::chrono::steady_clock::now() - start > BlockedTime &&
        blockedReads_.fetch_add(1, std::memory_order_relaxed) + 1 >= BlockedReadsToCold) {
        blocked_.store(true, std::memory_order_relaxed);
        cold_.store(true, std::memory_order_relaxed);
    }
    slot.handle.reset();
    if (code == ERROR_TOO_MANY_OPEN_FILES) {
        // The walk needs the handles more: it reads the rest itself.
        stop_.store(true);
        stopped_.store(true);
    }
    const bool warm = code == 0 && cold_.load(std::memory_order_relaxed);
    if (warm)
        NoteSubfolders(listing, warming);
    TState reading = TState::Reading;
    if (code == 0 && slot.state.compare_exchange_strong(reading, TState::Read)) {
        ReadEnded();
        if (warm)
            WarmSubfolders(warming);
        return;
    }
    listing.Close();
    reading = TState::Reading;
    if (slot.state.compare_exchange_strong(reading, TState::Failed))
        ReadEnded();
    else
        slot.state.store(TState::Gone);  // the walk gave up on it: the slot is its to free again
}

void TReadAhead::NoteSubfolders(const TDirectory& listing, TWarming& warming)
{
    warming.folder = listing.Handle();
    warming.names.clear();
    for (size_t i = 0; i < listing.Count() && warming.names.size() < MostWarmed; ++i)
        if (listing.IsKnownSubdirectory(i))
            warming.names.emplace_back(listing.Name(i));
}

bool TReadAhead::HasWork() const
{
    for (const TSlot& slot : slots_)
        if (slot.state.load() == TState::Asked)
            return true;
    return false;
}

void TReadAhead::WarmSubfolders(TWarming& warming)
{
    warming.scratch.ReadAtMost(MostEntriesKept);
    for (const std::string& name : warming.names) {
        if (stop_.load() || HasWork())
            break;
        if (warming.scratch.OpenAt(warming.folder, name.c_str(), &drive_) == ERROR_TOO_MANY_OPEN_FILES)
            break;
        warming.scratch.Close();
    }
    warming.names.clear();
    warming.folder.reset();
}

void TReadAhead::Run()
{
    TDirHandle::CountWith(counter_);
    {
        TWarming warming;  // gone before the thread's count of handles is
        while (AwaitWork()) {
            if (TSlot* slot = Claim())
                Read(*slot, warming);
        }
    }
    TDirHandle::CountWith(nullptr);
}
