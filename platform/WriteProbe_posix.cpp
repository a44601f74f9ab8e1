#include "WriteProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// faccessat with AT_EACCESS answers for the effective user (a run under sudo is root) and says no on a
// read-only mount, which the permission bits alone would not show.
TWriteProbe ProbeWrite(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return TWriteProbe::Absent;
    if (!S_ISREG(st.st_mode))
        return TWriteProbe::NotRegular;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? TWriteProbe::Writable
                                                                      : TWriteProbe::NotWritable;
}

bool MayCreateIn(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
