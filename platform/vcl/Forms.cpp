#include "Forms.h"

#include "Paths.h"
#include "Twins.h"

#include <algorithm>

TApplication* Application = nullptr;

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
}

bool TForm::Visible() const
{
    return Showing();
}

void TForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

// A window closed in any other way than by a result ends with mrCancel.
int TForm::ShowModal()
{
    modalResult_ = mrNone;
    inModal_ = true;
    RunModal();
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

TApplication::TApplication(const char* argv0) : TComponent(nullptr), programPath_(argv0 ? argv0 : "")
{
    Application = this;
}

// The toolkit goes after the windows.
TApplication::~TApplication()
{
    ReleaseForms();
    ReleaseToolkit();
}

void TApplication::Initialize()
{
    PrepareToolkit(programPath_);
    SetTitle(TitleFromProgramFile(ProgramFilePath()));
}

void TApplication::Run()
{
    if (terminated_ || !mainForm_)
        return;
    mainForm_->Show();
    RunMessageLoop();
    terminated_ = true;
}

void TApplication::Terminate(int exitCode)
{
    terminated_ = true;
    exitCode_ = exitCode;
    QuitMessageLoop(exitCode);
}

// The windows go newest first, while the toolkit is still there.
void TApplication::ReleaseForms()
{
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
    mainForm_ = nullptr;
    if (Application == this) {
        Application = nullptr;
        SetMessageBoxCaption({});
    }
}

// Only the first showing centres the window; later ones leave it where the user put it.
bool TForm::CentresNow()
{
    const bool first = !shownBefore_;
    shownBefore_ = true;
    return first && screenCentre_;
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    SetMessageBoxCaption(title_);
}

TPoint ScreenCentredTopLeft(int width, int height, const TBounds& area)
{
    const int left = area.left + (area.width - width) / 2;
    const int top = area.top + (area.height - height) / 2;
    return {std::max({left, area.left, 0}), std::max({top, area.top, 0})};
}

namespace {

// The bytes of the first character of a UTF-8 text: its lead byte and the continuation bytes after it.
size_t FirstCharacterLength(const std::string& text)
{
    size_t length = 1;
    while (length < text.size() && length < 4 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

}  // namespace

std::string TitleFromProgramFile(const std::string& path)
{
    std::string name = ExtractFileName(path);
    name = name.substr(0, name.find('.'));
    if (name.empty())
        return {};
    const size_t first = FirstCharacterLength(name);
    return name.substr(0, first) + LowerCaseText(name.substr(first));
}
