#include "Folders.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

std::optional<std::string> RealFolder(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    struct stat st {};
    if (!real || ::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return std::string(real.get());
}

std::optional<TFolderId> FolderIdOf(TNativeHandle folder)
{
    struct stat st {};
    if (folder < 0 || ::fstat(folder, &st) != 0)
        return std::nullopt;
    return TFolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}
