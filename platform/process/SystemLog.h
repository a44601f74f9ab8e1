// Stand-in for the system's log (syslog(3) on Linux, the Application event log on Windows): an
// administrator's record of every file a run changed, kept where the machine keeps its other records.
#pragma once

#include <string>

// Writes one line to the system log as "unblurbed": on Linux with facility LOG_USER, on Windows as an
// information event of the source "unblurbed", registered or not. A log that cannot be reached (no
// logging service) loses the line without stopping the run: the run's own report still names the file.
void WriteSystemLog(const std::string& Line);
