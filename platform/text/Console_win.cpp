/*
 * Replaces the stream buffers of std::cout and std::cerr for as long as a TStandardText exists.
 * Characters collect in a fixed buffer until it is full or the stream is flushed; both paths lead
 * to Flush, which moves them to held_ and writes them to the handle, converted to UTF-16 only for
 * a console. A failed write leaves its reason in errno and comes back as a failed overflow or
 * sync, which the stream turns into its error state.
 */
#include "Console.h"

#include "WinText.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// How many bytes at the end of `text` begin a UTF-8 sequence that the next write completes.
size_t IncompleteTail(const std::string& text)
{
    // A sequence has at most four bytes, so an unfinished one has at most three at the end. After
    // "C3" alone, back is 1 and the length 2, so 1 byte waits; after "C3 A9" the lead is found at
    // back 2 and nothing waits.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    // The text is empty, or its last three bytes are all continuation bytes: no later byte could
    // complete them.
    return 0;
}

// The errno that the stream's failure is reported with (a closed pipe, or anything else).
void NoteWriteError()
{
    const DWORD error = ::GetLastError();
    // GetLastError has to be read before any other system call can replace it, so the callers come
    // here straight after the failed write.
    errno = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? EPIPE : error == ERROR_DISK_FULL ? ENOSPC : EIO;
}

// WriteFile may take fewer bytes than offered, so the loop advances by what was written. A write
// of zero bytes counts as a failure, or the loop would never end.
bool WriteBytes(HANDLE handle, const char* bytes, size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) {
            NoteWriteError();
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// Sizes here count UTF-16 units, not bytes; otherwise the loop works as in WriteBytes.
bool WriteToConsole(HANDLE handle, const std::wstring& text)
{
    const wchar_t* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = left > 0x4000 ? 0x4000 : static_cast<DWORD>(left);
        if (!::WriteConsoleW(handle, at, chunk, &written, nullptr) || written == 0) {
            NoteWriteError();
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

// A stream buffer over one standard handle: to a console as UTF-16, to anything else as the bytes given.
class TTextBuffer : public std::streambuf {
public:
    explicit TTextBuffer(DWORD which) : handle_(::GetStdHandle(which))
    {
        DWORD mode = 0;
        // GetConsoleMode succeeds only for a console handle, which is what tells a console from a
        // file or a pipe.
        console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
        setp(buffer_, buffer_ + sizeof buffer_);
    }

protected:
    int_type overflow(int_type c) override
    {
        // Flush empties the buffer first, so the character that did not fit has room below.
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush()
    {
        // Text is taken out of the put area before anything can fail; held_ may already begin with
        // the unfinished character of the previous flush.
        held_.append(pbase(), pptr());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (held_.empty())
            return true;
        if (!handle_ || handle_ == INVALID_HANDLE_VALUE) {
            held_.clear();
            errno = EBADF;
            return false;
        }
        if (!console_) {
            const bool ok = WriteBytes(handle_, held_.data(), held_.size());
            // Cleared even after a failure, so the next flush does not send the same bytes again.
            held_.clear();
            return ok;
        }
        // A character split between two writes is kept until its last byte comes.
        const size_t tail = IncompleteTail(held_);
        const bool ok = WriteToConsole(handle_, WideOf(std::string_view(held_).substr(0, held_.size() - tail)));
        // Only the unfinished tail stays, at most three bytes, and the next flush appends to it.
        held_.erase(0, held_.size() - tail);
        return ok;
    }

    HANDLE handle_;
    bool console_ = false;
    std::string held_;
    char buffer_[4096] = {};
};

}  // namespace

struct TStandardText::TPeer {
    TTextBuffer out{STD_OUTPUT_HANDLE};
    TTextBuffer err{STD_ERROR_HANDLE};
    std::streambuf* outBefore = nullptr;
    std::streambuf* errBefore = nullptr;
};

TStandardText::TStandardText() : peer_(std::make_unique<TPeer>())
{
    // Text written earlier goes out through the old buffers first, which keeps it ahead of what
    // follows.
    std::cout.flush();
    std::cerr.flush();
    peer_->outBefore = std::cout.rdbuf(&peer_->out);
    peer_->errBefore = std::cerr.rdbuf(&peer_->err);
}

TStandardText::~TStandardText()
{
    // The flush must come before the old buffers return, while the streams still reach ours. The
    // exchange must come before peer_ is destroyed, or the streams would point at freed buffers.
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(peer_->outBefore);
    std::cerr.rdbuf(peer_->errBefore);
}

bool StandardErrorIsTerminal()
{
    // Asks about the C library's stderr, so the answer does not depend on whether a TStandardText
    // exists.
    return ::_isatty(_fileno(stderr)) != 0;
}
