#include "Buttons.h"

#include "Forms.h"
#include "Graphics.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TControl(AOwner, new QPushButton)
{
    Button()->setAutoDefault(false);
    QObject::connect(Button(), &QPushButton::clicked, Button(), [this] { EndModal(); });
}

std::string TBitBtn::Caption() const
{
    return FromQString(Button()->text());
}

void TBitBtn::SetCaption(const std::string& caption)
{
    Button()->setText(ToQString(caption));
}

void TBitBtn::EndModal()
{
    if (modalResult_ == mrNone)
        return;
    if (auto* form = dynamic_cast<TForm*>(Owner()))
        form->SetModalResult(modalResult_);
}
