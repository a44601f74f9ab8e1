/*
 * Gives each control a native window through its peer. The peer stores itself on the window as a
 * property, and windows of system classes are subclassed, so that messages pass through Route:
 * first to the peer of the child a message is about, then to the window's own peer, then to the
 * procedure the window had before. Child windows are created under a hidden parking window and
 * move to their real parent in Reparent. Fonts and colours a control has not set itself come from
 * the nearest parent that has, and bounds are kept unscaled so that they can be applied again when
 * the resolution changes.
 */
#include "Controls.h"

#include "Exceptions.h"
#include "WinBridge.h"
#include "WinText.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// ControlProperty holds the TPeer of a window, ProcProperty the procedure the window had before it
// was subclassed. Windows of the form class carry only the first.
constexpr const wchar_t* ControlProperty = L"UnblurbedControl";
constexpr const wchar_t* ProcProperty = L"UnblurbedProc";

// Control numbers for WM_COMMAND and DM_GETDEFID; menu commands count from 40001, so the two never meet.
int nextControlId = 1000;

HCURSOR handPoint = nullptr;

// The window a message is about, for the messages a parent gets about its children.
HWND ChildOfMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A menu or accelerator command has a null lParam, so it yields no child and goes to the
    // window itself.
    case WM_COMMAND:
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        return reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM:
        return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    default:
        (void)wParam;
        return nullptr;
    }
}

// Null for a null window and for one that carries no peer, such as the parking window.
TControl::TPeer* PeerOf(HWND window)
{
    return window ? static_cast<TControl::TPeer*>(GetPropW(window, ControlProperty)) : nullptr;
}

// The result counts only when a peer returns true; otherwise the message goes on to the next in
// line and at last to the fallback.
LRESULT Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC fallback)
{
    TControl::TPeer* self = PeerOf(window);
    LRESULT result = 0;
    if (HWND child = ChildOfMessage(message, wParam, lParam); child && child != window)
        if (TControl::TPeer* peer = PeerOf(child); peer && peer->ParentNotify(message, wParam, lParam, result))
            return result;
    if (self && self->OwnMessage(message, wParam, lParam, result))
        return result;
    if (message == WM_NCDESTROY) {
        // The window goes: its control forgets it, and the subclass is taken off.
        RemovePropW(window, ControlProperty);
        // A form's procedure belongs to its class, so there is nothing to restore. The fallback
        // was read before the property goes, and the call below can still hand it this last
        // message.
        if (fallback != DefWindowProcW) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fallback));
            RemovePropW(window, ProcProperty);
        }
    }
    return CallWindowProcW(fallback, window, message, wParam, lParam);
}

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto fallback = reinterpret_cast<WNDPROC>(GetPropW(window, ProcProperty));
    return Route(window, message, wParam, lParam, fallback ? fallback : DefWindowProcW);
}

}  // namespace

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Route(window, message, wParam, lParam, DefWindowProcW);
}

void PrepareWindowClasses()
{
    // The static initialiser runs once, however many peers and parking windows ask for the
    // classes.
    static const bool prepared = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.style = CS_DBLCLKS;
        form.lpfnWndProc = FormWindowProc;
        form.hInstance = instance;
        form.hIcon = LoadIconW(instance, L"MAINICON");
        form.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.lpszClassName = FormWindowClass;
        return RegisterClassExW(&form) != 0;
    }();
    (void)prepared;
}

// Some of the system's controls send their notifications to the parent they were created under, also
// after they have moved: the parking window passes them on to the control they are about, as any parent does.
HWND ParkingWindow()
{
    // Created without WS_VISIBLE, so nothing parked in it appears on the screen. If it cannot be
    // created, the null is kept and later child windows fail to be created.
    static const HWND parking = [] {
        PrepareWindowClasses();
        HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        if (window) {
            // The property must be there before the procedure is swapped, because
            // ControlWindowProc looks it up for every message.
            SetPropW(window, ProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc));
        }
        return window;
    }();
    return parking;
}

