#include "Buttons.h"

#include "Exceptions.h"
#include "WinBridge.h"
#include "WinText.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

namespace {

// The OK glyph: a green check mark on a transparent square, 16 pixels at 96 per inch, drawn at the size the
// screen's resolution asks for (not stretched, which would blur it), smoothed at its edges. Each size is
// drawn once into an image list of its own; none when the system has no room for it: the button then shows
// its caption alone.
HIMAGELIST DrawOkGlyph(int size)
{
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    try {
        bitmap = TopDownDib(size, size, 32, &bits);
    } catch (const Exception&) {
        return nullptr;
    }
    // Coverage of each pixel by a stroke through (2.5, 8.5), (6.5, 12.5), (13.5, 3.5), 2.6 pixels wide, in
    // the pixels of the 16-pixel square.
    const auto distance = [](double px, double py, double ax, double ay, double bx, double by) {
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(px - ax - t * dx, py - ay - t * dy);
    };
    const double unit = size / 16.0;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = (x + 0.5) / unit, py = (y + 0.5) / unit;
            const double d = std::min(distance(px, py, 2.5, 8.5, 6.5, 12.5), distance(px, py, 6.5, 12.5, 13.5, 3.5));
            // The edge's half pixel of smoothing is one pixel of the size drawn.
            const double alpha = std::clamp((1.3 - d) * unit + 0.5, 0.0, 1.0);
            const auto a = static_cast<std::uint32_t>(alpha * 255 + 0.5);
            const auto g = static_cast<std::uint32_t>(alpha * 128 + 0.5);  // premultiplied green 0x008000
            pixels[y * size + x] = (a << 24) | (g << 8);
        }
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, 1, 0);
    if (list)
        ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
    return list;
}

HIMAGELIST OkGlyph(int size)
{
    static std::map<int, HIMAGELIST> drawn;
    const auto known = drawn.find(size);
    return known != drawn.end() ? known->second : drawn[size] = DrawOkGlyph(size);
}

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TPeer>(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON))
{
    Peer().OnParentNotify = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
            return false;
        Click();
        result = 0;
        return true;
    };
}

std::string TBitBtn::Caption() const
{
    return WindowTextOf(HandleOf(*this));
}

void TBitBtn::SetCaption(const std::string& caption)
{
    SetWindowTextOf(HandleOf(*this), caption);
}

void TBitBtn::SetDefault(bool isDefault)
{
    default_ = isDefault;
    // TRUE has the button redraw itself with the new border.
    SendMessageW(HandleOf(*this), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The glyph and its margins at the size of the button's screen, again whenever that changes.
void TBitBtn::ShowOkGlyph()
{
    TPeer& peer = Peer();
    peer.OnDpiChanged = [&peer] {
        if (HIMAGELIST glyph = OkGlyph(peer.Scaled(16))) {
            const int margin = peer.Scaled(2);
            BUTTON_IMAGELIST images{glyph, {margin, 0, margin, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
            SendMessageW(peer.Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
        }
    };
    peer.OnDpiChanged();
}
