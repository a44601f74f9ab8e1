/*
 * Loads compiled-in pictures by name: ResourceBytes reads the raw bytes, which go to the JPEG
 * decoder or, for an icon or cursor, through LoadPixmap.
 */
#include "Resources.h"

#include "QtBridge.h"

#include <QFile>
#include <QPixmap>

QByteArray ResourceBytes(const std::string& name)
{
    QFile file(QStringLiteral(":/") + ToQString(name));
    if (!file.open(QIODevice::ReadOnly))
        throw EResNotFound(name);
    return file.readAll();
}

TJPEGImage LoadJPEGResource(const std::string& name)
{
    const QByteArray bytes = ResourceBytes(name);
    TJPEGImage picture;
    // The decoder gets a pointer into bytes, which must therefore stay alive during the call.
    picture.LoadFromBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return picture;
}

namespace {

QPixmap LoadPixmap(const std::string& name)
{
    QPixmap pixmap;
    // Data that is not a readable PNG is reported as not found.
    if (!pixmap.loadFromData(ResourceBytes(name), "PNG"))
        throw EResNotFound(name);
    return pixmap;
}

}  // namespace

QIcon LoadIconResource(const std::string& name)
{
    return QIcon(LoadPixmap(name));
}

QCursor LoadCursorResource(const std::string& name, QPoint hotSpot)
{
    return QCursor(LoadPixmap(name), hotSpot.x(), hotSpot.y());
}
