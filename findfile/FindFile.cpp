// The file finder component: one search, a folder or a whole tree, its events, and what it lists.
//
// The parts of a walk, each in a unit of its own beside this one:
//   NameKey      the keys that order folders: the first level of a name's collation key, made as far as needed
//   FolderTree   the folders reached, linked up to their parents and, by jump pointers, to ancestors further up
//   CurrentPath  the path of the folder the walk is in, one buffer that follows it
//   OpenFolders  the folders kept open to open their subfolders through, their reopening, and the reader
//   ReadAhead    the second thread that reads folders ahead of the walk
//   WorkList     the folders still to visit: runs of sorted names merged by a heap, or first in, first out
// This source is the component itself: Execute, the walk (ScanTree, ScanFolder), collecting the matches of
// each folder (Collect) and listing them (Finish). docs/design.md tells how the parts work together.
#include "FindFile.h"

#include "DirSearch.h"
#include "MountTable.h"
#include "OpenFolders.h"
#include "Paths.h"
#include "TextCompare.h"
#include "WorkList.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The mask of the current run, one value shared by every finder: a run started from inside another
// finder's event handler replaces it, and the outer run goes on with the inner one's mask.
int32_t SearchAttr = 0;

std::string WithTrailingSeparator(std::string path)
{
    return IncludeTrailingPathDelimiter(std::move(path));
}

}  // namespace

TzkFindFile::TzkFindFile(TComponent* AOwner) : TComponent(AOwner), Files(new TStringList) {}

TzkFindFile::~TzkFindFile()
{
    delete Files;
}

void TzkFindFile::Execute()
{
    Aborted = false;
    SearchAttr = 0;
    if (Attributes.Contains(ffReadOnly))
        SearchAttr |= faReadOnly;
    if (Attributes.Contains(ffHidden))
        SearchAttr |= faHidden;
    if (Attributes.Contains(ffSysFile))
        SearchAttr |= faSysFile;
    if (Attributes.Contains(ffVolumeID))
        SearchAttr |= faVolumeID;
    if (Attributes.Contains(ffDirectory))
        SearchAttr |= faDirectory;
    Files->Clear();
    Drive.reset();
    TotalSize = 0;
    DirCount = 0;
    FileCount = 0;
    if (BeforeExecute)
        BeforeExecute(this);
    if (!Directory.empty()) {
        if (Recurse)
            ScanTree(Directory);
        else
            ScanDirectory(Directory);
    }
    if (AfterExecute)
        AfterExecute(this);
}

bool TzkFindFile::PassesReadOnlyRule(int attr) const
{
    return !(StrictRO && (SearchAttr & faReadOnly) == 0 && (attr & faReadOnly) != 0);
}

namespace {

// Whether a folder that could not be opened or read is left out for a reason its user must hear of: not
// access denied, nor a folder that has gone or turned into a link or something else meanwhile.
bool IsUnreadable(const TDirError& error)
{
    return error.Code == ERROR_READ_FAULT || error.Code == ERROR_TOO_MANY_OPEN_FILES;
}

// Matches in the order of the line-list comparison; two that compare equal (names that differ only in
// letter case) are both kept, in the order of their bytes, so that each is handled.
bool ComesBefore(const std::string& a, const std::string& b)
{
    const int r = CompareText(a, b);
    return r != 0 ? r < 0 : a < b;
}

}  // namespace

void TzkFindFile::Skip(const std::string& path, TSkipKind kind, const std::string& reason)
{
    if (OnSkipPath)
        OnSkipPath(this, path, kind, reason);
}

// The matches of one folder, gathered piece by piece of its listing and listed once it is read to its end.
struct TzkFindFile::TMatches {
    std::vector<std::string> paths;
    uint32_t size = 0;
    int32_t dirs = 0, files = 0;
    // Where the entries that the search itself could not look at begin and end among the listing's
    // unexamined ones, piece by piece: a folder names those after the subfolders it could not look at.
    std::vector<std::pair<size_t, size_t>> searched;
    std::vector<std::string> readOnly;  // matches the read-only rule left out, for OnLeftOut
};

