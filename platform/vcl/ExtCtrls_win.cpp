/*
 * Implements the panel and the picture control on STATIC windows. The panel paints itself from its
 * message handler, and the picture control gives its window a bitmap made for the current
 * resolution, which is made again from the stored picture when the resolution changes.
 */
#include "ExtCtrls.h"

#include "WinBridge.h"

#include <memory>

namespace {

// The picture as the window shows it, freed with the control.
class ImagePeer : public TControl::TPeer {
public:
    ImagePeer() : TPeer(L"STATIC", WS_CHILD | WS_VISIBLE | SS_BITMAP) {}
    ~ImagePeer() override
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    // A copy would delete the same bitmap a second time.
    ImagePeer(const ImagePeer&) = delete;
    ImagePeer& operator=(const ImagePeer&) = delete;

    HBITMAP bitmap = nullptr;
};

// The picture at the size it takes on the window's screen, smoothed where that is larger than its own.
HBITMAP BitmapAtSize(const TJPEGImage& picture, int width, int height)
{
    HBITMAP own = BitmapOf(picture.Width(), picture.Height(), picture.Pixels());
    if (width == picture.Width() && height == picture.Height())
        return own;
    void* bits = nullptr;
    HBITMAP scaled = nullptr;
    try {
        scaled = TopDownDib(width, height, 24, &bits);
    } catch (...) {
        // The caller never gets this bitmap when scaling fails, so it is freed before the
        // exception goes on.
        DeleteObject(own);
        throw;
    }
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    const HGDIOBJ fromBefore = SelectObject(from, own);
    const HGDIOBJ toBefore = SelectObject(to, scaled);
    SetStretchBltMode(to, HALFTONE);
    // HALFTONE stretching requires the brush origin to be set again after the mode is chosen.
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, picture.Width(), picture.Height(), SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(from, fromBefore);
    SelectObject(to, toBefore);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(own);
    return scaled;
}

void ShowPicture(ImagePeer& peer, const TJPEGImage& picture)
{
    const int width = peer.Scaled(picture.Width());
    const int height = peer.Scaled(picture.Height());
    HBITMAP bitmap = BitmapAtSize(picture, width, height);
    SendMessageW(peer.Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    // The old bitmap goes only after the window has been given the new one.
    if (peer.bitmap)
        DeleteObject(peer.bitmap);
    peer.bitmap = bitmap;
    SetWindowPos(peer.Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The face and bevel of a panel.
bool PaintPanel(const TControl::TPeer& panel)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(panel.Handle(), &paint);
    RECT client{};
    GetClientRect(panel.Handle(), &client);
    // The default, which EffectiveColor leaves alone when neither the panel nor a parent has a
    // colour.
    TColor color = clBtnFace;
    panel.EffectiveColor(color);
    FillRect(dc, &client, BrushOf(color));
    DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
    // BeginPaint and EndPaint mark the area as painted; otherwise WM_PAINT would keep coming.
    EndPaint(panel.Handle(), &paint);
    return true;
}

}  // namespace

// A STATIC that holds controls: WS_EX_CONTROLPARENT lets Tab move into it; its face and bevel are drawn here.
TPanel::TPanel(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TPeer>(L"STATIC", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_LEFT,
                                               WS_EX_CONTROLPARENT))
{
    Peer().OnOwnMessage = [&peer = Peer()](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message == WM_ERASEBKGND) {
            // Reported as erased, because PaintPanel fills the whole client area anyway and
            // erasing first would flicker.
            result = 1;
            return true;
        }
        if (message != WM_PAINT)
            return false;
        result = 0;
        return PaintPanel(peer);
    };
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, std::make_unique<ImagePeer>())
{
    auto& peer = static_cast<ImagePeer&>(Peer());
    peer.OnDpiChanged = [this, &peer] {
        if (!picture_.Empty())
            ShowPicture(peer, picture_);
    };
}

void TImage::SetPicture(const TJPEGImage& picture)
{
    // Shown before it is stored: if the bitmap cannot be made, the exception leaves the former
    // picture in place.
    ShowPicture(static_cast<ImagePeer&>(Peer()), picture);
    picture_ = picture;
}
