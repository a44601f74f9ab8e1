#include "ExtCtrls.h"

#include "WinBridge.h"

// A STATIC that holds controls: WS_EX_CONTROLPARENT lets Tab move into it; its face and bevel are drawn here.
TPanel::TPanel(TComponent* AOwner)
    : TControl(AOwner, L"STATIC", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_LEFT, WS_EX_CONTROLPARENT)
{}

bool TPanel::OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)
{
    if (message == WM_ERASEBKGND) {
        result = 1;
        return true;
    }
    if (message != WM_PAINT)
        return TControl::OwnMessage(message, wParam, lParam, result);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    TColor color = clBtnFace;
    EffectiveColor(color);
    FillRect(dc, &client, BrushOf(color));
    DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
    EndPaint(Handle(), &paint);
    result = 0;
    return true;
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, L"STATIC", WS_CHILD | WS_VISIBLE | SS_BITMAP) {}

TImage::~TImage()
{
    if (bitmap_)
        DeleteObject(static_cast<HBITMAP>(bitmap_));
}

void TImage::SetPicture(const TJPEGImage& picture)
{
    HBITMAP bitmap = BitmapOf(picture.Width(), picture.Height(), picture.Pixels());
    picture_ = picture;
    SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (bitmap_)
        DeleteObject(static_cast<HBITMAP>(bitmap_));
    bitmap_ = bitmap;
    SetWindowPos(Handle(), nullptr, 0, 0, picture_.Width(), picture_.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TImage::SetBounds(int left, int top, int width, int height)
{
    if (picture_.Empty())
        TControl::SetBounds(left, top, width, height);
    else
        TControl::SetBounds(left, top, picture_.Width(), picture_.Height());
}
