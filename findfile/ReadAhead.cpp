#include "ReadAhead.h"

#include <chrono>
#include <utility>

namespace {

// A listing of more entries is dropped once read rather than held until the walk comes to it: the walk
// reads such a folder itself, and what waits ahead of it stays small.
constexpr size_t MostEntriesKept = 4096;

// How long a thread waits for the other before it goes to sleep: about the time of a few reads.
constexpr std::chrono::microseconds SpinTime(100);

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
        if (n % 64 == 63 && std::chrono::steady_clock::now() > until)
            return false;
        Relax();
    }
}

}  // namespace

TReadAhead::TReadAhead(const TVolumeId& drive, size_t slots)
    : drive_(drive), counter_(TDirHandle::Counter()), slots_(slots)
{
    thread_ = std::thread([this] { Run(); });
}

TReadAhead::~TReadAhead()
{
    Stop();
}

TReadAhead::TSlot* TReadAhead::Find(const void* parent, std::string_view name) const
{
    if (used_ == 0)
        return nullptr;
    for (TSlot& slot : slots_)
        if (slot.parent == parent && slot.name == name)
            return &slot;
    return nullptr;
}

void TReadAhead::Ask(const void* parent, std::shared_ptr<TDirHandle> handle, std::string_view name)
{
    for (TSlot& slot : slots_) {
        if (slot.parent)
            continue;
        slot.parent = parent;
        slot.name = name;
        slot.handle = std::move(handle);
        slot.order = ++asked_;
        ++used_;
        slot.state.store(TState::Asked);
        if (readerSleeps_.load()) {
            const std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_one();
        }
        return;
    }
}

std::shared_ptr<TDirectory> TReadAhead::Take(const void* parent, std::string_view name)
{
    TSlot* slot = Find(parent, name);
    if (!slot)
        return nullptr;
    TState asked = TState::Asked;
    if (!slot->state.compare_exchange_strong(asked, TState::Free) && asked == TState::Reading)
        AwaitRead(*slot);
    // The slot is the walk's again: free, read or failed.
    std::shared_ptr<TDirectory> listing = std::move(slot->listing);
    if (slot->state.load() != TState::Read && listing) {
        GiveBack(std::move(listing));
        listing = nullptr;
    }
    slot->handle.reset();
    slot->parent = nullptr;
    slot->state.store(TState::Free);
    --used_;
    return listing;
}

void TReadAhead::AwaitRead(const TSlot& slot)
{
    const auto read = [&slot] { return slot.state.load() != TState::Reading; };
    if (SpinUntil(read))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    walkSleeps_.store(true);
    done_.wait(lock, read);
    walkSleeps_.store(false);
}

void TReadAhead::GiveBack(std::shared_ptr<TDirectory> listing)
{
    listing->Close();
    if (listing.use_count() != 1 || listing->Count() > MostEntriesKept)
        return;
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(listing));
}

bool TReadAhead::Stop()
{
    if (!thread_.joinable())
        return false;
    stop_.store(true);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_one();
    }
    thread_.join();
    stopped_ = true;
    for (TSlot& slot : slots_) {
        slot.state.store(TState::Free);
        slot.parent = nullptr;
        slot.handle.reset();
        slot.listing.reset();
    }
    used_ = 0;
    spare_.clear();
    return true;
}

TReadAhead::TSlot* TReadAhead::Claim()
{
    for (;;) {
        TSlot* next = nullptr;
        for (TSlot& slot : slots_)
            if (slot.state.load() == TState::Asked && (!next || slot.order < next->order))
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
    if (!SpinUntil(work)) {
        std::unique_lock<std::mutex> lock(mutex_);
        readerSleeps_.store(true);
        wake_.wait(lock, work);
        readerSleeps_.store(false);
    }
    return !stop_.load();
}

std::shared_ptr<TDirectory> TReadAhead::SpareListing()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty())
        return std::make_shared<TDirectory>();
    std::shared_ptr<TDirectory> listing = std::move(spare_.back());
    spare_.pop_back();
    return listing;
}

void TReadAhead::Read(TSlot& slot)
{
    std::shared_ptr<TDirectory> listing = SpareListing();
    const int code = listing->OpenAt(slot.handle, slot.name.c_str(), &drive_);
    const bool kept = code == 0 && listing->Count() <= MostEntriesKept;
    if (!kept)
        listing->Close();
    slot.handle.reset();
    slot.listing = std::move(listing);
    if (code == ERROR_TOO_MANY_OPEN_FILES) {
        // The walk needs the handles more: it reads the rest itself.
        stop_.store(true);
        stopped_.store(true);
    }
    slot.state.store(kept ? TState::Read : TState::Failed);
    if (walkSleeps_.load()) {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_all();
    }
}

void TReadAhead::Run()
{
    TDirHandle::CountWith(counter_);
    while (AwaitWork()) {
        if (TSlot* slot = Claim())
            Read(*slot);
    }
    TDirHandle::CountWith(nullptr);
}
