#include "Console.h"

#include <unistd.h>

// A terminal here reads UTF-8: the streams stay as they are.
struct TStandardText::TPeer {};

TStandardText::TStandardText() = default;

TStandardText::~TStandardText() = default;

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}
