#include "Dialogs.h"

#include "QtBridge.h"
#include "Twins.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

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

void ShowSystemMessageBox(const TMessageBoxRequest& request)
{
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
