// Stand-in for the platform's panel and picture controls.
#pragma once

#include "Controls.h"
#include "Jpeg.h"

// A raised, bevelled area that holds other controls.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);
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

private:
    TJPEGImage picture_;
};
