#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg's default error_exit ends the process. Ours jumps back into the decoding routine with the
// message kept, so that the routine can clean up and raise EJPEG outside of libjpeg's C frames.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->back, 1);
}

// A warning means corrupt data that libjpeg would paper over with grey; a picture of ours must be whole.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ErrorExit(cinfo);
}

void SetUp(jpeg_decompress_struct& cinfo, ErrorManager& err)
{
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.message[0] = '\0';
}

// The part that runs between setjmp and a possible longjmp holds no C++ object with a destructor.
bool Decode(jpeg_decompress_struct& cinfo, ErrorManager& err, const unsigned char* data, size_t size, bool headerOnly,
            TJPEGHeader& header, std::vector<unsigned char>& pixels)
{
    if (setjmp(err.back))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    header.Width = static_cast<int>(cinfo.image_width);
    header.Height = static_cast<int>(cinfo.image_height);
    header.Components = cinfo.num_components;
    header.BitsPerSample = cinfo.data_precision;
    header.Progressive = cinfo.progressive_mode;
    header.HasJFIF = cinfo.saw_JFIF_marker;
    header.JFIFMajor = cinfo.JFIF_major_version;
    header.JFIFMinor = cinfo.JFIF_minor_version;
    header.Sampling.clear();
    for (int c = 0; c < cinfo.num_components; ++c)
        header.Sampling.emplace_back(cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor);
    if (headerOnly)
        return true;

    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

void DecodeOrRaise(const unsigned char* data, size_t size, bool headerOnly, TJPEGHeader& header,
                   std::vector<unsigned char>& pixels)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    SetUp(cinfo, err);
    const bool ok = Decode(cinfo, err, data, size, headerOnly, header, pixels);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        throw EJPEG(err.message);
}

}  // namespace

void TJPEGImage::LoadFromBytes(const unsigned char* data, size_t size)
{
    TJPEGHeader header;
    std::vector<unsigned char> pixels;
    DecodeOrRaise(data, size, false, header, pixels);
    width_ = header.Width;
    height_ = header.Height;
    pixels_ = std::move(pixels);
}

TJPEGHeader ReadJPEGHeader(const unsigned char* data, size_t size)
{
    TJPEGHeader header;
    std::vector<unsigned char> unused;
    DecodeOrRaise(data, size, true, header, unused);
    return header;
}
