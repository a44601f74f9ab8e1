// Stand-in for asking whether the browser that owns a profile folder is running, which it shows by locking it.
#pragma once

#include <string>

#if !defined(_WIN32)
// True when a running program holds the profile folder open through `profileFolderFd`: its `.parentlock`
// carries a record lock, or its `lock` is a symbolic link "<address>:+<pid>" (or "<address>:<pid>") naming a
// process that exists. Both are reached relative to the folder without following links, and are only looked
// at: nothing is locked, written, created or removed. What cannot be examined counts as not in use, so that
// an unreadable lock file never keeps a profile from being patched.
bool ProfileInUse(int profileFolderFd);
#endif

// True when a running program holds the profile folder that holds this file. On POSIX the folder is opened
// without following a link as its last step and asked as above; on Windows a browser holds the folder's
// parent.lock open and shares it with no one. A folder that cannot be examined counts as not in use;
// loading the file then reports whatever keeps it from being read.
bool ProfileOfFileInUse(const std::string& filePath);
