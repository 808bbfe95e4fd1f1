#include "ui/toolkit/window_host.h"

#include "ui/toolkit/offscreen_window_host.h"

namespace DuiLib {
namespace {

WindowHostFactory& factory() {
  static WindowHostFactory f;
  return f;
}

}  // namespace

void setWindowHostFactory(WindowHostFactory f) { factory() = std::move(f); }

std::unique_ptr<IWindowHost> createWindowHost() {
  if (factory()) return factory()();
  return std::make_unique<OffscreenWindowHost>();
}

}  // namespace DuiLib
