#include "URLLabel.h"

#include "QtBridge.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>

#include <memory>

namespace {

// The label's widget reports the left button to its link; other buttons go on to the parent as usual.
// Tab stops on it (a click does not, as on a plain label), the focus shows as the style's focus frame,
// and Enter or Space opens the link.
class LinkWidget : public QLabel {
public:
    LinkWidget() { setFocusPolicy(Qt::TabFocus); }

    std::function<void()> onPress;
    std::function<void(bool overLink)> onRelease;
    std::function<void()> onKeyClick;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
            return QLabel::keyPressEvent(event);
        event->accept();  // not on to the window, whose default button Enter would press
        if (!event->isAutoRepeat())
            onKeyClick();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLabel::focusOutEvent(event);
        update();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mousePressEvent(event);
        event->accept();  // so that the release comes here, wherever the pointer is by then
        onPress();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mouseReleaseEvent(event);
        event->accept();
        onRelease(rect().contains(event->position().toPoint()));
    }
};

void SetTextColor(QWidget* widget, TColor color)
{
    // Only the text's role is set, so everything else still comes from the window.
    QPalette palette;
    palette.setColor(QPalette::WindowText, ToQColor(color));
    widget->setPalette(palette);
}

}  // namespace

bool OpenAddressWithDesktop(const std::string& address)
{
    return QDesktopServices::openUrl(QUrl(ToQString(address), QUrl::TolerantMode));
}

// Blue, unless the desktop's theme is so dark that blue could not be read on it: then the theme's
// own colour for links, or a light blue where that one could not be read either.
TColor URLLabelColor()
{
    const QPalette palette = QGuiApplication::palette();
    const QColor background = palette.color(QPalette::Window);
    for (const QColor& candidate : {ToQColor(clBlue), palette.color(QPalette::Link), QColor(0x8a, 0xb4, 0xf8)})
        if (ContrastRatio(candidate, background) >= 4.5)
            return FixedColor(candidate);
    return FixedColor(palette.color(QPalette::WindowText));
}

TURLLabel::TURLLabel(TComponent* AOwner) : TLabel(AOwner, std::make_unique<TPeer>(new LinkWidget))
{
    auto* widget = static_cast<LinkWidget*>(WidgetOf(*this));
    widget->onPress = [this] { Press(); };
    widget->onRelease = [this](bool overLink) { Release(overLink); };
    widget->onKeyClick = [this] { KeyClick(); };

    // Only the underline is the link's own; face and size come from the window it is placed on.
    QFont underlined;
    underlined.setUnderline(true);
    widget->setFont(underlined);
    SetTextColor(widget, URLLabelColor());
    // The colour that reads well depends on the theme: picked again when the desktop switches it.
    OnPaletteChange(widget, [this] { ShowPressState(); });

    InstallCursor(crHandPoint, LoadCursorResource("URLHAND", QPoint(0, 0)));
    SetCursor(crHandPoint);
}

void TURLLabel::ShowPressState()
{
    SetTextColor(WidgetOf(*this), LinkColor());
}
