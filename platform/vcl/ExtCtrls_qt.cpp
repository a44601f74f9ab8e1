#include "ExtCtrls.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, new QFrame)
{
    Frame()->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Frame()->setLineWidth(1);
}

QFrame* TPanel::Frame() const
{
    return static_cast<QFrame*>(Widget());
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QLabel)
{
    Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QLabel* TImage::Label() const
{
    return static_cast<QLabel*>(Widget());
}

void TImage::SetPicture(const TJPEGImage& picture)
{
    picture_ = picture;
    const QImage image(picture_.Pixels().data(), picture_.Width(), picture_.Height(), qsizetype{picture_.Width()} * 3,
                       QImage::Format_RGB888);
    Label()->setPixmap(QPixmap::fromImage(image));  // fromImage copies, so the pixels may go later
    Widget()->resize(picture_.Width(), picture_.Height());
}

void TImage::SetBounds(int left, int top, int width, int height)
{
    if (picture_.Empty())
        TControl::SetBounds(left, top, width, height);
    else
        TControl::SetBounds(left, top, picture_.Width(), picture_.Height());
}
