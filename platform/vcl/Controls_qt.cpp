#include "Controls.h"

#include "Palette.h"
#include "QtBridge.h"

#include <QPalette>
#include <QWidget>

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget)
{
    // The widget may go first, with a Qt parent that is destroyed; the connection goes with the widget.
    QObject::connect(widget_, &QObject::destroyed, [this] { widget_ = nullptr; });
}

TControl::~TControl()
{
    delete widget_;
}

void TControl::SetParent(TControl* parent)
{
    Reparent(parent ? parent->ClientWidget() : nullptr);
}

void TControl::Reparent(QWidget* parent)
{
    widget_->setParent(parent);
    // Qt hides a widget that changes parents; the platform keeps the control's own Visible.
    if (parent)
        widget_->setVisible(visible_);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

int TControl::Left() const
{
    return widget_->x();
}

int TControl::Top() const
{
    return widget_->y();
}

int TControl::Width() const
{
    return widget_->width();
}

int TControl::Height() const
{
    return widget_->height();
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    if (widget_->parentWidget())
        widget_->setVisible(visible);
}

void TControl::SetFont(const TFont& font)
{
    widget_->setFont(ToQFont(font));
}

void TControl::SetColor(TColor color)
{
    // Base is what text boxes fill their inside with.
    ApplyColor(widget_, color, {widget_->backgroundRole(), QPalette::Base});
    widget_->setAutoFillBackground(true);
}

void TControl::SetFocus()
{
    widget_->setFocus();
}

void TControl::SetAccessibleName(const std::string& name)
{
    widget_->setAccessibleName(ToQString(name));
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(CursorOf(cursor));
}
