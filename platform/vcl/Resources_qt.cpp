/*
 * Hands a resource's bytes to the JPEG decoder; an error from either step reaches the caller.
 */
#include "Resources.h"

#include "QtBridge.h"

TJPEGImage LoadJPEGResource(const std::string& name)
{
    const QByteArray bytes = ResourceBytes(name);
    TJPEGImage picture;
    picture.LoadFromBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return picture;
}
