#include "StdCtrls.h"

#include "Twins.h"
#include "WinBridge.h"
#include "WinText.h"

#include <memory>

const char* const BoxLineBreak = "\r\n";

namespace {

constexpr DWORD MemoStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

// Wrapping, alignment, border and scroll bars of an EDIT count only when it is created: the memo keeps
// them, to make its window anew with them.
class MemoPeer : public TControl::TPeer {
public:
    MemoPeer() : TPeer(L"EDIT", MemoStyle, WS_EX_CLIENTEDGE) {}

    DWORD Style() const
    {
        DWORD style = MemoStyle;
        if (!wordWrap)
            style |= ES_AUTOHSCROLL;
        if (scrollBars)
            style |= WS_VSCROLL | (wordWrap ? 0 : WS_HSCROLL);
        if (readOnly)
            style |= ES_READONLY;
        if (alignment == taCenter)
            style |= ES_CENTER;
        else if (alignment == taRightJustify)
            style |= ES_RIGHT;
        return style;
    }

    // Set by the memo: its window made anew with the styles, while what the new window reports is not typing.
    std::function<void()> restyle;

    bool wordWrap = true;
    bool scrollBars = false;
    bool border = true;
    bool readOnly = false;
    TAlignment alignment = taLeftJustify;
    int textMargin = 0;
};

MemoPeer& PeerOf(const TMemo& memo)
{
    return static_cast<MemoPeer&>(memo.Peer());
}

void SetMargins(const TControl::TPeer& box, int pixels)
{
    const int scaled = box.Scaled(pixels);
    SendMessageW(box.Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(scaled, scaled));
}

// A memo is no place for Tab, which moves the focus on as in any window, nor for Escape, which a
// multi-line box in a dialog would turn into a close request to its parent. Enter still breaks the line.
LRESULT MemoDialogCode(const TControl::TPeer& box, WPARAM wParam, LPARAM lParam)
{
    LRESULT code = box.CallSystem(WM_GETDLGCODE, wParam, lParam);
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE))
        code &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    return code & ~DLGC_WANTTAB;
}

bool MemoOwnMessage(const TControl::TPeer& box, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_GETDLGCODE) {
        result = MemoDialogCode(box, wParam, lParam);
        return true;
    }
    if (message == WM_CHAR && wParam == 1) {  // Ctrl+A, which not every version of the box knows
        SendMessageW(box.Handle(), EM_SETSEL, 0, -1);
        result = 0;
        return true;
    }
    return false;
}

}  // namespace

// ---- TMemo ----

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, std::make_unique<MemoPeer>())
{
    MemoPeer& peer = PeerOf(*this);
    // No limit but the memo's own capacity: the box's default would stop at 32767 characters.
    SendMessageW(peer.Handle(), EM_SETLIMITTEXT, 0, 0);
    peer.OnParentNotify = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_COMMAND || HIWORD(wParam) != EN_CHANGE)
            return false;
        TakeTyping();
        result = 0;
        return true;
    };
    peer.OnOwnMessage = [&peer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        return MemoOwnMessage(peer, message, wParam, lParam, result);
    };
    peer.OnDpiChanged = [&peer] { SetMargins(peer, peer.textMargin); };
    peer.restyle = [this, &peer] {
        showing_ = true;
        peer.RecreateHandle(peer.Style(), peer.border ? WS_EX_CLIENTEDGE : 0);
        showing_ = false;
        SendMessageW(peer.Handle(), EM_SETLIMITTEXT, 0, 0);
        SetMargins(peer, peer.textMargin);
    };
}

std::string TMemo::PutBoxText(const std::string& text)
{
    SetWindowTextOf(HandleOf(*this), text);
    return text;
}

void TMemo::ClearBox()
{
    SetWindowTextW(HandleOf(*this), L"");
}

std::string TMemo::BoxText() const
{
    return WindowTextOf(HandleOf(*this));
}

void TMemo::SetWordWrap(bool wrap)
{
    PeerOf(*this).wordWrap = wrap;
    PeerOf(*this).restyle();
}

void TMemo::SetAlignment(TAlignment alignment)
{
    PeerOf(*this).alignment = alignment;
    PeerOf(*this).restyle();
}

void TMemo::SetBorder(bool border)
{
    PeerOf(*this).border = border;
    PeerOf(*this).restyle();
}

void TMemo::SetScrollBars(bool scrollBars)
{
    PeerOf(*this).scrollBars = scrollBars;
    PeerOf(*this).restyle();
}

void TMemo::SetReadOnly(bool readOnly)
{
    PeerOf(*this).readOnly = readOnly;
    SendMessageW(HandleOf(*this), EM_SETREADONLY, readOnly, 0);
}

void TMemo::SetTextMargin(int pixels)
{
    PeerOf(*this).textMargin = pixels;
    SetMargins(Peer(), pixels);
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TLabel(AOwner, std::make_unique<TPeer>(L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT))
{}

TLabel::TLabel(TComponent* AOwner, std::unique_ptr<TPeer> peer) : TControl(AOwner, std::move(peer))
{
    Peer().OnFontChanged = [this] {
        if (autoSize_)
            FitToText();
    };
}

std::string TLabel::Caption() const
{
    return WindowTextOf(HandleOf(*this));
}

void TLabel::PutCaption(const std::string& caption)
{
    SetWindowTextOf(HandleOf(*this), caption);
}

// The size the text takes in the label's font, as the label draws it (the '&' marking no character).
void TLabel::FitToText()
{
    const HWND label = HandleOf(*this);
    const std::wstring text = WideOf(Caption());
    HDC dc = GetDC(label);
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &extent, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS);
    SelectObject(dc, before);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, extent.right - extent.left, extent.bottom - extent.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
