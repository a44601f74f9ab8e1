#include "Dialogs.h"

#include "QtBridge.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdio>

namespace {

TMessageBoxHandler& Handler()
{
    static TMessageBoxHandler handler;
    return handler;
}

std::function<void()>& BeforeBox()
{
    static std::function<void()> hook;
    return hook;
}

std::string& Caption()
{
    static std::string caption;
    return caption;
}

// The platform's boxes open centred on the screen, not over the window that asked for them.
class CentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

}  // namespace

void ShowMessageBox(const TMessageBoxRequest& request)
{
    if (BeforeBox())
        BeforeBox()();
    if (Handler()) {
        Handler()(request);
        return;
    }
    CentredMessageBox box;
    box.setObjectName(QString::fromLatin1(MessageBoxObjectName));
    box.setWindowTitle(ToQString(request.Caption));
    box.setText(ToQString(request.Text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(request.Icon == TMsgIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    // The platform's box has a plain OK button; some Qt styles would put a picture on it.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void SetBeforeMessageBox(std::function<void()> hook)
{
    BeforeBox() = std::move(hook);
}

void SetMessageBoxCaption(const std::string& caption)
{
    Caption() = caption;
}

const std::string& MessageBoxCaption()
{
    return Caption();
}

void ShowMessage(const std::string& text)
{
    ShowMessageBox({Caption(), text, TMsgIcon::None});
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler)
{
    TMessageBoxHandler before = std::move(Handler());
    Handler() = std::move(handler);
    return before;
}

std::string ErrorReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

void ShowErrorReport(const std::exception& e)
{
    ShowMessageBox({Caption(), ErrorReportText(e.what()), TMsgIcon::Stop});
}

void ReportErrorSafely(const std::exception& e) noexcept
{
    try {
        ShowErrorReport(e);
    } catch (const std::exception& again) {
        // The report itself failed (no memory for the box): the error still goes somewhere visible.
        std::fprintf(stderr, "%s\n%s\n", ErrorReportText(e.what()).c_str(), again.what());
    } catch (...) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}
