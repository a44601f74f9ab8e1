// Stand-in for asking whether the browser that owns a profile folder is running, which it shows by locking it.
#pragma once

#include "FileIO.h"

// True when a running program holds the profile folder open through `profileFolder`. On POSIX its
// `.parentlock` carries a record lock, or its `lock` is a symbolic link "<address>:+<pid>" (or
// "<address>:<pid>") naming a process that exists; on Windows its `parent.lock` is held open and shared
// with no one. The lock is reached relative to the folder without following links, and is only looked
// at: nothing is locked, written, created or removed. What cannot be examined counts as not in use, so that
// an unreadable lock file never keeps a profile from being patched.
bool ProfileInUse(TNativeHandle profileFolder);
