// A non-visual component that lists the entries matching a name pattern in one directory or a whole tree.
#pragma once

#include "Component.h"
#include "FileIO.h"
#include "LineLists.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TNameMask;
class TDirectory;
class TWorkList;
struct TFolderNode;
struct TDirError;
struct TSearchRec;

// The special attributes a listed entry may carry, in the order of their bits.
enum TAttrOption { ffReadOnly, ffHidden, ffSysFile, ffVolumeID, ffDirectory };

// A set of TAttrOption in one byte: bit n stands for the option of ordinal n.
class TAttrOptions {
public:
    // The empty set.
    constexpr TAttrOptions() = default;
    // The set of the options given.
    constexpr TAttrOptions(std::initializer_list<TAttrOption> options)
    {
        for (TAttrOption o : options)
            bits_ |= static_cast<uint8_t>(1u << o);
    }
    // Whether the option is in the set.
    constexpr bool Contains(TAttrOption o) const { return (bits_ >> o) & 1u; }
    // The set as its byte: bit n for the option of ordinal n.
    constexpr uint8_t Bits() const { return bits_; }
    // Two sets are equal when they hold the same options.
    constexpr bool operator==(const TAttrOptions&) const = default;

private:
    uint8_t bits_ = 0;
};

// Raised before a directory is listed; setting Abort stops the run. NewPath is the walk's own, valid during
// the call: a handler that keeps it copies it.
using TNewPathEvent = std::function<void(TObject* Sender, const std::string& NewPath, bool& Abort)>;

// Why the walk left a folder out.
enum TSkipKind {
    skOtherDrive,  // another file system is mounted there (or was moved there during the walk)
    skUnreadable,  // it could not be opened or read for a reason other than access denied or gone
    skChanged,     // a folder when its parent was read, a link or not a folder when the walk came to open it
    skLineBreak,   // its name holds CR or LF, which a line of Files cannot carry: a folder, or a match
};
// Raised for a folder the walk leaves out, its path ending in "/" as OnNewPath's (an entry of skLineBreak has
// its own path); Reason is the system's text ("Input/output error", ...), "not on the searched drive", or for
// skChanged and skLineBreak the finder's own words ("changed during the search", "the name holds a line
// break"). Mount points the system's mount table names when the walk begins are left out without it: they
// are other drives by design, not surprises. An entry whose type or attributes cannot be read is raised
// too, as skUnreadable with its own path.
using TSkipPathEvent =
    std::function<void(TObject* Sender, const std::string& Path, TSkipKind Kind, const std::string& Reason)>;
// Raised, after a folder's matches are listed, for each entry that matches Filter and that the read-only rule
// (StrictRO) leaves out of Files, with its full path: what was found but is not the search's to hand on.
using TLeftOutEvent = std::function<void(TObject* Sender, const std::string& Path)>;

// For tests: a walk reads each folder in pieces of what one read into a buffer of this many bytes gives
// (at least 512), so that a small folder can exercise what a large one needs; 0 restores the default.
void SetListingPieceForTests(size_t bytes);

// Lists the entries of one folder, or of a whole tree, whose names match Filter and whose attributes pass
// the filter, into Files. A tree is walked through open folders: no link is followed below Directory.
class TzkFindFile : public TComponent {
public:
    // Default settings (see the fields below); the owner frees the finder with itself.
    explicit TzkFindFile(TComponent* AOwner);
    ~TzkFindFile() override;

    // Runs one search with the current settings; the results are Files and the totals.
    virtual void Execute();

    // Settings, read and written directly; a change from an event handler applies from the next step.
    TAttrOptions Attributes{ffReadOnly, ffHidden, ffSysFile};  // special attributes a listed entry may carry
    std::string Directory;       // where to search; it may be reached through a link its caller names
    std::string Filter = "*.*";  // name pattern, letter case ignored
    bool Recurse = false;        // also every folder below Directory
    bool Sorted = true;          // matches and folders in the order of the line-list comparison
    bool StrictRO = false;       // leave read-only entries out unless ffReadOnly is in Attributes

    // Events
    TNotifyEvent BeforeExecute;  // at the start of each run
    TNotifyEvent AfterExecute;   // at the end of each run, also after an abort
    TNewPathEvent OnNewPath;     // before each folder is listed, with its path ending in "/"
    TSkipPathEvent OnSkipPath;   // for each folder left out: another drive, unreadable, changed, a line break
    TLeftOutEvent OnLeftOut;     // for each match left out as read-only

    // Results of the last run
    TStringList* Files;      // one full path per listed entry, owned by the finder
    bool Aborted = false;    // set when an OnNewPath handler stopped the run
    uint32_t TotalSize = 0;  // sum of the listed entries' sizes, modulo 2^32
    int32_t DirCount = 0;    // listed entries that are folders
    int32_t FileCount = 0;   // listed entries that are not
    // The drive of a tree walk, as its start was opened: every folder listed, and so every file in Files, is
    // on it. None where the start could not be opened, and for a search of one folder (Recurse off).
    std::optional<TVolumeId> Drive;

private:
    struct TMatches;

    std::shared_ptr<const TNameMask> filterMask_;
    std::string filterMaskText_;

    // Walks the tree below `path`, each folder opened through its parent's open handle.
    void ScanTree(const std::string& path);
    // Lists the matches of the one folder `path`, which is not walked.
    void ScanDirectory(const std::string& path);
    // Lists one folder of a walk, `dir` its path, and queues its subfolders, piece after piece of `listing`,
    // its entries as the walk has read them; `failure` says why they could not be, when they could not.
    void ScanFolder(TWorkList& workList, const std::string& dir, const std::shared_ptr<TFolderNode>& folder,
                    const std::shared_ptr<TDirectory>& listing, TDirError failure, bool sorted);
    // Queues the subfolders of the piece `listing` holds of the open folder `folder`.
    void AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing,
                           const std::shared_ptr<TFolderNode>& folder, bool sorted);
    // Raises OnNewPath for the folder `dir`; false when the run is to stop.
    bool NewPath(const std::string& dir);
    // Gathers the entries of a search (begun with `found`) that are to be listed.
    void Collect(const std::string& dir, TSearchRec& rec, int found, TMatches& matches);
    // Lists a folder's matches and names what of it could not be looked at, or names it as unreadable.
    void Finish(const std::string& dir, const TDirectory* listing, const TDirError& failure, TMatches& matches);
    bool PassesReadOnlyRule(int attr) const;
    // Filter, prepared once for the folders that follow while it stays as it is.
    const std::shared_ptr<const TNameMask>& FilterMask();
    // Raises OnSkipPath for a folder (or an entry) left out.
    void Skip(const std::string& path, TSkipKind kind, const std::string& reason);
};
