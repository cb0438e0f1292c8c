// Finds and loads the window front end's module (window_module.h).
#include "platform/linux/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string_view>

#include "config/version.h"
#include "platform/keyboard.h"
#include "platform/linux/psf_font.h"
#include "platform/linux/tone_out.h"
#include "platform/tuning/tuning_model.h"
#include "platform/video.h"

#ifndef ZEPHTRON_WINDOW_MODULE_DIR
// Appended to the program's own folder, so a build that defines it gives a path relative to that.
#define ZEPHTRON_WINDOW_MODULE_DIR "../lib/zephtron"
#endif

namespace zt {

// Program and module each compute this from their own build, and load() compares the two. A type
// newly passed between them has to join the list below to be covered.
uint64_t window_module_stamp() {
  // FNV-1a over the version and the sizes.
  uint64_t h = 0xcbf29ce484222325ULL;
  // Takes eight bytes, lowest first; a zero byte still multiplies, so the position of a value
  // counts.
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ULL;
    }
  };
  // The cast keeps a character above 127 from being sign-extended where char is signed.
  for (char c : std::string_view(kVersion)) mix(static_cast<unsigned char>(c));
  for (size_t size : {sizeof(CellFont), sizeof(WindowOptions), sizeof(WindowModuleEntry), sizeof(VideoAdapter),
                      sizeof(BiosKeyboard), sizeof(tuning::TuningModel), sizeof(std::string)})
    mix(size);
  return h;
}

WindowModule::~WindowModule() = default;

std::string WindowModule::load(const std::string& program_path) {
  // A repeated call keeps the loaded module; after a failure m_entry is still null, so a call
  // tries again.
  if (m_entry) return "";
  std::string self = program_path;
  if (self.empty()) {
    char buf[PATH_MAX];
    // readlink() adds no terminating zero, hence the length in assign().
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "the window front end: cannot find the program's own folder";
    self.assign(buf, static_cast<size_t>(n));
  }
  // Keeps the slash: /opt/z/bin/zephtron gives /opt/z/bin/.
  const std::string dir = self.substr(0, self.rfind('/') + 1);
  std::string tried;
  // The first file that exists decides: if it fails to load or to match, the second place is not
  // tried.
  for (const std::string& path : {dir + kWindowModuleFile, dir + ZEPHTRON_WINDOW_MODULE_DIR "/" + kWindowModuleFile}) {
    if (access(path.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    // RTLD_NOW: a module that cannot be bound says so here, not in the
    // middle of the window's first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::string("the window front end cannot be loaded: ") + dlerror();
    auto entry_fn = reinterpret_cast<const WindowModuleEntry* (*)()>(dlsym(handle, kWindowModuleSymbol));
    const WindowModuleEntry* entry = entry_fn ? entry_fn() : nullptr;
    // The stamp is the entry's first member and is compared before the pointers are looked at. A
    // missing symbol ends here too, as a null entry.
    if (!entry || entry->stamp != window_module_stamp() || !entry->open_window || !entry->open_tones) {
      dlclose(handle);
      return "the window front end " + path + " is not from this build of the program";
    }
    // Set only after every check, so loaded() implies that both functions are there. The entry
    // belongs to the module, which therefore stays open.
    m_handle = handle;
    m_entry = entry;
    m_path = path;
    return "";
  }
  return "the window front end is not installed (no " + tried + ")";
}

std::unique_ptr<Ui> WindowModule::open_window(const CellFont& font, const WindowOptions& options,
                                              std::string* error) const {
  // The window returned runs the module's code, down to its destructor.
  return m_entry->open_window(font, options, error);
}

std::unique_ptr<PlayedTones> WindowModule::open_tones(const std::string& device, std::string* error) const {
  return m_entry->open_tones(device, error);
}

}  // namespace zt
