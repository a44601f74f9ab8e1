#include "Forms.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "Menus.h"
#include "Twins.h"
#include "WinBridge.h"
#include "WinText.h"

#include <objbase.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The form a window belongs to, or null.
TForm* FormOf(HWND window)
{
    return dynamic_cast<TForm*>(ControlOf(window));
}

// One message of a loop: keys that move between controls or press the default button go to the dialog
// handling of the form they were typed into (the active one), everything else to its window.
void Dispatch(MSG& msg)
{
    const HWND form = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (FormOf(form) && IsDialogMessageW(form, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

std::vector<HWND> DisableOtherWindows(HWND keep)
{
    struct Collect {
        HWND keep;
        std::vector<HWND> windows;
    } collect{keep, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Collect*>(data);
            if (window != c->keep && IsWindowVisible(window) && IsWindowEnabled(window))
                c->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&collect));
    for (HWND window : collect.windows)
        EnableWindow(window, FALSE);
    return collect.windows;
}

// The form being shown modally, for a later start that asks for the program's window.
TForm* modalForm = nullptr;

// What a form's window keeps beside the window itself.
class FormPeer : public TControl::TPeer {
public:
    FormPeer() : TPeer(FormWindowClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT) {}

    TStatusBar* statusBar = nullptr;
    TControl* clientControl = nullptr;
    HWND savedFocus = nullptr;
    // The client size last asked for, at 96 pixels per inch: kept for a move to another resolution.
    SIZE clientSize{0, 0};
};

FormPeer& PeerOf(const TForm& form)
{
    return static_cast<FormPeer&>(form.Peer());
}

// The status line along the bottom edge at its own height, the client control in all the rest.
void Layout(const FormPeer& form)
{
    RECT client{};
    GetClientRect(form.Handle(), &client);
    int bottom = client.bottom;
    if (form.statusBar) {
        RECT line{};
        GetWindowRect(HandleOf(*form.statusBar), &line);
        const int height = line.bottom - line.top;
        bottom = std::max(0, static_cast<int>(client.bottom) - height);
        MoveWindow(HandleOf(*form.statusBar), 0, bottom, client.right, height, TRUE);
    }
    if (form.clientControl)
        MoveWindow(HandleOf(*form.clientControl), 0, 0, client.right, bottom, TRUE);
}

// The focus comes back to the control that had it when the window was last left, else to the first
// control that takes it.
void Activated(FormPeer& form, bool active)
{
    const HWND window = form.Handle();
    if (!active) {
        const HWND focus = GetFocus();
        if (focus && IsChild(window, focus))
            form.savedFocus = focus;
        return;
    }
    HWND focus = form.savedFocus;
    if (!focus || !IsWindow(focus) || !IsChild(window, focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus))
        focus = GetNextDlgTabItem(window, nullptr, FALSE);
    if (focus)
        ::SetFocus(focus);
}

// Enter presses the button that has the focus, else the window's default button.
LRESULT DefaultButtonId(HWND window)
{
    const HWND focus = GetFocus();
    if (focus && IsChild(window, focus) && dynamic_cast<TBitBtn*>(ControlOf(focus)))
        return MAKELONG(GetDlgCtrlID(focus), DC_HASDEFID);
    struct Search {
        HWND found;
    } search{nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* button = dynamic_cast<TBitBtn*>(ControlOf(child));
            if (!button || !button->IsDefault() || !IsWindowVisible(child) || !IsWindowEnabled(child))
                return TRUE;
            reinterpret_cast<Search*>(data)->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? MAKELONG(GetDlgCtrlID(search.found), DC_HASDEFID) : 0;
}

// Moved to a screen of another resolution: the controls are placed and given their fonts at it, and the
// window keeps its client size in 96-per-inch pixels, at the place the system suggests.
void DpiChanged(TForm& form, WPARAM wParam, LPARAM lParam)
{
    FormPeer& peer = PeerOf(form);
    peer.SetDpi(LOWORD(wParam));
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(peer.Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (peer.clientSize.cx > 0)
        form.SetClientSize(peer.clientSize.cx, peer.clientSize.cy);
}

// A menu command, or Enter on a default button found by its number (lParam may not name it).
bool Command(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (HIWORD(wParam) != 0 || lParam != 0)
        return false;
    if (TMenuItem* item = MenuItemOfCommand(LOWORD(wParam))) {
        item->Click();
        return true;
    }
    if (HWND control = FindDescendantById(window, LOWORD(wParam)))
        if (TControl* c = ControlOf(control))
            return c->Peer().ParentNotify(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control), result);
    return false;
}

bool EraseBackground(const FormPeer& form, HDC dc)
{
    TColor color = clBtnFace;
    form.EffectiveColor(color);
    RECT client{};
    GetClientRect(form.Handle(), &client);
    FillRect(dc, &client, BrushOf(color));
    return true;
}

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TControl(AOwner, std::make_unique<FormPeer>())
{
    FormPeer& peer = PeerOf(*this);
    peer.OnOwnMessage = [this, &peer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (message) {
        case WM_CLOSE:
            if (!HoldCloseForRun(*this))
                WindowClosed();
            result = 0;
            return true;
        case WM_SIZE:
            Layout(peer);
            return false;
        case WM_ERASEBKGND:
            result = 1;
            return EraseBackground(peer, reinterpret_cast<HDC>(wParam));
        case WM_ACTIVATE:
            Activated(peer, LOWORD(wParam) != WA_INACTIVE);
            result = 0;
            return true;
        case DM_GETDEFID:
            result = DefaultButtonId(peer.Handle());
            return true;
        case WM_COMMAND:
            return Command(peer.Handle(), wParam, lParam, result);
        case DpiChangedMessage:
            DpiChanged(*this, wParam, lParam);
            result = 0;
            return true;
        default:
            if (message != ActivateMessage())
                return false;
            ActivatedByLaterStart();
            result = 0;
            return true;
        }
    };
}

std::string TForm::Caption() const
{
    return WindowTextOf(HandleOf(*this));
}

void TForm::SetCaption(const std::string& caption)
{
    SetWindowTextOf(HandleOf(*this), caption);
}

void TForm::SetColor(TColor color)
{
    TControl::SetColor(color);
}

void TForm::SetClientSize(int logicalWidth, int logicalHeight)
{
    PeerOf(*this).clientSize = {logicalWidth, logicalHeight};
    const int width = Peer().Scaled(logicalWidth);
    const int height = Peer().Scaled(logicalHeight);
    // The outer size for the client size asked for; a menu bar that wraps takes more, so measure once more.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(HandleOf(*this), GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(HandleOf(*this), GWL_EXSTYLE));
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, GetMenu(HandleOf(*this)) != nullptr, exStyle);
    SetWindowPos(HandleOf(*this), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(HandleOf(*this), &client);
    const int extraWidth = width - client.right;
    const int extraHeight = height - client.bottom;
    if (extraWidth != 0 || extraHeight != 0)
        SetWindowPos(HandleOf(*this), nullptr, 0, 0, outer.right - outer.left + extraWidth,
                     outer.bottom - outer.top + extraHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout(PeerOf(*this));
}

int TForm::ClientWidth() const
{
    RECT client{};
    GetClientRect(HandleOf(*this), &client);
    return Peer().Unscaled(client.right);
}

int TForm::ClientHeight() const
{
    RECT client{};
    GetClientRect(HandleOf(*this), &client);
    return Peer().Unscaled(client.bottom);
}

void TForm::SetMenu(TMainMenu* menu)
{
    ::SetMenu(HandleOf(*this), AttachMenuBar(*menu));
    DrawMenuBar(HandleOf(*this));
}

void TForm::SetStatusBar(TStatusBar* statusBar)
{
    PeerOf(*this).statusBar = statusBar;
    statusBar->SetParent(this);
    Layout(PeerOf(*this));
}

void TForm::SetClientControl(TControl* control)
{
    PeerOf(*this).clientControl = control;
    control->SetParent(this);
    Layout(PeerOf(*this));
}

void TForm::Hide()
{
    ShowWindow(HandleOf(*this), SW_HIDE);
}

void TForm::Show()
{
    CentreOnFirstShow();
    ShowWindow(HandleOf(*this), SW_SHOW);
    UpdateWindow(HandleOf(*this));
}

void TForm::Close()
{
    SendMessageW(HandleOf(*this), WM_CLOSE, 0, 0);
}

void TForm::CentreOnFirstShow()
{
    if (!CentresNow())
        return;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT outer{};
    GetWindowRect(HandleOf(*this), &outer);
    const TPoint topLeft = ScreenCentredTopLeft(outer.right - outer.left, outer.bottom - outer.top,
                                                {area.left, area.top, area.right - area.left, area.bottom - area.top});
    SetWindowPos(HandleOf(*this), nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::BringToFront()
{
    // While a modal window is up, it is the one that takes input.
    const HWND window = modalForm && modalForm != this ? HandleOf(*modalForm) : HandleOf(*this);
    if (IsIconic(HandleOf(*this)))
        ShowWindow(HandleOf(*this), SW_RESTORE);
    else if (!IsWindowVisible(window))
        ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
}

void TForm::RunModal()
{
    TForm* const outerModal = modalForm;
    modalForm = this;
    const HWND previous = GetActiveWindow();
    const std::vector<HWND> disabled = DisableOtherWindows(HandleOf(*this));
    Show();
    SetForegroundWindow(HandleOf(*this));
    SetActiveWindow(HandleOf(*this));
    MSG msg{};
    bool quit = false;
    while (modalResult_ == mrNone && IsWindowVisible(HandleOf(*this))) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            quit = true;
            break;
        }
        Dispatch(msg);
    }
    inModal_ = false;
    modalForm = outerModal;
    // The others are enabled before this one hides, so that the activation goes back to them.
    for (HWND window : disabled)
        EnableWindow(window, TRUE);
    Hide();
    if (previous && IsWindow(previous))
        SetActiveWindow(previous);
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
}

void TForm::WindowClosed()
{
    if (inModal_) {
        // ShowModal hides the window once the others are enabled again.
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        return;
    }
    Hide();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

// ---- the application ----

void PrepareToolkit(std::string& /*programPath*/)
{
    // The shell's "open" of the links may hand over to components that want COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PrepareWindowClasses();
}

void ReleaseToolkit() {}

std::string ProgramFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return Utf8Of(path);
        }
        path.resize(path.size() * 2);
    }
}

void RunMessageLoop()
{
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        Dispatch(msg);
}

void QuitMessageLoop(int exitCode)
{
    PostQuitMessage(exitCode);
}

// ---- rules of the platform ----

std::string LowerCaseText(const std::string& text)
{
    std::wstring wide = WideOf(text);
    if (!wide.empty())
        CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf8Of(wide);
}