TControl* ControlOf(HWND window)
{
    TControl::TPeer* peer = PeerOf(window);
    return peer ? peer->Control() : nullptr;
}

COLORREF ColorRefOf(TColor color)
{
    // For a system colour the low byte is the index GetSysColor takes. For others the top byte is
    // cleared, which leaves the plain red, green and blue value GDI expects.
    if (IsSystemColor(color))
        return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color) & 0x00FFFFFFu;
}

// The caller must not delete the brush: a system brush belongs to the system, and the others stay
// in the map for every later use of the same colour. A failed creation leaves null in the map and
// is tried again next time.
HBRUSH BrushOf(TColor color)
{
    if (IsSystemColor(color))
        return GetSysColorBrush(color & 0xFF);
    static std::map<TColor, HBRUSH> brushes;
    HBRUSH& brush = brushes[color];
    if (!brush)
        brush = CreateSolidBrush(ColorRefOf(color));
    return brush;
}

UINT DpiOfWindow(HWND window)
{
    // GetDpiForWindow came with Windows 10; before it, every screen has the system's resolution.
    using TDpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up at run time, once, since a direct import would keep the program from starting on
    // systems without the function.
    static const auto dpiForWindow = reinterpret_cast<TDpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && window)
        if (const UINT dpi = dpiForWindow(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Fonts are shared between windows with the same name, height, weight, underline and resolution,
// so no caller may delete one. A height of 12 at 144 dpi becomes MulDiv(12, 144, 96) = 18 and is
// passed as -18.
HFONT FontOf(const TFont& font, UINT dpi, bool underline)
{
    static std::map<std::tuple<std::string, int, bool, bool, UINT>, HFONT> fonts;
    HFONT& handle = fonts[{font.Name, font.Height, font.Bold, underline, dpi}];
    if (!handle)
        // A negative height asks for the character height, as the definitions give it.
        handle = CreateFontW(-MulDiv(font.Height, static_cast<int>(dpi), 96), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
                             FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideOf(font.Name).c_str());
    return handle;
}

std::vector<unsigned char> DibRowsOf(int width, int height, const std::vector<unsigned char>& rgb)
{
    // Rows of a DIB start on four-byte boundaries. A width of 5 needs 15 bytes: 15 + 3 = 18,
    // rounded down to a multiple of four gives 16, so one byte of padding stays zero.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<unsigned char> rows(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The source has no padding and must hold width * height * 3 bytes. The bytes are
            // swapped because a DIB stores blue first.
            const unsigned char* from = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            unsigned char* to = &rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    return rows;
}

// The caller owns the bitmap. The pixels pointer leads into the bitmap's own memory and is valid
// only as long as the bitmap is.
HBITMAP TopDownDib(int width, int height, int bitsPerPixel, void** pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the rows come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
    if (!bitmap)
        throw Exception("Out of system resources");
    return bitmap;
}

HBITMAP BitmapOf(int width, int height, const std::vector<unsigned char>& rgb)
{
    void* bits = nullptr;
    HBITMAP bitmap = TopDownDib(width, height, 24, &bits);
    const std::vector<unsigned char> rows = DibRowsOf(width, height, rgb);
    // The sizes agree because a 24-bit section pads its rows just as DibRowsOf does.
    std::copy(rows.begin(), rows.end(), static_cast<unsigned char*>(bits));
    return bitmap;
}

void InstallCursor(TCursor cursor, HCURSOR picture)
{
    if (cursor == crHandPoint)
        handPoint = picture;
}

// Until a picture is installed, the hand is the system's own; every other cursor value gives the
// arrow.
HCURSOR CursorOf(TCursor cursor)
{
    if (cursor == crHandPoint)
        return handPoint ? handPoint : LoadCursorW(nullptr, IDC_HAND);
    return LoadCursorW(nullptr, IDC_ARROW);
}

std::string WindowTextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    // The reported length can be larger than the text really is, so the string is cut to what was
    // copied; the extra character was for the terminating null.
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return Utf8Of(text);
}

void SetWindowTextOf(HWND window, const std::string& text)
{
    SetWindowTextW(window, WideOf(text).c_str());
}

// Searches all levels below root, not root itself, and returns null when no window has the number.
HWND FindDescendantById(HWND root, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        root,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            // FALSE ends the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// ---- the peer: a control's window ----

TControl::TPeer::TPeer(const wchar_t* windowClass, DWORD style, DWORD exStyle) : child_((style & WS_CHILD) != 0)
{
    PrepareWindowClasses();
    // A WS_CHILD window cannot be created without a parent, hence the parking window. The menu
    // argument is the control number for a child and a menu for a top-level window, so only
    // children use up a number. Messages sent during creation do not reach the peer, which is
    // attached to the window in Adopt.
    HWND handle = CreateWindowExW(exStyle, windowClass, L"", style, 0, 0, 0, 0, child_ ? ParkingWindow() : nullptr,
                                  child_ ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)) : nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!handle)
        throw Exception("Error creating window");
    Adopt(handle);
    dpi_ = DpiOfWindow(handle);
}

