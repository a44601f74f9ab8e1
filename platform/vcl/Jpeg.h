// Stand-in for the platform's JPEG picture: a JFIF stream decoded by libjpeg's own decompressor into RGB pixels.
#pragma once

#include "Exceptions.h"

#include <cstddef>
#include <string>
#include <vector>

// A stream that libjpeg refuses, cut short or damaged; the text carries libjpeg's own reason.
class EJPEG : public Exception {
public:
    explicit EJPEG(const std::string& reason) : Exception("JPEG error: " + reason) {}
};

// What the stream's header says about how it was coded.
struct TJPEGHeader {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    int BitsPerSample = 0;
    bool Progressive = false;
    bool HasJFIF = false;
    int JFIFMajor = 0;
    int JFIFMinor = 0;
    std::vector<std::pair<int, int>> Sampling;  // horizontal and vertical factor of each component
};

class TJPEGImage {
public:
    // Decodes the whole stream: create, stream source, header, start, scanlines, finish, destroy.
    // Any libjpeg error or warning (corrupt data, premature end) raises EJPEG; the old picture stays.
    void LoadFromBytes(const unsigned char* data, size_t size);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return pixels_.empty(); }
    // Three bytes per pixel (R, G, B), rows top to bottom, no padding.
    const std::vector<unsigned char>& Pixels() const { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> pixels_;
};

// Reads only the header of a stream; raises EJPEG as LoadFromBytes does.
TJPEGHeader ReadJPEGHeader(const unsigned char* data, size_t size);
