// Stand-in for the platform's panel and picture controls.
#pragma once

#include "Controls.h"
#include "Jpeg.h"

#include <QFrame>
#include <QLabel>

// A raised, bevelled area that holds other controls.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);

    QFrame* Frame() const { return static_cast<QFrame*>(Widget()); }
};

// A picture shown at its own size: the control takes the picture's size when one is assigned.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);

    QLabel* Label() const { return static_cast<QLabel*>(Widget()); }

    void SetPicture(const TJPEGImage& picture);
    const TJPEGImage& Picture() const { return picture_; }

private:
    TJPEGImage picture_;
};
