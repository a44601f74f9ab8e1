/*
 * Runs the folder search against real files in a folder made anew for each test. The first tests
 * go through FindFirst, FindNext and FindClose, mostly by gathering a whole search into a map and
 * comparing it with the expected one, so that an extra entry fails as much as a missing one. The
 * later ones use TDirectory itself: one listing shared by two uses, a link refused at opening, and
 * a folder opened through its parent's handle and read whole or in pieces. What root sees differs
 * from what an ordinary user sees, so two tests skip themselves without root.
 */
#include "DirSearch.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace testfiles;

// ---- FindFirst / FindNext / FindClose ----

namespace {

class SearchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = FreshTestFolder("dirsearch");
        D = dir_.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The file holds `size` bytes, which the expected maps check. Read-only here is mode 0440:
    // with no write bit at all, it counts as read-only for root as well as for an ordinary owner.
    void File(const std::string& name, size_t size, bool readOnly = false)
    {
        std::ofstream(dir_ / name) << std::string(size, 'x');
        if (readOnly)
            fs::permissions(dir_ / name, fs::perms::owner_read | fs::perms::group_read);
    }

    // Every entry a search gives, name to (attributes, size).
    std::map<std::string, std::pair<int, uint32_t>> Search(const std::string& pattern, int attr)
    {
        // Keyed by name, so the order in which the file system lists entries does not matter; a
        // name given twice would show once.
        std::map<std::string, std::pair<int, uint32_t>> found;
        TSearchRec rec;
        for (int r = FindFirst(pattern, attr, rec); r == 0; r = FindNext(rec))
            found[rec.Name] = {rec.Attr, rec.Size};
        // Reached after a failed FindFirst too, so closing a search that never began must do no
        // harm.
        FindClose(rec);
        return found;
    }

    fs::path dir_;
    std::string D;
};

using Found = std::map<std::string, std::pair<int, uint32_t>>;

}  // namespace

// Plain and read-only files come whatever the mask; a hidden entry or a folder needs its own bit.
// The hidden folder needs both, so it is missing under faHidden alone and under faDirectory alone.
// The pattern *.* also has to match names without a dot, such as "plain".
TEST_F(SearchDir, AdmissionByMask)
{
    File("plain", 3);
    File(".hidden", 4);
    File("locked", 5, true);
    fs::create_directory(dir_ / "dir");
    fs::create_directory(dir_ / ".hdir");
    const int file = faArchive;
    EXPECT_EQ(Search(D + "*.*", 0), (Found{{"plain", {file, 3}}, {"locked", {file | faReadOnly, 5}}}));
    // These three bits admit nothing further: the result is the same as for mask 0.
    EXPECT_EQ(Search(D + "*.*", faReadOnly | faSysFile | faVolumeID),
              (Found{{"plain", {file, 3}}, {"locked", {file | faReadOnly, 5}}}));
    EXPECT_EQ(Search(D + "*.*", faHidden),
              (Found{{"plain", {file, 3}}, {"locked", {file | faReadOnly, 5}}, {".hidden", {file | faHidden, 4}}}));
    EXPECT_EQ(Search(D + "*.*", faDirectory),
              (Found{{"plain", {file, 3}}, {"locked", {file | faReadOnly, 5}}, {"dir", {faDirectory, 0}}}));
    EXPECT_EQ(Search(D + "*.*", faAnyFile), (Found{{"plain", {file, 3}},
                                                   {"locked", {file | faReadOnly, 5}},
                                                   {".hidden", {file | faHidden, 4}},
                                                   {"dir", {faDirectory, 0}},
                                                   {".hdir", {faDirectory | faHidden, 0}}}));
}

TEST_F(SearchDir, ForRootReadOnlyMeansNoWriteBitAtAll)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an ordinary user's read-only is the kernel's permission check";
    File("groupWritable", 1);
    // Mode 0420: the owner cannot write but the group can, and that one write bit is enough for
    // root not to see the file as read-only. The folder below has 0500, with no write bit.
    fs::permissions(dir_ / "groupWritable", fs::perms::owner_read | fs::perms::group_write);
    fs::create_directory(dir_ / "lockedDir");
    fs::permissions(dir_ / "lockedDir", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Search(D + "*", faDirectory),
              (Found{{"groupWritable", {faArchive, 1}}, {"lockedDir", {faDirectory | faReadOnly, 0}}}));
}