namespace {

// The listing of a walk holds what one read of this size gives: about 6 000 entries of names of 17 bytes,
// so that a folder of millions is never held whole, and nearly every other folder is read in one piece.
constexpr size_t ListingPieceBytes = size_t{1} << 18;
size_t ListingPiece = ListingPieceBytes;

}  // namespace

void SetListingPieceForTests(size_t bytes)
{
    ListingPiece = bytes == 0 ? ListingPieceBytes : bytes;
}

void TzkFindFile::ScanTree(const std::string& path)
{
    const std::string start = WithTrailingSeparator(path);
    TOpenFolders openFolders;  // first made, last gone: the folders of the work list leave it as they go
    TWorkList workList(MountPointsBelow(start, ReadMountTable()));
    std::optional<TVolumeId> drive;  // the volume of the start: every folder listed must be on it
    workList.Add(nullptr, start, false);
    // One listing serves folder after folder, its room for names reused.
    const auto reused = std::make_shared<TDirectory>();
    reused->ReadInPieces(ListingPiece);
    while (!workList.Empty()) {
        TQueuedDir dir = workList.Take();
        // The subfolders are queued as the setting was before the folder's OnNewPath.
        const bool sorted = Sorted;
        // One read serves both the subdirectories and the matches. The starting folder may be reached
        // through a link its caller named; a folder found by the walk never is.
        std::shared_ptr<TDirectory> listing = reused;
        TDirError failure;
        const std::shared_ptr<TFolderNode> folder = openFolders.Enter(std::move(dir), listing, drive, failure);
        if (failure.Code == 0)
            failure = listing->Error();
        if (failure.Code == ERROR_NOT_SAME_DEVICE) {
            // Mounted there, or moved over a mount point, since the walk began: neither listed nor walked.
            Skip(openFolders.Path(), skOtherDrive, failure.Text);
        } else if (failure.Code == ERROR_DIRECTORY && folder->parent) {
            // Swapped for a link or a file since its parent was read: what it held may be anywhere now.
            Skip(openFolders.Path(), skChanged, "changed during the search");
        } else {
            if (listing->Handle() && failure.Code == 0)
                openFolders.Keep(folder, listing->Handle());
            else
                listing = std::make_shared<TDirectory>();  // nothing of it is listed
            ScanFolder(workList, openFolders.Path(), folder, listing, failure, sorted);
        }
        reused->Close();
        if (listing != reused)
            openFolders.Done(std::move(listing));
        workList.Settle(Sorted);
        if (Aborted)
            break;
        if (drive)
            openFolders.ReadAhead(workList, *drive);
    }
    Drive = drive;
}

void TzkFindFile::ScanFolder(TWorkList& workList, const std::string& dir, const std::shared_ptr<TFolderNode>& folder,
                             const std::shared_ptr<TDirectory>& listing, TDirError failure, bool sorted)
{
    if (!NewPath(dir))
        return;
    const bool ownSearch = Filter.find(PathDelim) != std::string::npos;
    TMatches matches;
    if (!IsUnreadable(failure)) {
        const size_t mark = workList.Mark();
        for (;;) {
            AddSubdirectories(workList, dir, *listing, folder, sorted);
            if (!ownSearch) {
                const size_t from = listing->Unexamined().size();
                TSearchRec rec;
                Collect(dir, rec, FindFirstIn(listing, FilterMask(), SearchAttr, rec), matches);
                if (const size_t to = listing->Unexamined().size(); to != from)
                    matches.searched.emplace_back(from, to);
            }
            if (!listing->NextPiece())
                break;
            workList.EndPiece(Sorted);
        }
        if (listing->Error().Code != 0) {
            // Its earlier pieces are not the folder: nothing of it is listed or walked.
            failure = listing->Error();
            workList.Drop(mark);
            matches = {};
        }
    }
    Finish(dir, listing.get(), failure, matches);
}

void TzkFindFile::AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing,
                                    const std::shared_ptr<TFolderNode>& folder, bool sorted)
{
    for (size_t i = 0; i < listing.Count(); ++i) {
        if (!listing.IsSubdirectory(i))
            continue;
        const std::string_view name = listing.Name(i);
        if (!workList.IsMountPoint(path, name)) {
            workList.Add(folder, name, sorted);
        }
    }
}

