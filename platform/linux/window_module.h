#pragma once
// The window front end (SDL2, sdl_ui.h) is a module of its own,
// zephtron-window.so, which the program loads only when the window is
// used: a program in a terminal neither loads SDL and the libraries it
// brings (the X11 and Wayland clients, the sound servers' clients, the
// desktop bus) nor pays for binding them at start.
//
// The module is looked for beside the program (the build folder) and in
// the installation's library folder for it (bin/../lib/zephtron), found
// from the program's own path, never from the environment or the current
// directory. It exports one function that returns the entry points below;
// they pass C++ objects, so the module must come from the same build as
// the program, which a stamp of the version and the sizes of the objects
// passed checks.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui.h"

namespace zt {

struct CellFont;
class PlayedTones;
namespace tuning {
class TuningModel;
}

// How the window opens (SdlUi::Options).
struct WindowOptions {
  std::string title = "ZEPHTRON";
  int scale = 0;  // the first window's scale; 0: the largest that fits the desktop
  // The sound-card terminal unit's tuning display, shown in the panel
  // while it has a source. Null: none. It must outlive the window.
  tuning::TuningModel* tuning = nullptr;
};

// What the module hands the program.
struct WindowModuleEntry {
  // window_module_stamp() of the module's build.
  uint64_t stamp = 0;
  // Opens the window (nullptr and *error when it cannot).
  std::unique_ptr<Ui> (*open_window)(const CellFont& font, const WindowOptions& options, std::string* error) = nullptr;
  // The speaker's tones through SDL's audio (sdl_audio.h).
  std::unique_ptr<PlayedTones> (*open_tones)(const std::string& device, std::string* error) = nullptr;
};

// The name of the function the module exports, returning a
// const WindowModuleEntry*.
constexpr const char* kWindowModuleSymbol = "zephtron_window_module";
constexpr const char* kWindowModuleFile = "zephtron-window.so";

// A number that differs between builds whose objects the two sides would
// read differently (the version, the sizes of what passes between them).
uint64_t window_module_stamp();

class WindowModule {
 public:
  WindowModule() = default;
  ~WindowModule();  // the module stays loaded: its code may still be referenced at exit
  WindowModule(const WindowModule&) = delete;
  WindowModule& operator=(const WindowModule&) = delete;

  // Loads the module; returns an empty string or why it could not (one
  // line). program_path: the program's own file (empty: /proc/self/exe).
  std::string load(const std::string& program_path = {});
  bool loaded() const { return m_entry != nullptr; }
  // The file it was loaded from.
  const std::string& path() const { return m_path; }

  // Only once loaded.
  std::unique_ptr<Ui> open_window(const CellFont& font, const WindowOptions& options, std::string* error) const;
  std::unique_ptr<PlayedTones> open_tones(const std::string& device, std::string* error) const;

 private:
  void* m_handle = nullptr;
  const WindowModuleEntry* m_entry = nullptr;
  std::string m_path;
};

}  // namespace zt
