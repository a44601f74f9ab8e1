#include "fileargument.h"

#include "Drives.h"
#include "FileIO.h"
#include "Folders.h"
#include "WriteProbe.h"

#include <exception>
#include <filesystem>
#include <string_view>

namespace {

#if defined(_WIN32)
constexpr std::string_view Separators = "\\/";
constexpr char Separator = '\\';
#else
constexpr std::string_view Separators = "/";
constexpr char Separator = '/';
#endif

bool IsPrefsJsName(std::string_view name)
{
    constexpr std::string_view prefs = "prefs.js";
    if (name.size() != prefs.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefs[i])
            return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(std::u8string(path.begin(), path.end()), error).type() !=
               std::filesystem::file_type::not_found &&
           !error;
}

bool OnLocalDrive(const std::string& folder)
{
    const unsigned type = DriveTypeOfFolder(folder);
    return type == winapi::DRIVE_FIXED || type == winapi::DRIVE_REMOVABLE || type == winapi::DRIVE_RAMDISK;
}

// Why the open file in its open folder is not one to patch, or "" when it is.
std::string RefusalOf(const TFileSpot& spot, const TReadFile& file, const std::string& folder)
{
    if (!OnLocalDrive(folder))
        return "not on a local drive";
    if (FolderWriteOf(*spot.Folder) == TFolderWrite::ReadOnlyFileSystem)
        return "on a read-only file system";
    if (!MayReplace(file))
        return "read-only, left alone as a search would leave it";
    return {};
}

}  // namespace

TFileArgumentCheck CheckFileArgument(const std::string& Argument)
{
    const size_t cut = Argument.find_last_of(Separators);
    const std::string name = cut == std::string::npos ? Argument : Argument.substr(cut + 1);
    std::string parent = cut == std::string::npos ? "." : cut == 0 ? Argument.substr(0, 1) : Argument.substr(0, cut);
    if (parent.ends_with(':'))  // C:\prefs.js: the drive's root, not the folder current on C:
        parent += Separator;
    if (!Exists(Argument))
        return {};
    if (!IsPrefsJsName(name))
        return {std::nullopt, "not a file named prefs.js"};
    const std::optional<std::string> folder = RealFolder(parent);
    if (!folder)
        return {};
    const std::string path = *folder + (folder->ends_with(Separator) ? "" : std::string(1, Separator)) + name;
    const TFileSpot spot = LocateFile(path);
    try {
        const TReadFile file = OpenForReading(spot);
        std::string refusal = RefusalOf(spot, file, *folder);
        if (!refusal.empty())
            return {std::nullopt, std::move(refusal)};
    } catch (const std::exception&) {  // a link, a folder, a FIFO or a device: the open refuses all of them
        return {std::nullopt, "not a regular file (a link is not followed)"};
    }
    return {TFileArgument{path, VolumeOf(spot.Folder->Native())}, {}};
}
