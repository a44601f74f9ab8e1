/*
 * Carries a control's calls over to the Qt widget that its peer holds. Position, size and
 * on-screen state are read back from the widget, so no copy can go stale. The exception is
 * visible_, which keeps what the control was told, as Qt also hides widgets for reasons of its
 * own; SetParent and SetVisible work together on it.
 */
#include "Controls.h"

#include "QtBridge.h"

#include <QPalette>
#include <QWidget>

TControl::TControl(TComponent* AOwner, std::unique_ptr<TPeer> peer) : TComponent(AOwner), peer_(std::move(peer)) {}

// Defaulted here, where TPeer is a complete type, because unique_ptr must be able to delete it.
TControl::~TControl() = default;

void TControl::SetParent(TControl* parent)
{
    QWidget* widget = WidgetOf(*this);
    widget->setParent(parent ? parent->Peer().ClientWidget() : nullptr);
    // Qt hides a widget that changes parents; the platform keeps the control's own Visible.
    if (parent)
        widget->setVisible(visible_);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    WidgetOf(*this)->setGeometry(left, top, width, height);
}

int TControl::Left() const
{
    return WidgetOf(*this)->x();
}

int TControl::Top() const
{
    return WidgetOf(*this)->y();
}

int TControl::Width() const
{
    return WidgetOf(*this)->width();
}

int TControl::Height() const
{
    return WidgetOf(*this)->height();
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    // Showing a parentless widget would open it as a window of its own; SetParent shows it later
    // from the flag.
    if (WidgetOf(*this)->parentWidget())
        WidgetOf(*this)->setVisible(visible);
}

bool TControl::Showing() const
{
    return WidgetOf(*this)->isVisible();
}

void TControl::SetFont(const TFont& font)
{
    WidgetOf(*this)->setFont(ToQFont(font));
}

void TControl::SetColor(TColor color)
{
    QWidget* widget = WidgetOf(*this);
    // Base is what text boxes fill their inside with.
    ApplyColor(widget, color, {widget->backgroundRole(), QPalette::Base});
    widget->setAutoFillBackground(true);
}

void TControl::SetFocus()
{
    WidgetOf(*this)->setFocus();
}

void TControl::SetAccessibleName(const std::string& name)
{
    WidgetOf(*this)->setAccessibleName(ToQString(name));
}

void TControl::SetCursor(TCursor cursor)
{
    // unsetCursor lets the widget take its parent's cursor again, which setting an arrow would
    // prevent.
    if (cursor == crDefault)
        WidgetOf(*this)->unsetCursor();
    else
        WidgetOf(*this)->setCursor(CursorOf(cursor));
}
