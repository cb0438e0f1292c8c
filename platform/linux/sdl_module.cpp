// The window front end's module, zephtron-window.so (window_module.h): the
// one symbol it exports hands the program the window (sdl_ui.h) and SDL's
// audio for the speaker (sdl_audio.h).
#include "platform/linux/sdl_audio.h"
#include "platform/linux/sdl_ui.h"
#include "platform/linux/window_module.h"

namespace zt {
namespace {

std::unique_ptr<Ui> open_window(const CellFont& font, const WindowOptions& options, std::string* error) {
  auto window = std::make_unique<SdlUi>(font, options);
  if (!window->error().empty()) {
    if (error) *error = window->error();
    return nullptr;
  }
  return window;
}

}  // namespace
}  // namespace zt

extern "C" __attribute__((visibility("default"))) const zt::WindowModuleEntry* zephtron_window_module() {
  static const zt::WindowModuleEntry entry{zt::window_module_stamp(), zt::open_window, zt::open_sdl_tones};
  return &entry;
}