// Root may write a file whatever its bits say, so for root the immutable attribute makes one read-only too.
TEST_F(SearchDir, ImmutableIsReadOnlyForRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "marking a file immutable needs root";
    File("frozen", 1);
    if (std::system(("chattr +i '" + (dir_ / "frozen").string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system has no immutable attribute";
    const Found found = Search(D + "*", 0);
    // The mark must come off before TearDown, as even root cannot delete an immutable file.
    std::system(("chattr -i '" + (dir_ / "frozen").string() + "'").c_str());
    EXPECT_EQ(found, (Found{{"frozen", {faArchive | faReadOnly, 1}}}));
}

TEST_F(SearchDir, PatternSelectsInAnyCase)
{
    File("prefs.js", 1);
    File("PREFS.JS", 2);
    // Begins with the whole pattern, so it shows that a match must cover the full name.
    File("prefs.jsx", 3);
    EXPECT_EQ(Search(D + "prefs.js", 0), (Found{{"prefs.js", {faArchive, 1}}, {"PREFS.JS", {faArchive, 2}}}));
}

TEST_F(SearchDir, LinksSpecialFilesAndLineBreaksAreNeverGiven)
{
    File("real", 1);
    fs::create_symlink(dir_ / "real", dir_ / "link");
    // Points back at the folder that holds it, so a walk that followed it would go round in
    // circles.
    fs::create_directory_symlink(dir_, dir_ / "dirlink");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    File("two\nlines", 1);
    File("cr\ronly", 1);
    // Searched with faAnyFile, so the entries left out are not missing for want of a mask bit.
    EXPECT_EQ(Search(D + "*.*", faAnyFile), (Found{{"real", {faArchive, 1}}}));
}

TEST_F(SearchDir, NothingToSearch)
{
    File("afile", 1);
    // Three ways to find nothing: the folder does not exist, a file stands in its place, or no
    // name in it matches.
    for (const std::string& pattern : {D + "missing/*.*", D + "afile/*.*", D + "nomatch"}) {
        TSearchRec rec;
        EXPECT_NE(FindFirst(pattern, faAnyFile, rec), 0) << pattern;
        EXPECT_FALSE(rec.FindHandle) << "a failed FindFirst has closed its search";
        FindClose(rec);
        // Asking for more after the close must report the end again.
        EXPECT_NE(FindNext(rec), 0);
    }
}

TEST_F(SearchDir, EndOfSearchStaysEnded)
{
    File("only", 1);
    TSearchRec rec;
    ASSERT_EQ(FindFirst(D + "*", 0, rec), 0);
    EXPECT_EQ(rec.Name, "only");
    EXPECT_NE(FindNext(rec), 0);
    EXPECT_NE(FindNext(rec), 0);
    FindClose(rec);
    // A second close of the same record must be harmless.
    FindClose(rec);
}

TEST_F(SearchDir, OneReadServesTwoSearches)
{
    File("a.txt", 1);
    fs::create_directory(dir_ / "sub");
    auto listing = std::make_shared<TDirectory>();
    ASSERT_EQ(listing->Open(D), 0);
    // The file and the subfolder: the "." and ".." entries are not counted.
    ASSERT_EQ(listing->Count(), 2u);
    std::vector<std::string> subdirs;
    for (size_t i = 0; i < listing->Count(); ++i)
        if (listing->IsSubdirectory(i))
            subdirs.emplace_back(listing->Name(i));
    EXPECT_EQ(subdirs, std::vector<std::string>{"sub"});
    TSearchRec rec;
    // Searches the listing already read, by a pattern without a folder; the capitals show that
    // case is ignored here too.
    ASSERT_EQ(FindFirstIn(listing, "*.TXT", 0, rec), 0);
    EXPECT_EQ(rec.Name, "a.txt");
    EXPECT_NE(FindNext(rec), 0);
}

TEST_F(SearchDir, OpenRefusesALinkWhenAsked)
{
    fs::create_directory(dir_ / "real");
    fs::create_directory_symlink(dir_ / "real", dir_ / "link");
    TDirectory followed, refused;
    // The second argument says whether a link as the last part of the path is followed.
    EXPECT_EQ(followed.Open(D + "link", true), 0);
    EXPECT_NE(refused.Open(D + "link", false), 0);
}

// ---- a folder read through its parent ----

namespace {

struct ReadCase {
    size_t pieceBytes;  // 0: the folder is read whole
    int entries;
    // GoogleTest finds this by argument-dependent lookup and names the failing case with it.
    friend void PrintTo(const ReadCase& c, std::ostream* os)
    {
        *os << c.entries << " entries, pieces of " << c.pieceBytes << " bytes";
    }
};

class ReadThroughParent : public SearchDir, public ::testing::WithParamInterface<ReadCase> {};

}  // namespace

// As a walk reads a folder, by its parent's handle and on the walk's drive: every entry comes, whether one
// read of the system holds them all or many are needed (some file systems mark the read that reaches the
// end, and a read that stops short must not end the folder), read whole or in pieces.
TEST_P(ReadThroughParent, EveryEntryComes)
{
    const fs::path folder = dir_ / "folder";
    fs::create_directory(folder);
    std::set<std::string> made;
    for (int i = 0; i < GetParam().entries; ++i) {
        // At 42 bytes or more a name, 2000 entries take over 84,000 bytes, far beyond one piece of
        // 4096.
        const std::string name = "an-entry-whose-name-takes-room-in-a-read-" + std::to_string(i);
        // Every fifth entry is a folder, starting with the first, so even the case of 3 entries
        // mixes both kinds.
        if (i % 5 == 0)
            fs::create_directory(folder / name);
        else
            std::ofstream(folder / name).put('x');
        made.insert(name);
    }
    TDirectory parent;
    ASSERT_EQ(parent.Open(D), 0);
    const std::optional<TVolumeId> drive = parent.Volume();
    ASSERT_TRUE(drive);
    TDirectory listing;
    // Set before the opening, which already reads the first piece.
    listing.ReadInPieces(GetParam().pieceBytes);
    ASSERT_EQ(listing.OpenAt(parent.Handle(), "folder", &*drive), 0);
    std::set<std::string> read;
    // The body runs before NextPiece, or the entries read at opening would be missed. With a piece
    // size of 0 that one pass covers the folder and NextPiece is not called.
    do {
        // A set would hide a name that came in two pieces, so each insertion is checked.
        for (size_t i = 0; i < listing.Count(); ++i)
            EXPECT_TRUE(read.emplace(listing.Name(i)).second) << "read twice: " << listing.Name(i);
    } while (GetParam().pieceBytes != 0 && listing.NextPiece());
    EXPECT_EQ(listing.Error().Code, 0) << listing.Error().Text;
    EXPECT_EQ(read, made);
}

// Each way of reading meets a small folder and a large one.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadThroughParent,
                         ::testing::Values(ReadCase{0, 3}, ReadCase{0, 2000}, ReadCase{4096, 3}, ReadCase{4096, 2000}));
