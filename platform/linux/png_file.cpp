#include "platform/linux/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zt {

// The picture's pixels go to libpng as they are: three bytes each.
static_assert(sizeof(tuning::Rgb) == 3);

std::string write_png(const std::string& path, const tuning::Image& image) {
  if (image.width <= 0 || image.height <= 0) return path + ": nothing to draw";
  // Opened here rather than by libpng, so that a failure says why.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return path + ": " + std::strerror(errno);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&png, f, 0, image.pixels.data(), 0, nullptr) != 0;
  const std::string libpng_says = written ? "" : png.message;
  png_image_free(&png);
  const bool closed = std::fclose(f) == 0;
  if (!written) return path + ": " + (libpng_says.empty() ? "could not be written" : libpng_says);
  if (!closed) return path + ": " + std::strerror(errno);
  return "";
}

}  // namespace zt
