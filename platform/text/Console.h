// Standard output and standard error as the system shows text. The program's texts are UTF-8; a terminal
// on Linux takes them as they are, while a Windows console shows bytes in its code page, which garbles
// every name outside it. On Windows, for as long as a TStandardText lives, a stream that goes to a console
// is written there as UTF-16 (WriteConsoleW), which shows any name, and one that goes to a file or a pipe
// gets the UTF-8 bytes unchanged, for the program that reads them. Elsewhere it changes nothing.
#pragma once

#include <memory>

class TStandardText {
public:
    // Takes over std::cout and std::cerr; on Windows they then write to the standard handles as they are at
    // this moment.
    TStandardText();
    // Writes out what is still held and gives the streams back what they wrote to before.
    ~TStandardText();
    TStandardText(const TStandardText&) = delete;
    TStandardText& operator=(const TStandardText&) = delete;

private:
    struct TPeer;
    std::unique_ptr<TPeer> peer_;
};

// Whether standard error goes to a terminal (on Windows a character device, as the run-time library's
// isatty tells), where a line of progress is shown to the one who watches; a file or a pipe gets none.
bool StandardErrorIsTerminal();
