#include "SystemLog.h"

#include <mutex>
#include <utility>

namespace {

// Made on first use, so that a sink set while the test program's globals are made finds it there.
std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}

TSystemLogSink& Sink()
{
    static TSystemLogSink sink;
    return sink;
}

}  // namespace

void WriteSystemLog(const std::string& Line)
{
    const std::lock_guard<std::mutex> hold(SinkLock());
    if (Sink())
        Sink()(Line);
    else
        WriteToTheSystemLog(Line);
}

TSystemLogSink SetSystemLogForTests(TSystemLogSink NewSink)
{
    const std::lock_guard<std::mutex> hold(SinkLock());
    return std::exchange(Sink(), std::move(NewSink));
}
