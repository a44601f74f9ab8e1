#include "Forms.h"

#include "AliveRun.h"
#include "Buttons.h"
#include "ComCtrls.h"
#include "Menus.h"
#include "SingleInstance.h"
#include "Twins.h"
#include "WinBridge.h"
#include "WinText.h"

#include <objbase.h>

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

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* AOwner)
    : TControl(AOwner, FormWindowClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT)
{}

std::string TForm::Caption() const
{
    return WindowTextOf(Handle());
}

void TForm::SetCaption(const std::string& caption)
{
    SetWindowTextOf(Handle(), caption);
}

void TForm::SetColor(TColor color)
{
    TControl::SetColor(color);
}

void TForm::SetClientSize(int width, int height)
{
    // The outer size for the client size asked for; a menu bar that wraps takes more, so measure once more.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE));
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, GetMenu(Handle()) != nullptr, exStyle);
    SetWindowPos(Handle(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(Handle(), &client);
    const int extraWidth = width - client.right;
    const int extraHeight = height - client.bottom;
    if (extraWidth != 0 || extraHeight != 0)
        SetWindowPos(Handle(), nullptr, 0, 0, outer.right - outer.left + extraWidth,
                     outer.bottom - outer.top + extraHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

int TForm::ClientWidth() const
{
    RECT client{};
    GetClientRect(Handle(), &client);
    return client.right;
}

int TForm::ClientHeight() const
{
    RECT client{};
    GetClientRect(Handle(), &client);
    return client.bottom;
}

void TForm::SetMenu(TMainMenu* menu)
{
    menu_ = menu;
    ::SetMenu(Handle(), menu->Handle());
    menu->AttachedToWindow();
    DrawMenuBar(Handle());
}

void TForm::SetStatusBar(TStatusBar* statusBar)
{
    statusBar_ = statusBar;
    statusBar->SetParent(this);
    Layout();
}

void TForm::SetClientControl(TControl* control)
{
    clientControl_ = control;
    control->SetParent(this);
    Layout();
}

// The status line along the bottom edge at its own height, the client control in all the rest.
void TForm::Layout()
{
    RECT client{};
    GetClientRect(Handle(), &client);
    int bottom = client.bottom;
    if (statusBar_) {
        const int height = statusBar_->Height();
        bottom = std::max(0, static_cast<int>(client.bottom) - height);
        MoveWindow(statusBar_->Handle(), 0, bottom, client.right, height, TRUE);
    }
    if (clientControl_)
        MoveWindow(clientControl_->Handle(), 0, 0, client.right, bottom, TRUE);
}

bool TForm::Visible() const
{
    return IsWindowVisible(Handle()) != FALSE;
}

void TForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        ShowWindow(Handle(), SW_HIDE);
}

void TForm::Show()
{
    CentreOnFirstShow();
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
}

void TForm::Close()
{
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TForm::CentreOnFirstShow()
{
    if (!CentresNow())
        return;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    const POINT topLeft = ScreenCentredTopLeft({outer.right - outer.left, outer.bottom - outer.top}, area);
    SetWindowPos(Handle(), nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::BringToFront()
{
    // While a modal window is up, it is the one that takes input.
    const HWND window = modalForm && modalForm != this ? modalForm->Handle() : Handle();
    if (IsIconic(Handle()))
        ShowWindow(Handle(), SW_RESTORE);
    else if (!IsWindowVisible(window))
        ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
}

int TForm::ShowModal()
{
    modalResult_ = mrNone;
    inModal_ = true;
    TForm* const outerModal = modalForm;
    modalForm = this;
    const HWND previous = GetActiveWindow();
    const std::vector<HWND> disabled = DisableOtherWindows(Handle());
    Show();
    SetForegroundWindow(Handle());
    SetActiveWindow(Handle());
    MSG msg{};
    bool quit = false;
    while (modalResult_ == mrNone && IsWindowVisible(Handle())) {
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
    ShowWindow(Handle(), SW_HIDE);
    if (previous && IsWindow(previous))
        SetActiveWindow(previous);
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::WindowClosed()
{
    if (inModal_) {
        // ShowModal hides the window once the others are enabled again.
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        return;
    }
    ShowWindow(Handle(), SW_HIDE);
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

// The focus comes back to the control that had it when the window was last left, else to the first
// control that takes it.
void TForm::Activated(bool active)
{
    if (!active) {
        const HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus))
            savedFocus_ = focus;
        return;
    }
    HWND focus = savedFocus_;
    if (!focus || !IsWindow(focus) || !IsChild(Handle(), focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus))
        focus = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (focus)
        ::SetFocus(focus);
}

// Enter presses the button that has the focus, else the window's default button.
std::intptr_t TForm::DefaultButtonId()
{
    const HWND focus = GetFocus();
    if (focus && IsChild(Handle(), focus) && dynamic_cast<TBitBtn*>(ControlOf(focus)))
        return MAKELONG(GetDlgCtrlID(focus), DC_HASDEFID);
    struct Search {
        HWND found;
    } search{nullptr};
    EnumChildWindows(
        Handle(),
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

bool TForm::OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)
{
    switch (message) {
    case WM_CLOSE:
        if (!TAliveRun::HoldClose(this))
            WindowClosed();
        result = 0;
        return true;
    case WM_SIZE:
        Layout();
        return false;
    case WM_ERASEBKGND: {
        TColor color = clBtnFace;
        EffectiveColor(color);
        RECT client{};
        GetClientRect(Handle(), &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, BrushOf(color));
        result = 1;
        return true;
    }
    case WM_ACTIVATE:
        Activated(LOWORD(wParam) != WA_INACTIVE);
        result = 0;
        return true;
    case DM_GETDEFID:
        result = DefaultButtonId();
        return true;
    case WM_COMMAND:
        // A menu command, or Enter on a default button found by its number (lParam may not name it).
        if (HIWORD(wParam) == 0 && lParam == 0) {
            if (TMenuItem* item = TMenuItem::FindCommand(LOWORD(wParam))) {
                item->Click();
                return true;
            }
            if (HWND control = FindDescendantById(Handle(), LOWORD(wParam)))
                if (TControl* c = ControlOf(control))
                    return c->ParentNotify(message, wParam, reinterpret_cast<std::intptr_t>(control), result);
        }
        return false;
    default:
        if (message == TSingleInstance::ActivateMessage()) {
            TSingleInstance::Activated();
            result = 0;
            return true;
        }
        return TControl::OwnMessage(message, wParam, lParam, result);
    }
}

// ---- TApplication ----

TApplication::TApplication(const char* argv0) : TComponent(nullptr), programPath_(argv0 ? argv0 : "")
{
    Application = this;
}

TApplication::~TApplication()
{
    ReleaseForms();
}

void TApplication::Initialize()
{
    // The shell's "open" of the links may hand over to components that want COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PrepareWindowClasses();
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    SetTitle(TitleFromProgramFile(Utf8Of(path)));
}

void TApplication::Run()
{
    if (terminated_ || !mainForm_)
        return;
    mainForm_->Show();
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        Dispatch(msg);
    terminated_ = true;
}

void TApplication::Terminate(int exitCode)
{
    terminated_ = true;
    exitCode_ = exitCode;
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

bool IsProgramPathSeparator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}