void TControl::TPeer::Attach(TControl& control)
{
    control_ = &control;
    if (child_)
        FontChanged();
}

void TControl::TPeer::Detach()
{
    // The handlers may refer to parts of the control that are already destroyed, while destroying
    // the window still sends messages. TextColor gets a default instead of being emptied because
    // ParentNotify calls it without a check.
    OnParentNotify = nullptr;
    OnOwnMessage = nullptr;
    OnFontChanged = nullptr;
    TextColor = [] { return clWindowText; };
}

void TControl::TPeer::Adopt(HWND handle)
{
    handle_ = handle;
    SetPropW(handle, ControlProperty, this);
    const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(handle, GWLP_WNDPROC));
    // Form windows already route through FormWindowProc; subclassing them as well would send each
    // message through Route twice.
    if (proc != FormWindowProc) {
        SetPropW(handle, ProcProperty, reinterpret_cast<HANDLE>(proc));
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc));
    }
}

TControl::TPeer::~TPeer()
{
    // Children can outlive this peer, and would otherwise search a dead parent for fonts and
    // colours or remove themselves from its list.
    for (TPeer* child : children_)
        child->parent_ = nullptr;
    if (parent_)
        std::erase(parent_->children_, this);
    // Destroying a parent window destroys its child windows too, and WM_NCDESTROY then clears
    // handle_. The property check guards against a handle number the system has given to another
    // window.
    if (handle_ && IsWindow(handle_) && PeerOf(handle_) == this)
        DestroyWindow(handle_);
}

