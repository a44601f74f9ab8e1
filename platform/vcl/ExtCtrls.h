// Stand-in for the platform's panel and picture controls.
#pragma once

#include "Controls.h"
#include "Jpeg.h"

#if !defined(_WIN32)
class QFrame;
class QLabel;
#endif

// A raised, bevelled area that holds other controls.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);

#if defined(_WIN32)
    bool OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
#else
    // The toolkit's side, for the window layer itself and for tests.
    QFrame* Frame() const;
#endif
};

// A picture shown at its own size: the control takes the picture's size when one is assigned, and
// keeps it when it is placed.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);

    void SetPicture(const TJPEGImage& picture);
    const TJPEGImage& Picture() const { return picture_; }

    using TControl::SetBounds;
    // Takes the position given; the size stays the picture's once one is assigned.
    void SetBounds(int left, int top, int width, int height) override;

#if !defined(_WIN32)
    // The toolkit's side, for the window layer itself and for tests.
    QLabel* Label() const;
#endif

private:
    TJPEGImage picture_;
#if defined(_WIN32)
    void* bitmap_ = nullptr;  // the picture as the window shows it (HBITMAP), freed with the control

public:
    ~TImage() override;
#endif
};
