#include <climits>
#include <cmath>

#include "platform/aax/AAXGUI.h"

bool AAX_ViewSizeInPixels(const AAX_Point& size, int* width, int* height) {
  // Compared as doubles: every int is exact there, and a float just above INT_MAX is caught, where
  // the conversion of a float beyond the int range would be undefined.
  const auto pixels = [](float extent, int* out) {
    const double cut = std::trunc(static_cast<double>(extent));
    if (!std::isfinite(cut) || cut < 1.0 || cut > static_cast<double>(INT_MAX)) return false;
    if (out != nullptr) *out = static_cast<int>(cut);
    return true;
  };
  int w = 0;
  int h = 0;
  if (!pixels(size.horz, &w) || !pixels(size.vert, &h)) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}
