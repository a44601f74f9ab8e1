#include "StdCtrls.h"

#include "WinBridge.h"
#include "WinText.h"

namespace {

constexpr DWORD MemoStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

}  // namespace

// ---- TMemo ----

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, L"EDIT", MemoStyle, WS_EX_CLIENTEDGE)
{
    // No limit but the memo's own capacity: the box's default would stop at 32767 characters.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

// Wrapping, alignment, border and scroll bars of an EDIT count only when it is created: it is made anew.
void TMemo::Restyle()
{
    DWORD style = MemoStyle;
    if (!wordWrap_)
        style |= ES_AUTOHSCROLL;
    if (scrollBars_)
        style |= WS_VSCROLL | (wordWrap_ ? 0 : WS_HSCROLL);
    if (readOnly_)
        style |= ES_READONLY;
    if (alignment_ == taCenter)
        style |= ES_CENTER;
    else if (alignment_ == taRightJustify)
        style |= ES_RIGHT;
    showing_ = true;
    RecreateHandle(style, border_ ? WS_EX_CLIENTEDGE : 0);
    showing_ = false;
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
    SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(textMargin_, textMargin_));
}

void TMemo::ShowLines()
{
    if (!Visible())
        return;
    const std::string text = TextForBox("\r\n");
    showing_ = true;
    SetWindowTextOf(Handle(), text);
    showing_ = false;
    shownText_ = text;
}

void TMemo::ForgetShownText()
{
    showing_ = true;
    SetWindowTextW(Handle(), L"");
    showing_ = false;
    shownText_.clear();
}

void TMemo::TakeTyping()
{
    if (showing_ || !Visible())
        return;
    std::string text = WindowTextOf(Handle());
    if (text == shownText_)
        return;
    shownText_ = text;
    Lines.SetText(LinesTextOf(text));
}

bool TMemo::ParentNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        TakeTyping();
        result = 0;
        return true;
    }
    return TControl::ParentNotify(message, wParam, lParam, result);
}

void TMemo::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    Restyle();
}

void TMemo::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    Restyle();
}

void TMemo::SetBorder(bool border)
{
    border_ = border;
    Restyle();
}

void TMemo::SetScrollBars(bool scrollBars)
{
    scrollBars_ = scrollBars;
    Restyle();
}

void TMemo::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0);
}

void TMemo::SetTextMargin(int pixels)
{
    textMargin_ = pixels;
    SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(pixels, pixels));
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TLabel(AOwner, 0) {}

TLabel::TLabel(TComponent* AOwner, unsigned long style)
    : TControl(AOwner, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT | style)
{}

std::string TLabel::Caption() const
{
    return WindowTextOf(Handle());
}

void TLabel::SetCaption(const std::string& caption)
{
    SetWindowTextOf(Handle(), caption);
    if (autoSize_)
        FitToText();
}

void TLabel::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    if (autoSize_)
        FitToText();
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_)
        FitToText();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    if (autoSize_)
        FitToText();
}

// The size the text takes in the label's font, as the label draws it (the '&' marking no character).
void TLabel::FitToText()
{
    const std::wstring text = WideOf(Caption());
    HDC dc = GetDC(Handle());
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &extent, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
    SelectObject(dc, before);
    ReleaseDC(Handle(), dc);
    SetWindowPos(Handle(), nullptr, 0, 0, extent.right - extent.left, extent.bottom - extent.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
