#include "soft_blur.h"

#include <algorithm>
#include <vector>

namespace skin_art {

namespace {

// One box blur of `count` samples `step` apart; samples beyond the ends
// count as zero (transparent), so shadows fade out at the picture's edge.
void boxBlurLine(std::uint8_t* line, int count, int step, int box, std::vector<int>& scratch) {
  scratch.assign(count, 0);
  for (int i = 0; i < count; ++i) scratch[i] = line[i * step];
  const int window = 2 * box + 1;
  int sum = 0;
  for (int i = -box; i <= box; ++i) sum += (i >= 0 && i < count) ? scratch[i] : 0;
  for (int i = 0; i < count; ++i) {
    line[i * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
    const int leaving = i - box;
    const int entering = i + box + 1;
    if (leaving >= 0) sum -= scratch[leaving];
    if (entering < count) sum += scratch[entering];
  }
}

}  // namespace

void blurAlpha(std::uint8_t* pixels, int width, int height, int stride, int radius) {
  const int box = std::max(radius / 3, 0);
  if (box == 0) return;
  std::vector<int> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) boxBlurLine(pixels + y * stride, width, 1, box, scratch);
    for (int x = 0; x < width; ++x) boxBlurLine(pixels + x, height, stride, box, scratch);
  }
}

}  // namespace skin_art
