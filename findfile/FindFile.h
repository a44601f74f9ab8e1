// A non-visual component that lists the entries matching a name pattern in one directory or a whole tree.
#pragma once

#include "Component.h"
#include "LineLists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDirectory;

enum TAttrOption { ffReadOnly, ffHidden, ffSysFile, ffVolumeID, ffDirectory };

// A set of TAttrOption in one byte: bit n stands for the option of ordinal n.
class TAttrOptions {
public:
    constexpr TAttrOptions() = default;
    constexpr TAttrOptions(std::initializer_list<TAttrOption> options)
    {
        for (TAttrOption o : options)
            bits_ |= static_cast<uint8_t>(1u << o);
    }
    constexpr bool Contains(TAttrOption o) const { return (bits_ >> o) & 1u; }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TAttrOptions&) const = default;

private:
    uint8_t bits_ = 0;
};

// Raised before a directory is listed; setting Abort stops the run.
using TNewPathEvent = std::function<void(TObject* Sender, std::string NewPath, bool& Abort)>;

class TzkFindFile : public TComponent {
public:
    explicit TzkFindFile(TComponent* AOwner);
    ~TzkFindFile() override;

    // Runs one search with the current settings; the results are Files and the totals.
    virtual void Execute();

    // Settings
    TAttrOptions Attributes{ffReadOnly, ffHidden, ffSysFile};
    std::string Directory;
    std::string Filter = "*.*";
    bool Recurse = false;
    bool Sorted = true;
    bool StrictRO = false;

    // Events
    TNotifyEvent BeforeExecute;
    TNotifyEvent AfterExecute;
    TNewPathEvent OnNewPath;

    // Results of the last run
    TStringList* Files;
    bool Aborted = false;
    uint32_t TotalSize = 0;
    int32_t DirCount = 0;
    int32_t FileCount = 0;

private:
    struct TFolderNode;
    struct TQueuedDir;
    class TOpenFolders;
    class TWorkList;

    // Walks the tree below `path`, each folder opened through its parent's open handle.
    void ScanTree(const std::string& path);
    // Lists the matches of one directory; `listing` is its entries when the walk has read them already.
    void ScanDirectory(const std::string& path, const std::shared_ptr<TDirectory>& listing = nullptr);
    // Queues the subfolders of `listing`, the open folder `folder`.
    void AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing,
                           const std::shared_ptr<TFolderNode>& folder);
    bool PassesReadOnlyRule(int attr) const;
};
