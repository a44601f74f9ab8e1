/*
 * Puts the memo on a QTextEdit and the label on a QLabel, converting text between UTF-8 and
 * QString at each crossing. The edit's textChanged signal leads to TakeTyping, which sorts out the
 * changes that are the user's. Wrapping, frame and scroll bars are changed on the living widget,
 * so its text stays in place.
 */
#include "StdCtrls.h"

#include "QtBridge.h"
#include "Twins.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

#include <memory>

const char* const BoxLineBreak = "\n";

QTextEdit* EditOf(const TMemo& memo)
{
    return static_cast<QTextEdit*>(WidgetOf(memo));
}

// The cast is unchecked, so a peer handed to the protected constructor must hold a QLabel or a
// class derived from it.
QLabel* LabelOf(const TLabel& label)
{
    return static_cast<QLabel*>(WidgetOf(label));
}

// ---- TMemo ----

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, std::make_unique<TPeer>(new QTextEdit))
{
    QTextEdit* edit = EditOf(*this);
    edit->setAcceptRichText(false);
    edit->setTabChangesFocus(true);
    // The edit is also the connection's context, so the connection ends with the widget.
    QObject::connect(edit, &QTextEdit::textChanged, edit, [this] { TakeTyping(); });
}

std::string TMemo::PutBoxText(const std::string& text)
{
    const QString shown = ToQString(text);
    // textChanged arrives during this call, before the caller has the new shownText_; its showing_
    // flag covers that moment.
    EditOf(*this)->setPlainText(shown);
    // Converted back rather than returned as given, so that bytes the conversion replaced read as
    // they do in BoxText.
    return FromQString(shown);
}

void TMemo::ClearBox()
{
    EditOf(*this)->clear();
}

std::string TMemo::BoxText() const
{
    return FromQString(EditOf(*this)->toPlainText());
}

void TMemo::SetWordWrap(bool wrap)
{
    EditOf(*this)->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TMemo::SetAlignment(TAlignment alignment)
{
    Qt::Alignment flags = Qt::AlignLeft;
    if (alignment == taCenter)
        flags = Qt::AlignHCenter;
    else if (alignment == taRightJustify)
        flags = Qt::AlignRight;
    QTextDocument* document = EditOf(*this)->document();
    // Changed on a copy of the current option, which keeps the document's other text settings.
    QTextOption option = document->defaultTextOption();
    option.setAlignment(flags);
    document->setDefaultTextOption(option);
}

void TMemo::SetBorder(bool border)
{
    EditOf(*this)->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TMemo::SetScrollBars(bool scrollBars)
{
    const auto policy = scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    EditOf(*this)->setHorizontalScrollBarPolicy(policy);
    EditOf(*this)->setVerticalScrollBarPolicy(policy);
}

void TMemo::SetReadOnly(bool readOnly)
{
    EditOf(*this)->setReadOnly(readOnly);
}

void TMemo::SetTextMargin(int pixels)
{
    EditOf(*this)->document()->setDocumentMargin(pixels);
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TLabel(AOwner, std::make_unique<TPeer>(new QLabel)) {}

TLabel::TLabel(TComponent* AOwner, std::unique_ptr<TPeer> peer) : TControl(AOwner, std::move(peer)) {}

std::string TLabel::Caption() const
{
    return FromQString(LabelOf(*this)->text());
}

void TLabel::PutCaption(const std::string& caption)
{
    LabelOf(*this)->setText(ToQString(caption));
}

void TLabel::FitToText()
{
    LabelOf(*this)->adjustSize();
}
