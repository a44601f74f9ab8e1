#include "QtBridge.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

struct Followed {
    TColor color;
    std::vector<QPalette::ColorRole> roles;
};

void Paint(QWidget* widget, const Followed& f)
{
    QPalette palette = widget->palette();
    // The colour comes from the application's palette for this widget, not from the widget's own,
    // which may still hold a colour painted earlier.
    const QColor value = ResolveColor(f.color, QApplication::palette(widget));
    for (QPalette::ColorRole role : f.roles)
        palette.setColor(role, value);
    widget->setPalette(palette);
}

// Paints the widgets that show system colours anew when the application's palette changes. It watches
// the application rather than each widget, so that the widgets get no children of its making.
class PaletteFollower : public QObject {
public:
    static PaletteFollower& Instance()
    {
        static PaletteFollower* follower = new PaletteFollower;  // lives as long as the process
        return *follower;
    }

    // A widget has one entry, so a later call replaces its colour and roles together.
    void Follow(QWidget* widget, Followed f)
    {
        Install();
        // By the time destroyed is raised the QWidget part has gone, so the pointer serves only as
        // a key. Without the erase, the next palette change would paint a dead widget.
        if (!followed_.count(widget))
            QObject::connect(widget, &QObject::destroyed, this, [this, widget] { followed_.erase(widget); });
        Paint(widget, f);
        followed_.insert_or_assign(widget, std::move(f));
    }
    void Forget(QWidget* widget) { followed_.erase(widget); }

    void Call(QObject* context, std::function<void()> f)
    {
        Install();
        QObject::connect(context, &QObject::destroyed, this, [this, context] { calls_.erase(context); });
        calls_[context] = std::move(f);
    }

protected:
    // Does nothing while there is no application object; the next Follow or Call tries again. The
    // reset on destruction lets a later application be watched.
    void Install()
    {
        if (QCoreApplication::instance() && !installedOn_) {
            QCoreApplication::instance()->installEventFilter(this);
            installedOn_ = QCoreApplication::instance();
            QObject::connect(installedOn_, &QObject::destroyed, this, [this] { installedOn_ = nullptr; });
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt tells the application object itself first; widgets that have a palette of their own may
        // hear nothing.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == installedOn_) {
            for (const auto& [widget, f] : followed_)
                Paint(widget, f);
            // A function must not destroy its own context here: that would erase the entry the
            // loop stands on.
            for (const auto& [context, f] : calls_)
                f();
        }
        return false;
    }

private:
    std::map<QWidget*, Followed> followed_;
    std::map<QObject*, std::function<void()>> calls_;
    QObject* installedOn_ = nullptr;
};

}  // namespace

QPalette::ColorRole SystemColorRole(TColor color)
{
    switch (static_cast<std::uint32_t>(color) & 0xFFu) {
    case 0x08:  // clWindowText
        return QPalette::WindowText;
    case 0x0F:  // clBtnFace
        return QPalette::Button;
    case 0x0B:  // clInactiveBorder
    default:
        return QPalette::Window;
    }
}

QColor ResolveColor(TColor color, const QPalette& palette)
{
    if (IsSystemColor(color))
        return palette.color(QPalette::Active, SystemColorRole(color));
    const auto bits = static_cast<std::uint32_t>(color);
    // Red is in the low byte: 0x336699 gives red 153, green 102, blue 51.
    return {static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
            static_cast<int>((bits >> 16) & 0xFFu)};
}

TColor FixedColor(const QColor& color)
{
    return static_cast<TColor>(static_cast<std::uint32_t>(color.red()) |
                               static_cast<std::uint32_t>(color.green()) << 8 |
                               static_cast<std::uint32_t>(color.blue()) << 16);
}

void ApplyColor(QWidget* widget, TColor color, std::initializer_list<QPalette::ColorRole> roles)
{
    if (IsSystemColor(color)) {
        PaletteFollower::Instance().Follow(widget, {color, roles});
        return;
    }
    // Without this, the next palette change would paint the old system colour over the fixed one.
    PaletteFollower::Instance().Forget(widget);
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, ResolveColor(color, palette));
    widget->setPalette(palette);
}

namespace {

// Each channel is made linear before it is weighted; the weights add up to 1, so black gives 0 and
// white 1.
double Luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

void OnPaletteChange(QObject* context, std::function<void()> f)
{
    PaletteFollower::Instance().Call(context, std::move(f));
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, whichever argument it is: black and white give 1.05 / 0.05 =
    // 21, equal colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
