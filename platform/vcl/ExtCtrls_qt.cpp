/*
 * Shows panels as a raised QFrame and pictures as a QLabel holding a pixmap. The constructors
 * create the widgets, which is what makes the casts in FrameOf and LabelOf valid.
 */
#include "ExtCtrls.h"

#include "QtBridge.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <memory>

QFrame* FrameOf(const TPanel& panel)
{
    return static_cast<QFrame*>(WidgetOf(panel));
}

QLabel* LabelOf(const TImage& image)
{
    return static_cast<QLabel*>(WidgetOf(image));
}

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, std::make_unique<TPeer>(new QFrame))
{
    FrameOf(*this)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FrameOf(*this)->setLineWidth(1);
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, std::make_unique<TPeer>(new QLabel))
{
    LabelOf(*this)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::SetPicture(const TJPEGImage& picture)
{
    picture_ = picture;
    // Rows follow each other without padding, so the stride is given: 15 bytes for a width of 5,
    // where QImage would otherwise assume rows rounded up to 16.
    const QImage image(picture_.Pixels().data(), picture_.Width(), picture_.Height(), qsizetype{picture_.Width()} * 3,
                       QImage::Format_RGB888);
    LabelOf(*this)->setPixmap(QPixmap::fromImage(image));  // fromImage copies, so the pixels may go later
    LabelOf(*this)->resize(picture_.Width(), picture_.Height());
}
