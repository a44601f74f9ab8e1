#include "Buttons.h"

#include "QtBridge.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include <memory>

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

// Enter presses the button that has the focus, as Space does and as on Windows; elsewhere in the window
// it is the default button's.
class BitBtnWidget : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
            return QPushButton::keyPressEvent(event);
        event->accept();
        if (!event->isAutoRepeat())
            click();
    }
};

}  // namespace

QPushButton* ButtonOf(const TBitBtn& button)
{
    return static_cast<QPushButton*>(WidgetOf(button));
}

TBitBtn::TBitBtn(TComponent* AOwner) : TControl(AOwner, std::make_unique<TPeer>(new BitBtnWidget))
{
    QPushButton* button = ButtonOf(*this);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

std::string TBitBtn::Caption() const
{
    return FromQString(ButtonOf(*this)->text());
}

void TBitBtn::SetCaption(const std::string& caption)
{
    ButtonOf(*this)->setText(ToQString(caption));
}

void TBitBtn::SetDefault(bool isDefault)
{
    default_ = isDefault;
    ButtonOf(*this)->setDefault(isDefault);
}

void TBitBtn::ShowOkGlyph()
{
    ButtonOf(*this)->setIcon(OkGlyph());
}
