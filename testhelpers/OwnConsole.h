// A console of the test's own, for the Windows cases that must read what a console shows: the standard
// handles are put back and the console let go when it ends, so that the next test meets the process as it was.
#pragma once

#include <windows.h>

#include <string>

class TOwnConsole {
public:
    TOwnConsole()
        : out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
          err_(::GetStdHandle(STD_ERROR_HANDLE)),
          in_(::GetStdHandle(STD_INPUT_HANDLE))
    {
        ::FreeConsole();
        allocated_ = ::AllocConsole();
        if (allocated_)
            screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~TOwnConsole()
    {
        if (screen_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(screen_);
        if (allocated_)
            ::FreeConsole();
        ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
        ::SetStdHandle(STD_ERROR_HANDLE, err_);
        ::SetStdHandle(STD_INPUT_HANDLE, in_);
    }
    TOwnConsole(const TOwnConsole&) = delete;
    TOwnConsole& operator=(const TOwnConsole&) = delete;

    // Not every system lets a test open a console: without one, the case is skipped.
    bool Available() const { return screen_ != INVALID_HANDLE_VALUE; }
    HANDLE Screen() const { return screen_; }

    // The characters the console shows, from its top down to the line of its cursor.
    std::wstring Shown() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(screen_, &info);
        const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwCursorPosition.Y + 1);
        std::wstring shown(cells, L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen_, shown.data(), cells, COORD{0, 0}, &read);
        shown.resize(read);
        return shown;
    }

private:
    HANDLE out_, err_, in_;
    bool allocated_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};
