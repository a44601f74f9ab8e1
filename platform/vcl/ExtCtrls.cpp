#include "ExtCtrls.h"

#include <QImage>
#include <QPixmap>

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, new QFrame)
{
    Frame()->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Frame()->setLineWidth(1);
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QLabel)
{
    Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::SetPicture(const TJPEGImage& picture)
{
    picture_ = picture;
    const QImage image(picture_.Pixels().data(), picture_.Width(), picture_.Height(), picture_.Width() * 3,
                       QImage::Format_RGB888);
    Label()->setPixmap(QPixmap::fromImage(image));  // fromImage copies, so the pixels may go later
    Widget()->resize(picture_.Width(), picture_.Height());
}
