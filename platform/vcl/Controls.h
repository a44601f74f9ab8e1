// Stand-in for the platform's control base: a component shown by one toolkit widget, placed in its parent's client
// area.
#pragma once

#include "Component.h"
#include "Graphics.h"

#include <memory>
#include <string>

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

    // Whether the control is on the screen now: its own flag and every parent's.
    bool Showing() const;

    // The toolkit's side of the control: a widget over Qt, a window of the system over Win32. Its type is
    // known to the window layer's twins and, through the bridge headers (QtBridge.h, WinBridge.h), to the
    // tests that drive the widgets as a user would; the program's own code never needs it.
    class TPeer;
    TPeer& Peer() const { return *peer_; }

protected:
    // The control takes the peer over and frees it with itself.
    TControl(TComponent* AOwner, std::unique_ptr<TPeer> peer);

private:
    std::unique_ptr<TPeer> peer_;
    bool visible_ = true;
};
