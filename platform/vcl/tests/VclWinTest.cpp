// The Win32 window layer inside one process: colours, pictures and titles as the system sees them.
#include "AliveRun.h"
#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WinBridge.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

struct ColorCase {
    const char* name;
    TColor color;
    COLORREF expected;  // for a system colour: looked up when the case runs
    int systemIndex;    // -1 for a fixed colour
};

class Colors : public ::testing::TestWithParam<ColorCase> {};

// A system colour is the scheme's entry at the low byte, never the number itself read as RGB; a fixed
// one is 0x00BBGGRR, so red is the low byte.
TEST_P(Colors, ResolveAsTheSystemHasThem)
{
    const ColorCase& c = GetParam();
    const COLORREF expected = c.systemIndex >= 0 ? GetSysColor(c.systemIndex) : c.expected;
    EXPECT_EQ(ColorRefOf(c.color), expected);
    if (c.systemIndex >= 0)
        EXPECT_EQ(BrushOf(c.color), GetSysColorBrush(c.systemIndex));
    else
        EXPECT_EQ(BrushOf(c.color), BrushOf(c.color));  // made once and kept
}

INSTANTIATE_TEST_SUITE_P(Scheme, Colors,
                         ::testing::Values(ColorCase{"BtnFace", clBtnFace, 0, COLOR_BTNFACE},
                                           ColorCase{"InactiveBorder", clInactiveBorder, 0, COLOR_INACTIVEBORDER},
                                           ColorCase{"WindowText", clWindowText, 0, COLOR_WINDOWTEXT},
                                           ColorCase{"Red", clRed, RGB(255, 0, 0), -1},
                                           ColorCase{"Blue", clBlue, RGB(0, 0, 255), -1},
                                           ColorCase{"Mixed", 0x00336699, RGB(0x99, 0x66, 0x33), -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The DIB a picture becomes: blue, green, red, rows padded to four bytes. A width of 2 pixels (6 bytes a
// row) shows both the order within a pixel and the padding after a row.
TEST(Pictures, BecomeBgrRowsPaddedToFourBytes)
{
    const std::vector<unsigned char> rgb = {
        0x10, 0x20, 0x30, 0x40, 0x50, 0x60,  // first row
        0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0,  // second row
    };
    const std::vector<unsigned char> expected = {
        0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0,  //
        0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0, 0, 0,  //
    };
    EXPECT_EQ(DibRowsOf(2, 2, rgb), expected);
    // A width whose rows need no padding keeps the rows back to back.
    EXPECT_EQ(DibRowsOf(4, 1, std::vector<unsigned char>(12, 7)).size(), 12u);
}

// The pixels a real picture shows through the STATIC it is placed in: the top-left pixel of the window
// is the picture's top-left pixel, not the bottom row's or a colour with red and blue swapped.
TEST(Pictures, ShowTopRowFirstWithTheirOwnColours)
{
    const std::vector<unsigned char> rgb = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,   // red, blue
                                            0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF};  // green, white
    HBITMAP bitmap = BitmapOf(2, 2, rgb);
    ASSERT_NE(bitmap, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ before = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0xFF, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0xFF));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0xFF, 0));
    SelectObject(dc, before);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
}

struct TitleCase {
    const char* name;
    const char* path;
    const char* title;
};

class Titles : public ::testing::TestWithParam<TitleCase> {};

