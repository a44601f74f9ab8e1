#include "Buttons.h"

#include "QtBridge.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace {

// The OK glyph: a green check mark on a transparent 16 x 16 square, drawn once.
QIcon OkGlyph()
{
    static const QIcon glyph = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick(QPointF(2.5, 8.5));
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        painter.drawPath(tick);
        return QIcon(pixmap);
    }();
    return glyph;
}

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TControl(AOwner, new QPushButton)
{
    Button()->setAutoDefault(false);
    QObject::connect(Button(), &QPushButton::clicked, Button(), [this] { Click(); });
}

QPushButton* TBitBtn::Button() const
{
    return static_cast<QPushButton*>(Widget());
}

std::string TBitBtn::Caption() const
{
    return FromQString(Button()->text());
}

void TBitBtn::SetCaption(const std::string& caption)
{
    Button()->setText(ToQString(caption));
}

void TBitBtn::SetDefault(bool isDefault)
{
    Button()->setDefault(isDefault);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind != bkOK)
        return;
    SetCaption("OK");
    Button()->setIcon(OkGlyph());
    SetDefault(true);
    SetModalResult(mrOk);
}
