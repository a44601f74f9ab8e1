// Stand-in for the platform's control base: a component shown by one toolkit widget, placed in its parent's client area.
#pragma once

#include "Component.h"
#include "Graphics.h"

#include <string>

class QWidget;

// Horizontal alignment of text.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Results a modal form ends with (TForm::ShowModal).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A control's place as a window definition gives it: left and top in its parent's client area, and size.
struct TBounds {
    int left, top, width, height;
};

// What a button with a modal result tells its owner. The form implements it, so that a control never
// needs to know the form's class.
class TModalOwner {
public:
    virtual void SetModalResult(TModalResult result) = 0;

protected:
    ~TModalOwner() = default;
};

class TControl : public TComponent {
public:
    ~TControl() override;

    // The parent control whose client area holds this one; positions count from its top-left corner.
    // A control placed straight on a form sits in the form's client area.
    void SetParent(TControl* parent);
    virtual void SetBounds(int left, int top, int width, int height);
    void SetBounds(const TBounds& b) { SetBounds(b.left, b.top, b.width, b.height); }
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // The control's own flag, as the platform has it: true although a parent may still be hidden.
    virtual bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);

    virtual void SetFont(const TFont& font);
    virtual void SetColor(TColor color);
    void SetCursor(TCursor cursor);
    // Gives the control the keyboard focus.
    void SetFocus();
    // What a screen reader says for the control.
    void SetAccessibleName(const std::string& name);

    // The toolkit's side, for the window layer itself and for tests that drive the widgets as a user would.
    QWidget* Widget() const { return widget_; }

protected:
    // The control takes the widget over and deletes it with itself, unless a Qt parent got there first.
    TControl(TComponent* AOwner, QWidget* widget);

    // Where the controls placed on this one go: the widget itself, unless a control keeps a client area.
    virtual QWidget* ClientWidget() { return widget_; }

private:
    void Reparent(QWidget* parent);

    QWidget* widget_;  // set to null by the widget's own destruction
    bool visible_ = true;
};
