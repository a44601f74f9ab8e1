#include "accessiblenames.h"

#include "aboutunit.h"
#include "hauptunit.h"

namespace {

void Name(TControl* control, const std::string& name)
{
    control->SetAccessibleName(name);
}

}  // namespace

void NameForScreenReaders(TMainForm& Main, TAbout& AboutForm)
{
    Name(Main.Image1, "Netscape logo");
    Name(Main.BitBtn1, Main.BitBtn1->Caption());
    // The line itself is named by the text it shows; the bar around it says what it is.
    Name(Main.StatusBar1, "Status line");
    Name(Main.ProgressBar1, "Search progress");
    Name(AboutForm.Image1, "Pellinor logo");
    Name(AboutForm.URLLabel1, "Web site " + AboutForm.URLLabel1->Caption());
    Name(AboutForm.URLLabel2, "E-mail to " + AboutForm.URLLabel2->Caption());
}