const std::shared_ptr<const TNameMask>& TzkFindFile::FilterMask()
{
    if (!filterMask_ || filterMaskText_ != Filter) {
        filterMask_ = std::make_shared<const TNameMask>(Filter);
        filterMaskText_ = Filter;
    }
    return filterMask_;
}

bool TzkFindFile::NewPath(const std::string& dir)
{
    if (OnNewPath)
        OnNewPath(this, dir, Aborted);
    return !Aborted;
}

void TzkFindFile::ScanDirectory(const std::string& path)
{
    const std::string dir = WithTrailingSeparator(path);
    if (!NewPath(dir))
        return;
    // A filter naming a subfolder searches there, so it needs a search of its own.
    const bool ownSearch = Filter.find(PathDelim) != std::string::npos;
    std::shared_ptr<TDirectory> listing;
    TDirError failure;
    TMatches matches;
    if (!ownSearch) {
        listing = std::make_shared<TDirectory>();
        listing->Open(dir);
        failure = listing->Error();
        if (!IsUnreadable(failure)) {
            TSearchRec rec;
            Collect(dir, rec, FindFirstIn(listing, Filter, SearchAttr, rec), matches);
        }
    }
    Finish(dir, listing.get(), failure, matches);
}

void TzkFindFile::Collect(const std::string& dir, TSearchRec& rec, int found, TMatches& matches)
{
    while (found == 0) {
        const bool dots = rec.Name == "." || rec.Name == "..";
        if (!dots && !PassesReadOnlyRule(rec.Attr) && OnLeftOut) {
            matches.readOnly.push_back(dir + rec.Name);
        } else if (!dots && PassesReadOnlyRule(rec.Attr)) {
            matches.paths.push_back(dir + rec.Name);
            if (rec.Attr & faDirectory)
                ++matches.dirs;
            else
                ++matches.files;
            matches.size += rec.Size;
        }
        found = FindNext(rec);
    }
    FindClose(rec);
}

void TzkFindFile::Finish(const std::string& dir, const TDirectory* listing, const TDirError& failure, TMatches& matches)
{
    if (IsUnreadable(failure)) {
        Skip(dir, skUnreadable, failure.Text);
        return;
    }
    if (Filter.find(PathDelim) != std::string::npos) {
        TSearchRec rec;
        Collect(dir, rec, FindFirst(dir + Filter, SearchAttr, rec), matches);
    }
    if (Sorted)
        std::sort(matches.paths.begin(), matches.paths.end(), ComesBefore);
    for (const std::string& match : matches.paths)
        Files->Add(match);
    DirCount += matches.dirs;
    FileCount += matches.files;
    TotalSize += matches.size;
    if (Sorted)
        std::sort(matches.readOnly.begin(), matches.readOnly.end(), ComesBefore);
    for (const std::string& match : matches.readOnly)
        if (OnLeftOut)
            OnLeftOut(this, match);
    if (!listing)
        return;
    // Those its subfolders' look-up could not look at first, then those of the search, as they were met.
    const std::vector<TDirectory::TUnexamined>& unexamined = listing->Unexamined();
    size_t i = 0;
    for (const auto& [from, to] : matches.searched) {
        for (; i < from; ++i)
            Skip(dir + unexamined[i].Name, skUnreadable, unexamined[i].Text);
        i = to;
    }
    for (; i < unexamined.size(); ++i)
        Skip(dir + unexamined[i].Name, skUnreadable, unexamined[i].Text);
    for (const auto& [from, to] : matches.searched)
        for (size_t j = from; j < to; ++j)
            Skip(dir + unexamined[j].Name, skUnreadable, unexamined[j].Text);
    std::vector<std::string> lineBreaks;
    for (const TDirectory::TLineBreakName& entry : listing->LineBreakNames())
        if ((entry.Folder && Recurse) || FilterMask()->Matches(entry.Name))
            lineBreaks.push_back(dir + entry.Name);
    if (Sorted)
        std::sort(lineBreaks.begin(), lineBreaks.end(), ComesBefore);
    for (const std::string& path : lineBreaks)
        Skip(path, skLineBreak, "the name holds a line break");
}
