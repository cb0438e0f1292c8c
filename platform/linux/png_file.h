#pragma once
// Writes a picture (tuning/waterfall_image.h) as an 8-bit RGB PNG file,
// through libpng.
#include <string>

#include "platform/tuning/waterfall_image.h"

namespace zt {

// Returns an empty string, or one line saying why the file could not be
// written.
std::string write_png(const std::string& path, const tuning::Image& image);

}  // namespace zt
