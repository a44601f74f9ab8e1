// What the window layer and its tests see of Qt: the controls' widgets, conversions to Qt's types, the desktop's
// palette behind the system colours, and the helpers that speak them. The program's own window code includes
// only the other headers; this one stays on the toolkit's side.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextEdit;
class TBitBtn;
class TForm;
class TImage;
class TLabel;
class TMainMenu;
class TMemo;
class TMenuItem;
class TPanel;
class TProgressBar;
class TSingleInstance;
class TStatusBar;

// The Qt side of a control: the widget that shows it.
class TControl::TPeer {
public:
    // Takes the widget over and deletes it with itself, unless a Qt parent got there first.
    explicit TPeer(QWidget* widget) : widget_(widget) {}
    virtual ~TPeer() { delete widget_; }
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    QWidget* Widget() const { return widget_; }
    // Where the controls placed on this one go: the widget itself, unless a control keeps a client area.
    virtual QWidget* ClientWidget() { return widget_; }

private:
    QPointer<QWidget> widget_;  // null once the widget's own destruction has come first
};

// The toolkit's side of each control, for the window layer itself and for tests that drive the widgets as
// a user would.
inline QWidget* WidgetOf(const TControl& control)
{
    return control.Peer().Widget();
}
QMainWindow* WindowOf(const TForm& form);
QPushButton* ButtonOf(const TBitBtn& button);
QTextEdit* EditOf(const TMemo& memo);
QLabel* LabelOf(const TLabel& label);
QLabel* LabelOf(const TImage& image);
QFrame* FrameOf(const TPanel& panel);
QStatusBar* BarOf(const TStatusBar& statusBar);
QProgressBar* BarOf(const TProgressBar& progressBar);
QAction* ActionOf(const TMenuItem& item);
// The drop-down menu of an item, made when first asked for.
QMenu* MenuOf(TMenuItem& item);
QMenuBar* MenuBarOf(const TMainMenu& menu);

// The program's texts are 8-bit (UTF-8 where valid); Qt's are UTF-16.
inline QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQString(const QString& s)
{
    return s.toUtf8().toStdString();
}

// A fixed colour as it is; a system colour as the desktop's palette has its role now.
QColor ToQColor(TColor color);

// The face with its fallbacks registered, at the character height in pixels.
QFont MakeFont(const char* face, int pixelHeight, bool bold = false);
inline QFont ToQFont(const TFont& font)
{
    return MakeFont(font.Name, font.Height, font.Bold);
}

// Where a window of this size goes when centred on the screen's free area (see the one rule in Forms.h).
QPoint ScreenCentredTopLeft(const QSize& window, const QRect& available);

// The picture a cursor number stands for; crHandPoint is Qt's pointing hand until a program installs its own.
void InstallCursor(TCursor cursor, const QCursor& picture);
QCursor CursorOf(TCursor cursor);

// The bytes of the resource ":/<name>" as they were compiled in; raises EResNotFound for a name not carried.
QByteArray ResourceBytes(const std::string& name);

// An icon or cursor resource (PNG, read by Qt's built-in PNG reader); raises EResNotFound.
QIcon LoadIconResource(const std::string& name);
QCursor LoadCursorResource(const std::string& name, QPoint hotSpot);

// ---- the desktop's palette behind the system colours: which palette role each stands for, and painting
// anew when the theme changes, so that windows read well under light and dark themes alike ----

// The palette role a system colour stands for (the ones Graphics.h names). Qt has no role for window
// borders: an inactive border, like any colour of the scheme not named there, shows as the window's own
// background.
QPalette::ColorRole SystemColorRole(TColor color);

// The value of a colour under a palette: a system colour's role there, else the fixed value.
QColor ResolveColor(TColor color, const QPalette& palette);

// A fixed colour of the same value.
TColor FixedColor(const QColor& color);

// Paints the widget's roles in the colour; a system colour is painted anew whenever the desktop's
// palette changes (a switch between light and dark theme while the program runs).
void ApplyColor(QWidget* widget, TColor color, std::initializer_list<QPalette::ColorRole> roles);

// Calls f whenever the desktop's palette changes, for as long as the context lives: for colours that
// are worked out from the palette rather than taken from one role.
void OnPaletteChange(QObject* context, std::function<void()> f);

// The contrast ratio of two colours by their relative luminance (1 to 21; 4.5 is enough for text).
double ContrastRatio(const QColor& a, const QColor& b);

// ---- one window per session (SingleInstance.h) ----

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter, else a folder of that
// kind made in the temporary folder; empty when neither can be had.
QString PrivateSessionFolder();
// Where the first start of the session listens for later ones (once it has claimed the session).
QString SocketPathOf(const TSingleInstance& instance);
