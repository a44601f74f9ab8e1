#include "SystemLog.h"

#include <syslog.h>

void WriteToTheSystemLog(const std::string& Line)
{
    // Opened for each line: the run writes few, and the ident stays the program's own whatever else in
    // the process opened the log before.
    ::openlog("unblurbed", LOG_PID, LOG_USER);
    ::syslog(LOG_NOTICE, "%s", Line.c_str());
    ::closelog();
}
