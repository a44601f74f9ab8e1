/*
 * Backs the push button with a native BUTTON window. Windows reports a click to the parent as
 * WM_COMMAND; the peer's OnParentNotify picks it out and runs the shared Click. The caption is
 * kept as the window's text, and the check mark is computed pixel by pixel once, then shared by
 * the buttons that show it.
 */
#include "Buttons.h"

#include "Exceptions.h"
#include "WinBridge.h"
#include "WinText.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The OK glyph: a green check mark on a transparent 16 x 16 square, drawn once into an image list (none
// when the system has no room for it: the button then shows its caption alone).
HIMAGELIST OkGlyph()
{
    static const HIMAGELIST glyph = []() -> HIMAGELIST {
        constexpr int size = 16;
        void* bits = nullptr;
        HBITMAP bitmap = nullptr;
        try {
            bitmap = TopDownDib(size, size, 32, &bits);
        } catch (const Exception&) {
            return nullptr;
        }
        // Coverage of each pixel by a stroke through (2.5, 8.5), (6.5, 12.5), (13.5, 3.5), 2.6 pixels wide.
        const auto distance = [](double px, double py, double ax, double ay, double bx, double by) {
            const double dx = bx - ax, dy = by - ay;
            // The nearest point of the segment, as a fraction of its length, kept within its ends
            // so that the stroke gets round caps. For the first pixel's centre (0.5, 0.5) and the
            // first segment this is -40 / 32 = -1.25, taken as 0: the distance is then measured
            // from (2.5, 8.5).
            const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(px - ax - t * dx, py - ay - t * dy);
        };
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double d =
                    std::min(distance(px, py, 2.5, 8.5, 6.5, 12.5), distance(px, py, 6.5, 12.5, 13.5, 3.5));
                // Half the stroke's width plus half a pixel, less the distance: full within 0.8 of
                // the line, nothing from 1.8 on, and a soft edge between. At 1.05 alpha is 0.75,
                // which gives a = 191 and g = 96.
                const double alpha = std::clamp(1.3 + 0.5 - d, 0.0, 1.0);
                const auto a = static_cast<std::uint32_t>(alpha * 255 + 0.5);
                const auto g = static_cast<std::uint32_t>(alpha * 128 + 0.5);  // premultiplied green 0x008000
                pixels[y * size + x] = (a << 24) | (g << 8);
            }
        HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, 1, 0);
        // The list takes a copy of the bitmap, so ours can be deleted at once; the list itself is
        // kept for the life of the process, since buttons go on drawing from it.
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(bitmap);
        return list;
    }();
    return glyph;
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

void TBitBtn::ShowOkGlyph()
{
    if (HIMAGELIST glyph = OkGlyph()) {
        BUTTON_IMAGELIST images{glyph, {2, 0, 2, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
        SendMessageW(HandleOf(*this), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    }
}
