// Stand-in for the program file's resources: pictures compiled into the program with Qt's resource compiler, looked
// up by name.
#pragma once

#include "Exceptions.h"
#include "Jpeg.h"

#include <string>

// A JPEG resource, decoded by libjpeg (raises EJPEG for a damaged stream, EResNotFound for a missing one).
TJPEGImage LoadJPEGResource(const std::string& name);
