/*
 * Shows panels and pictures with the system's STATIC control. A panel answers its own paint
 * messages through the peer's OnOwnMessage hook; a picture leaves the drawing to the system and
 * only hands it a bitmap. ImagePeer keeps that bitmap because the window does not free it.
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
    ImagePeer(const ImagePeer&) = delete;
    ImagePeer& operator=(const ImagePeer&) = delete;

    HBITMAP bitmap = nullptr;
};

// The face and bevel of a panel.
bool PaintPanel(const TControl::TPeer& panel)
{
    PAINTSTRUCT paint{};
    // BeginPaint also marks the area as painted; without it WM_PAINT would come again and again.
    HDC dc = BeginPaint(panel.Handle(), &paint);
    RECT client{};
    GetClientRect(panel.Handle(), &client);
    TColor color = clBtnFace;
    // The colour stays clBtnFace when neither the panel nor a parent has one set.
    panel.EffectiveColor(color);
    FillRect(dc, &client, BrushOf(color));
    DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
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
            // Nonzero says the background is done: PaintPanel fills the whole client area, and
            // erasing it first would only flicker.
            result = 1;
            return true;
        }
        if (message != WM_PAINT)
            return false;
        result = 0;
        return PaintPanel(peer);
    };
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, std::make_unique<ImagePeer>()) {}

void TImage::SetPicture(const TJPEGImage& picture)
{
    auto& peer = static_cast<ImagePeer&>(Peer());
    HBITMAP bitmap = BitmapOf(picture.Width(), picture.Height(), picture.Pixels());
    picture_ = picture;
    SendMessageW(peer.Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    // The old bitmap is deleted only now that the window has the new one, so it never draws from a
    // freed handle.
    if (peer.bitmap)
        DeleteObject(peer.bitmap);
    peer.bitmap = bitmap;
    SetWindowPos(peer.Handle(), nullptr, 0, 0, picture_.Width(), picture_.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
