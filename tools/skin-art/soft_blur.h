// Blurs an 8-bit alpha image in place: three box blurs in each direction,
// which come close to a Gaussian. Integer arithmetic, so the result is the
// same on every run.
#pragma once

#include <cstdint>

namespace skin_art {

// `radius` is the reach of the whole blur in pixels (0: unchanged).
void blurAlpha(std::uint8_t* pixels, int width, int height, int stride, int radius);

}  // namespace skin_art
