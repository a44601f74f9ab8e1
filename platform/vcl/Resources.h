// Stand-in for the program file's resources: pictures compiled into the program with Qt's resource compiler, looked up by name.
#pragma once

#include "Exceptions.h"
#include "Jpeg.h"

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QPoint>

#include <string>

// Raised for a name the program does not carry.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const std::string& name) : Exception("Resource " + name + " not found") {}
};

// The bytes of the resource ":/<name>" as they were compiled in.
QByteArray ResourceBytes(const std::string& name);

// A JPEG resource, decoded by libjpeg (raises EJPEG for a damaged stream).
TJPEGImage LoadJPEGResource(const std::string& name);

// An icon or cursor resource (PNG, read by Qt's built-in PNG reader).
QIcon LoadIconResource(const std::string& name);
QCursor LoadCursorResource(const std::string& name, QPoint hotSpot);
