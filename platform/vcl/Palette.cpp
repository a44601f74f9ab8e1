#include "Palette.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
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
    const QColor value = f.color.Resolve(QApplication::palette(widget));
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

    void Follow(QWidget* widget, Followed f)
    {
        Install();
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

QColor TColor::Resolve(const QPalette& palette) const
{
    return system_ ? palette.color(QPalette::Active, role_) : QColor(rgb_);
}

TColor::operator QColor() const
{
    return Resolve(QGuiApplication::palette());
}

void ApplyColor(QWidget* widget, TColor color, std::initializer_list<QPalette::ColorRole> roles)
{
    if (color.IsSystem()) {
        PaletteFollower::Instance().Follow(widget, {color, roles});
        return;
    }
    PaletteFollower::Instance().Forget(widget);
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, color.Resolve(palette));
    widget->setPalette(palette);
}

namespace {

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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