// Replaces the window by one of the same class with other styles, keeping place, text, control
// number and position among its siblings. The control must be attached, since its visibility is
// read at the end.
void TControl::TPeer::RecreateHandle(DWORD style, DWORD exStyle)
{
    const HWND old = handle_;
    RECT place{};
    GetWindowRect(old, &place);
    const HWND parent = GetParent(old);
    // The window rectangle is in screen coordinates, but a child is created in its parent's; the
    // rectangle is mapped as two points.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&place), 2);
    const int length = GetWindowTextLengthW(old);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(old, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    const int id = GetDlgCtrlID(old);
    wchar_t className[64] = {};
    GetClassNameW(old, className, 64);
    // Created hidden, so that it does not appear before it has its font; it is shown at the end.
    HWND handle =
        CreateWindowExW(exStyle, className, text.c_str(), (style & ~WS_VISIBLE) | WS_CHILD, place.left, place.top,
                        place.right - place.left, place.bottom - place.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // Nothing has been changed yet, so on failure the old window stays in use.
    if (!handle)
        throw Exception("Error creating window");
    // Inserting it right behind the old window keeps its place in the tab order, so the old one
    // must still exist here.
    SetWindowPos(handle, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Without the property, the old window's closing messages find no peer and reach none of its
    // handlers.
    RemovePropW(old, ControlProperty);
    DestroyWindow(old);
    Adopt(handle);
    FontChanged();
    if (control_->Visible() && parent != ParkingWindow())
        ShowWindow(handle, SW_SHOWNA);
}

void TControl::TPeer::Reparent(TPeer* parent, bool visible)
{
    // The list in the parent and the pointer in the child change together: resolution and font
    // changes go down the list, font and colour lookups go up the pointers.
    if (parent_)
        std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    ::SetParent(handle_, parent_ ? parent_->handle_ : ParkingWindow());
    // At the end of its parent's children: the order they are placed in is the tab order.
    SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A control without a parent is hidden whatever was asked for; the control keeps the wish and
    // passes it in again when it gets a parent.
    ShowWindow(handle_, visible && parent_ ? SW_SHOWNA : SW_HIDE);
    // The new parent's screen may have another resolution than the parking window's.
    RefreshForDpi();
}

void TControl::TPeer::Place(const TBounds& bounds)
{
    // Kept as given, before scaling, so that repeated resolution changes start from the same
    // numbers and rounding does not add up.
    bounds_ = bounds;
    placed_ = true;
    MoveWindow(handle_, Scaled(bounds.left), Scaled(bounds.top), Scaled(bounds.width), Scaled(bounds.height), TRUE);
}

void TControl::TPeer::SetDpi(UINT dpi)
{
    dpi_ = dpi;
    RefreshForDpi();
}

void TControl::TPeer::RefreshForDpi()
{
    // A control that has not been placed has no bounds to apply; doing so anyway would overwrite
    // its present size.
    if (placed_)
        Place(bounds_);
    FontChanged();
    // Runs after the placing, so that a handler can replace the size just set, as the picture
    // control does. Children follow once their parent is done.
    if (OnDpiChanged)
        OnDpiChanged();
    for (TPeer* child : children_)
        child->RefreshForDpi();
}

// Goes straight to the procedure from before the subclassing. A handler can use it for the
// system's own treatment of a message without being called again for it.
LRESULT TControl::TPeer::CallSystem(UINT message, WPARAM wParam, LPARAM lParam) const
{
    auto proc = reinterpret_cast<WNDPROC>(GetPropW(handle_, ProcProperty));
    return CallWindowProcW(proc ? proc : DefWindowProcW, handle_, message, wParam, lParam);
}

// The nearest peer with its own font decides, starting with this one. The default is static
// because a reference to it is returned.
const TFont& TControl::TPeer::EffectiveFont() const
{
    static const TFont platformDefault{};
    for (const TPeer* p = this; p; p = p->parent_)
        if (p->ownFont_)
            return p->font_;
    return platformDefault;
}

// Leaves the argument untouched when no peer up the chain has a colour, so a caller can put its
// default there first.
bool TControl::TPeer::EffectiveColor(TColor& color) const
{
    for (const TPeer* p = this; p; p = p->parent_)
        if (p->ownColor_) {
            color = p->color_;
            return true;
        }
    return false;
}

void TControl::TPeer::SetFont(const TFont& font)
{
    font_ = font;
    ownFont_ = true;
    PropagateFont();
}

void TControl::TPeer::PropagateFont()
{
    FontChanged();
    // A child with its own font is left out with everything below it, since its descendants find
    // that font before they get up to here.
    for (TPeer* child : children_)
        if (!child->ownFont_)
            child->PropagateFont();
}

void TControl::TPeer::FontChanged()
{
    // The window does not own the font it is sent; the cache in FontOf does. The handler comes
    // after, when the control already has the new font.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(EffectiveFont(), Dpi(), FontUnderlined)), TRUE);
    if (OnFontChanged)
        OnFontChanged();
}

void TControl::TPeer::SetColor(TColor color)
{
    color_ = color;
    ownColor_ = true;
    InvalidateRect(handle_, nullptr, TRUE);
}

// Called on the child's peer when the parent receives a message about it. The handler goes first;
// what remains here is colouring labels, edits and buttons.
bool TControl::TPeer::ParentNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (OnParentNotify && OnParentNotify(message, wParam, lParam, result))
        return true;
    if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLOREDIT && message != WM_CTLCOLORBTN)
        return false;
    TColor background{};
    // With no colour set anywhere up the chain, the system's colours stay.
    if (!EffectiveColor(background))
        return false;
    const auto dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, ColorRefOf(TextColor()));
    SetBkColor(dc, ColorRefOf(background));
    // The answer to these messages is the brush for the background, while SetBkColor covers only
    // what lies behind the text. The system does not delete the brush, so it has to be a shared
    // one.
    result = reinterpret_cast<LRESULT>(BrushOf(background));
    return true;
}