// Windows paths: a backslash, a slash or a drive's colon ends a folder; the name is cut at its first full stop.
TEST_P(Titles, ComeFromTheProgramFileName)
{
    EXPECT_EQ(TitleFromProgramFile(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Paths, Titles,
                         ::testing::Values(TitleCase{"UpperCaseWithExtension", "C:\\Program Files\\TOOL.EXE", "Tool"},
                                           TitleCase{"FullStopInAFolder", "C:\\a.b\\UNBLURBED.EXE", "Unblurbed"},
                                           TitleCase{"SlashesToo", "C:/tools/MyTool.exe", "Mytool"},
                                           TitleCase{"DriveRelative", "D:PROG.EXE", "Prog"},
                                           TitleCase{"ExtendedPath", "\\\\?\\C:\\x\\Unblurbed.exe", "Unblurbed"},
                                           TitleCase{"NonAsciiLetters", "C:\\x\\\xC3\x84RGERLICH.EXE",
                                                     "\xC3\x84rgerlich"},
                                           TitleCase{"StartsWithAFullStop", "C:\\x\\.hidden", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A modal window as the About window is built: a default OK button first in the tab order, then a button
// of the program's own, beside another window of the program that the modal run keeps from input.
class ModalWindow : public ::testing::Test {
protected:
    ModalWindow()
    {
        other->SetClientSize(200, 100);
        other->Show();
        ok->SetParent(form.get());
        ok->SetKind(bkOK);
        ok->SetBounds(10, 10, 75, 25);
        own->SetParent(form.get());
        own->SetCaption("&Own");
        own->SetBounds(100, 10, 75, 25);
        ok->OnClick = [this](TObject*) { otherEnabledAtClick = IsWindowEnabled(HandleOf(*other)) != FALSE; };
        own->OnClick = [this](TObject*) { ++ownClicks; };
        form->SetClientSize(200, 60);
    }

    // The keys as the loop would get them from the keyboard: posted to the window that has the focus.
    void PostKeys(const std::vector<WPARAM>& keys)
    {
        for (WPARAM key : keys)
            PostMessageW(HandleOf(*ok), WM_KEYDOWN, key, 0);
    }

    std::unique_ptr<TForm> other = std::make_unique<TForm>(nullptr);
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TBitBtn* ok = new TBitBtn(form.get());
    TBitBtn* own = new TBitBtn(form.get());
    bool otherEnabledAtClick = true;
    int ownClicks = 0;
};

// Escape does nothing (no cancel button), Enter presses the default button, which ends the run with mrOk;
// the other window is disabled meanwhile and enabled again afterwards.
TEST_F(ModalWindow, EnterPressesOkAndEscapeDoesNothing)
{
    PostKeys({VK_ESCAPE, VK_RETURN});
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(otherEnabledAtClick);
    EXPECT_TRUE(IsWindowEnabled(HandleOf(*other)));
    EXPECT_FALSE(form->Visible());
}

TEST_F(ModalWindow, ClosingEndsWithCancelAndEveryOpeningStartsAfresh)
{
    PostMessageW(HandleOf(*form), WM_CLOSE, 0, 0);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(IsWindowEnabled(HandleOf(*other)));
    PostKeys({VK_RETURN});
    EXPECT_EQ(form->ShowModal(), mrOk);
}

// A click on a button without a modal result runs its handler and leaves the window open.
TEST_F(ModalWindow, OwnButtonRunsItsHandlerOnly)
{
    PostMessageW(HandleOf(*own), BM_CLICK, 0, 0);
    PostMessageW(HandleOf(*form), WM_CLOSE, 0, 0);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(ownClicks, 1);
}

// Replaces the whole text as typing does (a multi-line box reports no change for a text set by the program).
void Type(TMemo* memo, const wchar_t* text)
{
    SendMessageW(HandleOf(*memo), EM_SETSEL, 0, -1);
    SendMessageW(HandleOf(*memo), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// What the user types into a memo becomes its Lines, its line breaks CR LF, and what the program puts
// into Lines is what the box shows, without a line break after the last line.
TEST(Memo, TypingAndLinesMeet)
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->Lines.Add("first");
    memo->Lines.Add("second");
    memo->ShowLines();
    EXPECT_EQ(WindowTextOf(HandleOf(*memo)), "first\r\nsecond");
    Type(memo, L"typed\r\nlines \u00e4");
    EXPECT_EQ(memo->Lines.Text(), "typed\r\nlines \xC3\xA4");
    // A style that makes the box anew keeps its text, and typing still reaches Lines afterwards.
    memo->SetWordWrap(false);
    EXPECT_EQ(WindowTextOf(HandleOf(*memo)), "typed\r\nlines \xC3\xA4");
    Type(memo, L"again");
    EXPECT_EQ(memo->Lines.Text(), "again");
}

}  // namespace

namespace {

void HandlePendingMessages()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A request to close the window of a run, handled by the run's turns of the loop, waits for the run's end
// and is then carried out by the loop; outside a run it is carried out at once.
TEST(AliveRun, HoldsACloseRequestUntilTheRunHasEnded)
{
    TForm form(nullptr);
    form.SetClientSize(120, 40);
    form.Show();
    {
        const TAliveRun run(&form);
        PostMessageW(HandleOf(form), WM_CLOSE, 0, 0);
        // The run's turn comes once its interval has passed: keep the run going until it has come (the high
        // word says what is in the queue now).
        const auto inQueue = [] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE; };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (inQueue() != 0 && std::chrono::steady_clock::now() < deadline)
            TAliveRun::KeepAlive();
        EXPECT_EQ(inQueue(), 0u) << "the run's turn took the request";
        EXPECT_TRUE(form.Visible());
    }
    EXPECT_TRUE(form.Visible());
    HandlePendingMessages();
    EXPECT_FALSE(form.Visible());

    form.Show();
    SendMessageW(HandleOf(form), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form.Visible());
}

}  // namespace

namespace {

// What the status line and the bar show is what the program set, read back through the system's own
// messages, as a test driving the program from outside reads them.
TEST(CommonControls, ShowWhatTheProgramSet)
{
    TForm form(nullptr);
    auto* status = new TStatusBar(&form);
    form.SetStatusBar(status);
    status->SetHeight(19);
    form.SetClientSize(300, 100);
    EXPECT_EQ(status->Height(), 19);
    EXPECT_EQ(status->Top(), 100 - 19);
    status->SetSimpleText("Searching... C:\\");
    EXPECT_EQ(WindowTextOf(HandleOf(*status)), "Searching... C:\\");

    auto* bar = new TProgressBar(&form);
    bar->SetParent(&form);
    bar->SetRange(0, 10000);
    bar->SetVisible(false);
    bar->SetPosition(12000);
    EXPECT_EQ(bar->Position(), 10000);
    bar->SetVisible(true);
    EXPECT_EQ(SendMessageW(HandleOf(*bar), PBM_GETPOS, 0, 0), 10000);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
}

// A window that moves to a screen of another resolution places its controls, sizes its client area and
// picks its fonts anew from the definitions' 96-per-inch pixels; the program still reads those pixels back.
TEST(Resolution, ChangeScalesEveryControlAndBack)
{
    TForm form(nullptr);
    form.SetFont(TFont{"MS Sans Serif", 13});
    auto* status = new TStatusBar(&form);
    form.SetStatusBar(status);
    status->SetHeight(19);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetAutoSize(false);
    label->SetBounds(20, 40, 100, 16);
    form.SetClientSize(300, 200);
    const UINT system = form.Peer().Dpi();
    const auto physical = [](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return std::vector<long>{r.left, r.top, r.right - r.left, r.bottom - r.top};
    };
    const auto fontHeight = [](HWND window) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
        return font.lfHeight;
    };
    for (const UINT dpi : {144u, system}) {
        RECT suggested{};
        GetWindowRect(HandleOf(form), &suggested);
        SendMessageW(HandleOf(form), DpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        const auto s = [dpi](long pixels) { return long(MulDiv(int(pixels), int(dpi), 96)); };
        EXPECT_EQ(physical(HandleOf(*label)), (std::vector<long>{s(20), s(40), s(100), s(16)})) << dpi;
        EXPECT_EQ(fontHeight(HandleOf(*label)), -s(13)) << dpi;
        RECT client{};
        GetClientRect(HandleOf(form), &client);
        EXPECT_EQ(client.right, s(300)) << dpi;
        EXPECT_EQ(client.bottom, s(200)) << dpi;
        EXPECT_EQ(physical(HandleOf(*status))[3], s(19)) << dpi;
        EXPECT_EQ(label->Left(), 20) << dpi;
        EXPECT_EQ(label->Width(), 100) << dpi;
        EXPECT_EQ(form.ClientWidth(), 300) << dpi;
        EXPECT_EQ(status->Top(), 200 - 19) << dpi;
    }
}

// The OK button's check mark is drawn at the size of its screen's resolution, not kept at its 16 pixels: the
// image list the button shows is that many pixels square, and the mark fills it as it fills 16 pixels (the
// stroke's corners opaque, the square's corners clear), also after the window has moved back.
TEST(Resolution, OkGlyphIsDrawnAtTheScreensSize)
{
    TForm form(nullptr);
    auto* ok = new TBitBtn(&form);
    ok->SetParent(&form);
    ok->SetKind(bkOK);
    ok->SetBounds(10, 10, 75, 25);
    const UINT system = form.Peer().Dpi();
    for (const UINT dpi : {144u, 192u, system}) {
        RECT suggested{};
        GetWindowRect(HandleOf(form), &suggested);
        SendMessageW(HandleOf(form), DpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        BUTTON_IMAGELIST images{};
        ASSERT_TRUE(SendMessageW(HandleOf(*ok), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images))) << dpi;
        const int size = MulDiv(16, int(dpi), 96);
        int width = 0, height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(images.himl, &width, &height)) << dpi;
        EXPECT_EQ(width, size) << dpi;
        EXPECT_EQ(height, size) << dpi;
        EXPECT_EQ(images.margin.left, MulDiv(2, int(dpi), 96)) << dpi;

        IMAGEINFO info{};
        ASSERT_TRUE(ImageList_GetImageInfo(images.himl, 0, &info)) << dpi;
        BITMAPINFO header{};
        header.bmiHeader = {sizeof header.bmiHeader, size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<std::uint32_t> pixels(size_t(size) * size);
        HDC dc = GetDC(nullptr);
        const int rows = GetDIBits(dc, info.hbmImage, 0, UINT(size), pixels.data(), &header, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        ASSERT_EQ(rows, size) << dpi;
        // The alpha at a point of the 16-pixel square, in the pixels of the size drawn.
        const auto alpha = [&](double x, double y) {
            return pixels[size_t(int(y * size / 16)) * size + size_t(int(x * size / 16))] >> 24;
        };
        EXPECT_EQ(alpha(2.5, 8.5), 255u) << dpi << ": the stroke's start";
        EXPECT_EQ(alpha(6.5, 12.5), 255u) << dpi << ": its corner";
        EXPECT_EQ(alpha(13.5, 3.5), 255u) << dpi << ": its end";
        EXPECT_EQ(alpha(0.5, 0.5), 0u) << dpi;
        EXPECT_EQ(alpha(15.5, 15.5), 0u) << dpi;
        EXPECT_EQ(alpha(2.5, 2.5), 0u) << dpi << ": above the stroke";
    }
}

}  // namespace
