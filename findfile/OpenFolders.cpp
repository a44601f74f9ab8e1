#include "OpenFolders.h"

#include "Processors.h"
#include "WorkList.h"

#include <algorithm>
#include <vector>

namespace {

// Folders kept open for reopening their subfolders; beyond this the least recently used are closed. Half
// the usual limit of 1024 open files: enough for the depth of nearly any tree, so that few are reopened.
constexpr size_t MaxOpenFolders = 512;
size_t OpenFolderLimit = MaxOpenFolders;

// A second thread reads folders ahead of the walk once it has visited this many: its start, and what
// every system call costs more once a process has two threads, pay only over thousands of folders. It
// holds at most ReadAheadSlots folders asked for or read, and is asked for at most ReadAheadSiblings
// folders after the next one at a time (as many per reader, where reads wait for the disk): those asked
// for before a large subtree wait for the walk's return, and a few per level leave room for the levels
// below. It runs only while the process may open this many handles more than the walk keeps, so that it
// never leaves the walk short (each folder held may hold its parent's handle, and two the walk is done
// with; each reader two of its own while it reads subfolders ahead), and only where the process may run
// on a second processor (its affinity and its CPU quota): on one, the reader would take the walk's own time.
constexpr size_t ReadAheadAfter = 4096;
constexpr size_t ReadAheadSlots = ReadAheadFolders;
constexpr size_t ReadAheadSiblings = 4;
constexpr size_t ReadAheadHandles = 4 * ReadAheadSlots + 2 * TReadAhead::MostReaders + 64;
// Room for this many open handles is made before the reader starts: what the walk keeps and the reader holds,
// with room to spare for a process that has others open.
constexpr size_t OpenHandlesRoom = 4096;
TReadAheadUse ReadAheadUse = TReadAheadUse::WhenItPays;

}  // namespace

void SetOpenFolderLimitForTests(size_t limit)
{
    OpenFolderLimit = limit == 0 ? MaxOpenFolders : limit;
}

void SetReadAheadUse(TReadAheadUse use)
{
    ReadAheadUse = use;
}

TOpenFolders::TOpenFolders() : limit_(OpenFolderLimit) {}

bool TOpenFolders::CloseSome()
{
    if (recent_.size == 0)
        return false;
    const size_t keep = recent_.size / 2;
    limit_ = std::max<size_t>(1, keep);
    while (recent_.size > keep)
        CloseOldest();
    return true;
}

std::shared_ptr<TFolderNode> TOpenFolders::Enter(TQueuedDir dir, std::shared_ptr<TDirectory>& listing,
                                                 std::optional<TVolumeId>& drive, TDirError& failure)
{
    std::shared_ptr<TFolderNode> folder = NewFolder(std::move(dir), ++entered_);
    path_.Enter(*folder);
    if (!folder->parent) {
        if (Retrying([&] { return listing->Open(folder->name, true); }) == 0)
            drive = listing->Volume();
        return folder;
    }
    // A folder read ahead is taken whatever happens, so that its place is free again; its listing
    // serves only where the walk could have read the folder itself.
    std::shared_ptr<TDirectory> read = ahead_ ? ahead_->Take(folder->parent->serial, folder->name) : nullptr;
    if (const auto handle = HandleOf(folder->parent, failure)) {
        if (read)
            listing = std::move(read);
        else
            Retrying([&] { return listing->OpenAt(handle, folder->name.c_str(), &drive.value()); });
    } else if (read) {
        Done(std::move(read));
    }
    return folder;
}

std::shared_ptr<TDirHandle> TOpenFolders::HandleOf(const std::shared_ptr<TFolderNode>& node, TDirError& why)
{
    std::vector<std::shared_ptr<TFolderNode>> closed;
    std::shared_ptr<TFolderNode> open = node;
    while (open && !open->handle) {
        closed.push_back(open);
        open = open->parent;
    }
    if (!open)
        return nullptr;
    std::shared_ptr<TDirHandle> handle = open->handle;
    Keep(open, handle);
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        std::shared_ptr<TDirHandle> sub;
        Retrying([&] {
            sub = TDirHandle::OpenSubfolder(*handle, (*it)->name.c_str(), &why);
            return sub ? 0 : why.Code;
        });
        if (!sub)
            return nullptr;
        handle = std::move(sub);
        Keep(*it, handle);
    }
    return handle;
}

bool TOpenFolders::MayReadAhead()
{
    switch (ReadAheadUse) {
    case TReadAheadUse::Never:
        return false;
    case TReadAheadUse::Always:
        return true;
    case TReadAheadUse::WhenItPays:
        break;
    }
    if (visited_ < ReadAheadAfter) {
        if (++visited_ < ReadAheadAfter)
            return false;
        mayReadAhead_ = UsableProcessors() > 1 && TDirHandle::Limit() >= limit_ + ReadAheadHandles;
    }
    return mayReadAhead_;
}

void TOpenFolders::ReadAhead(const TWorkList& workList, const TVolumeId& drive)
{
    if (!ahead_ && !MayReadAhead())
        return;
    // The reader is woken once for all the folders asked for in a step.
    size_t seen = 0;
    bool asking = false;
    workList.Upcoming([&](const std::shared_ptr<TFolderNode>& parent, std::string_view name) {
        // Several readers, on a disk that makes them wait, are asked for as many more.
        if (++seen > ReadAheadSiblings * (ahead_ ? ahead_->Readers() : 1))
            return false;
        if (!parent->handle)
            return true;
        // Started with the first folder it can read ahead: down a chain of lone folders it never is.
        if (!ahead_) {
            parent->handle->MakeRoomFor(std::min(TDirHandle::Limit(), OpenHandlesRoom));
            ahead_ = std::make_unique<TReadAhead>(drive, ReadAheadSlots);
        }
        if (ahead_->Asked(parent->serial, name))
            return true;
        if (!ahead_->HasRoom())
            return false;
        asking = true;
        ahead_->Ask(parent->serial, parent->handle, name);
        return true;
    });
    if (asking)
        ahead_->Wake();
}