bool TControl::TPeer::OwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (OnOwnMessage && OnOwnMessage(message, wParam, lParam, result))
        return true;
    // The system also offers this message to parents of the window under the pointer; comparing
    // wParam keeps a parent's cursor off its children. Outside the client area, borders keep their
    // sizing cursors.
    if (message == WM_SETCURSOR && cursor_ != crDefault && reinterpret_cast<HWND>(wParam) == handle_ &&
        LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(CursorOf(cursor_));
        result = TRUE;
        return true;
    }
    // Returns false all the same, so that Route goes on to take off the property and the subclass.
    if (message == WM_NCDESTROY)
        handle_ = nullptr;
    return false;
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner, std::unique_ptr<TPeer> peer) : TComponent(AOwner), peer_(std::move(peer))
{
    // Read from the style and not from IsWindowVisible, which would say no for any window under
    // the hidden parking window. Top-level windows start as not visible.
    visible_ = peer_->IsChild() && (GetWindowLongPtrW(peer_->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
    peer_->Attach(*this);
}

TControl::~TControl()
{
    peer_->Detach();
}

void TControl::SetParent(TControl* parent)
{
    peer_->Reparent(parent ? &parent->Peer() : nullptr, visible_);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    peer_->Place({left, top, width, height});
}

namespace {

RECT PlaceInParent(HWND handle)
{
    RECT place{};
    GetWindowRect(handle, &place);
    // A window without a parent keeps its screen coordinates, since a null window stands for the
    // desktop here.
    MapWindowPoints(HWND_DESKTOP, GetParent(handle), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

RECT Outer(HWND handle)
{
    RECT r{};
    GetWindowRect(handle, &r);
    return r;
}

}  // namespace

// The program sees places and sizes at 96 pixels per inch, as it gives them.
int TControl::Left() const
{
    return peer_->Unscaled(PlaceInParent(peer_->Handle()).left);
}

int TControl::Top() const
{
    return peer_->Unscaled(PlaceInParent(peer_->Handle()).top);
}

int TControl::Width() const
{
    const RECT r = Outer(peer_->Handle());
    return peer_->Unscaled(r.right - r.left);
}

int TControl::Height() const
{
    const RECT r = Outer(peer_->Handle());
    return peer_->Unscaled(r.bottom - r.top);
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    // Without a parent only the wish is stored; SetParent passes it on later.
    if (peer_->Parent())
        ShowWindow(peer_->Handle(), visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Showing() const
{
    // False also when a parent is hidden, so it can differ from the visibility that was set.
    return IsWindowVisible(peer_->Handle()) != FALSE;
}

void TControl::SetFont(const TFont& font)
{
    peer_->SetFont(font);
}

void TControl::SetColor(TColor color)
{
    peer_->SetColor(color);
}

void TControl::SetFocus()
{
    ::SetFocus(peer_->Handle());
}

void TControl::SetAccessibleName(const std::string& name)
{
    // A screen reader reads a control's window text. Only a progress bar shows none of its own; the
    // others show theirs (labels, buttons, the status line) or take it as a resource name (pictures).
    wchar_t className[32] = {};
    GetClassNameW(peer_->Handle(), className, 32);
    if (lstrcmpiW(className, PROGRESS_CLASSW) == 0)
        SetWindowTextOf(peer_->Handle(), name);
}

void TControl::SetCursor(TCursor cursor)
{
    peer_->SetCursor(cursor);
}
