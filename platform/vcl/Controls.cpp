/*
 * Puts a control's calls through to the one Qt widget it holds. Both SetParent overloads end in
 * Reparent, which moves the widget and then brings back the control's own visibility flag;
 * SetVisible writes that flag. Cursor numbers go through one table for the whole program, filled
 * by InstallCursor and read by CursorOf when a control's cursor is set.
 */
#include "Controls.h"

#include "Forms.h"

#include <QCursor>
#include <QPalette>

#include <map>

namespace {

std::map<int, QCursor>& InstalledCursors()
{
    static std::map<int, QCursor> cursors;
    return cursors;
}

}  // namespace

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget) {}

TControl::~TControl()
{
    delete widget_.data();
}

void TControl::SetParent(TControl* parent)
{
    Reparent(parent ? parent->Widget() : nullptr);
}

void TControl::SetParent(TForm* form)
{
    Reparent(form ? form->ClientArea() : nullptr);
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

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    // Without a parent Qt would open the widget as a window of its own, so only the flag is kept
    // until Reparent applies it.
    if (widget_->parentWidget())
        widget_->setVisible(visible);
}

void TControl::SetColor(const QColor& color)
{
    QPalette palette = widget_->palette();
    palette.setColor(widget_->backgroundRole(), color);
    palette.setColor(QPalette::Base, color);  // what text boxes fill their inside with
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

void TControl::SetColor(TColor color)
{
    ApplyColor(widget_, color, {widget_->backgroundRole(), QPalette::Base});
    widget_->setAutoFillBackground(true);
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(CursorOf(cursor));
}

void InstallCursor(TCursor cursor, const QCursor& picture)
{
    InstalledCursors()[cursor] = picture;
}

QCursor CursorOf(TCursor cursor)
{
    // An installed picture wins for its number; otherwise crHandPoint gets Qt's hand and every
    // other number the arrow.
    const auto it = InstalledCursors().find(cursor);
    if (it != InstalledCursors().end())
        return it->second;
    return cursor == crHandPoint ? QCursor(Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor);
}
