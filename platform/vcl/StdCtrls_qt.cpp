#include "StdCtrls.h"

#include "QtBridge.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, new QTextEdit)
{
    Edit()->setAcceptRichText(false);
    Edit()->setTabChangesFocus(true);
    QObject::connect(Edit(), &QTextEdit::textChanged, Edit(), [this] { TakeTyping(); });
}

QTextEdit* TMemo::Edit() const
{
    return static_cast<QTextEdit*>(Widget());
}

void TMemo::ShowLines()
{
    if (!Visible())
        return;
    const QString text = ToQString(TextForBox("\n"));
    showing_ = true;
    Edit()->setPlainText(text);
    showing_ = false;
    shownText_ = FromQString(text);
}

void TMemo::ForgetShownText()
{
    showing_ = true;
    Edit()->clear();
    showing_ = false;
    shownText_.clear();
}

void TMemo::TakeTyping()
{
    if (showing_ || !Visible())
        return;
    // Format changes (margins, options) also report a change; only a different text is the user's.
    std::string text = FromQString(Edit()->toPlainText());
    if (text == shownText_)
        return;
    shownText_ = text;
    Lines.SetText(LinesTextOf(text));
}

void TMemo::SetWordWrap(bool wrap)
{
    Edit()->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TMemo::SetAlignment(TAlignment alignment)
{
    Qt::Alignment flags = Qt::AlignLeft;
    if (alignment == taCenter)
        flags = Qt::AlignHCenter;
    else if (alignment == taRightJustify)
        flags = Qt::AlignRight;
    QTextOption option = Edit()->document()->defaultTextOption();
    option.setAlignment(flags);
    Edit()->document()->setDefaultTextOption(option);
}

void TMemo::SetBorder(bool border)
{
    Edit()->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TMemo::SetScrollBars(bool scrollBars)
{
    const auto policy = scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    Edit()->setHorizontalScrollBarPolicy(policy);
    Edit()->setVerticalScrollBarPolicy(policy);
}

void TMemo::SetReadOnly(bool readOnly)
{
    Edit()->setReadOnly(readOnly);
}

void TMemo::SetTextMargin(int pixels)
{
    Edit()->document()->setDocumentMargin(pixels);
}

TLabel::TLabel(TComponent* AOwner) : TLabel(AOwner, new QLabel) {}

TLabel::TLabel(TComponent* AOwner, QLabel* label) : TControl(AOwner, label) {}

QLabel* TLabel::Label() const
{
    return static_cast<QLabel*>(Widget());
}

std::string TLabel::Caption() const
{
    return FromQString(Label()->text());
}

void TLabel::SetCaption(const std::string& caption)
{
    Label()->setText(ToQString(caption));
    if (autoSize_)
        Label()->adjustSize();
}

void TLabel::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    if (autoSize_)
        Label()->adjustSize();
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_)
        Label()->adjustSize();
}
