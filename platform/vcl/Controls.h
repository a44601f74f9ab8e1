// Stand-in for the platform's control base: a component that is a Qt widget, placed in its parent's client area.
#pragma once

#include "Component.h"
#include "Palette.h"

#include <QPointer>
#include <QWidget>

enum TCursor { crDefault = 0, crHandPoint = -21 };

class TForm;

// A control's place as a window definition gives it: left and top in its parent's client area, and size.
struct TBounds {
    int left, top, width, height;
};

class TControl : public TComponent {
public:
    ~TControl() override;

    QWidget* Widget() const { return widget_; }

    // The parent control whose client area holds this one; positions count from its top-left corner.
    void SetParent(TControl* parent);
    // A control placed straight on a form sits in the form's client area.
    void SetParent(TForm* form);
    virtual void SetBounds(int left, int top, int width, int height);
    void SetBounds(const TBounds& b) { SetBounds(b.left, b.top, b.width, b.height); }
    int Left() const { return widget_->x(); }
    int Top() const { return widget_->y(); }
    int Width() const { return widget_->width(); }
    int Height() const { return widget_->height(); }

    // The control's own flag, as the platform has it: true although a parent may still be hidden.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);

    void SetFont(const QFont& font) { widget_->setFont(font); }
    void SetColor(const QColor& color);
    void SetColor(TColor color);
    void SetCursor(TCursor cursor);

protected:
    // The control takes the widget over and deletes it with itself, unless a Qt parent got there first.
    TControl(TComponent* AOwner, QWidget* widget);

private:
    void Reparent(QWidget* parent);

    QPointer<QWidget> widget_;
    bool visible_ = true;
};

// The picture a cursor number stands for; crHandPoint is Qt's pointing hand until a program installs its own.
void InstallCursor(TCursor cursor, const QCursor& picture);
QCursor CursorOf(TCursor cursor);
