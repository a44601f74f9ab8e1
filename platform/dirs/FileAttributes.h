// Stand-in for the run-time library's file attribute bits, the words a search reports an entry with and the
// mask it is asked with; on Windows the system's own FILE_ATTRIBUTE_ values.
#pragma once

// The attribute bits of a search record and of a search mask.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};
