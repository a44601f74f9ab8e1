// Stand-in for the platform's control base: a component shown by one toolkit widget, placed in its parent's client area.
#pragma once

#include "Component.h"
#include "Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
struct HWND__;
using HWND = HWND__*;
#else
class QWidget;
#endif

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

#if defined(_WIN32)
    // The system's side: the control's window, for the window layer itself and for tests.
    HWND Handle() const
    {
        return handle_;
    }
    TControl* Parent() const
    {
        return parent_;
    }
    // The font the control shows: its own, else its parent's, else the platform's default.
    const TFont& EffectiveFont() const;
    // The background the control fills: its own colour, else its parent's; false when neither has one.
    bool EffectiveColor(TColor& color) const;

    // A message its parent window got about this control (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR...):
    // true when the control answered it, with the answer in result.
    virtual bool ParentNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);
    // A message to the control's own window, before the system's class sees it: true when handled.
    virtual bool OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);

protected:
    // Creates the control's window of a system class (or the layer's own), parked until it gets a parent.
    TControl(TComponent* AOwner, const wchar_t* windowClass, unsigned long style, unsigned long exStyle = 0);
    // Where the controls placed on this one go.
    virtual HWND ClientHandle()
    {
        return handle_;
    }
    // The window again with other styles (some styles of the system's classes count only at creation);
    // place, visibility, text and font are carried over.
    void RecreateHandle(unsigned long style, unsigned long exStyle);
    // Called when the control's effective font has changed: sends it to the window.
    virtual void FontChanged();
    // The text colour a WM_CTLCOLOR answer sets; the window's font colour unless a control has its own.
    virtual TColor TextColor() const
    {
        return clWindowText;
    }
    // Whether the control shows its effective font underlined.
    virtual bool FontUnderlined() const
    {
        return false;
    }

private:
    void Adopt(HWND handle);
    void Reparent(TControl* parent);
    void PropagateFont();

    HWND handle_ = nullptr;
    TControl* parent_ = nullptr;
    std::vector<TControl*> children_;
    TFont font_{};
    bool ownFont_ = false;
    TColor color_ = 0;
    bool ownColor_ = false;
    TCursor cursor_ = crDefault;
    bool visible_ = true;
};

// The cursor shown for a cursor number: the one installed for it, else the system's own.
void InstallCursor(TCursor cursor, void* picture);
#else
    // The toolkit's side, for the window layer itself and for tests that drive the widgets as a user would.
    QWidget* Widget() const
    {
        return widget_;
    }

protected:
    // The control takes the widget over and deletes it with itself, unless a Qt parent got there first.
    TControl(TComponent* AOwner, QWidget* widget);

    // Where the controls placed on this one go: the widget itself, unless a control keeps a client area.
    virtual QWidget* ClientWidget()
    {
        return widget_;
    }

private:
    void Reparent(QWidget* parent);

    QWidget* widget_;  // set to null by the widget's own destruction
    bool visible_ = true;
};
#endif
