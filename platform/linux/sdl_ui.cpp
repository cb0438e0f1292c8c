#include "platform/linux/sdl_ui.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>

#include "platform/keyboard.h"
#include "platform/linux/sdl_tuning_panel.h"
#include "platform/pc_palette.h"
#include "platform/video.h"

namespace zt {

namespace {

constexpr int kWakeScreen = 1, kWakeBell = 2, kWakeQuit = 3, kWakeTuning = 4;

int64_t steady_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

using Picture = TextScreenPicture;
using Panel = TuningPanelPicture;

constexpr int64_t kPanelIntervalUs = 1000000 / SdlUi::kPanelDrawsPerSecond;
// Room the first window leaves on the desktop for its frame and the
// desktop's own bars.
constexpr int kRoomW = 32, kRoomH = 64;

// The least height of the picture at 1x: the text screen, and the panel
// with its fewest lines.
int least_height(bool panel) { return Picture::kHeight + (panel ? Panel::height_for(Panel::kMinLines) : 0); }

// The waterfall lines the panel has in a picture h pixels tall at 1x.
int panel_lines_in(int h) {
  return std::clamp(h - Picture::kHeight - Panel::kWaterfallY, Panel::kMinLines, Panel::kMaxLines);
}

// Where the picture stands in the window: its scale and its top left; the
// tuning panel's waterfall lines below the text screen (0: no panel).
struct Layout {
  int scale = 1, x = 0, y = 0;
  int lines = 0;
  int height() const { return Picture::kHeight + (lines > 0 ? Panel::height_for(lines) : 0); }
};

// The largest scale at which the text screen (and the panel with its
// fewest lines) fits; the panel takes the height left at that scale, up to
// its most lines.
Layout layout_for(int w, int h, bool panel) {
  Layout l;
  l.scale = std::max(1, std::min(w / Picture::kWidth, h / least_height(panel)));
  if (panel) l.lines = panel_lines_in(h / l.scale);
  l.x = (w - Picture::kWidth * l.scale) / 2;
  l.y = (h - l.height() * l.scale) / 2;
  return l;
}

// The waterfall lines the panel is given when it comes: what the desktop's
// height leaves below the text screen at the scale.
int panel_lines_for(int desktop_h, int scale) { return panel_lines_in((desktop_h - kRoomH) / scale); }

// Copies a rectangle of a picture (src_w pixels wide, its top left at ox, oy
// in the window) into the window's surface, each pixel a square of scale x
// scale mapped to the surface's format by `lut`; returns the rectangle of
// the window it drew (clipped to the surface).
template <typename Pixel>
SDL_Rect copy_scaled(SDL_Surface* s, const Pixel* src, int src_w, const Picture::Rect& r, int ox, int oy, int scale,
                     const uint32_t* lut, int lut_size) {
  SDL_Rect out{ox + r.x * scale, oy + r.y * scale, r.w * scale, r.h * scale};
  SDL_Rect clip{0, 0, s->w, s->h};
  SDL_Rect drawn;
  if (!SDL_IntersectRect(&out, &clip, &drawn)) return SDL_Rect{0, 0, 0, 0};
  const int bpp = s->format->BytesPerPixel;
  std::vector<uint8_t> line(static_cast<size_t>(drawn.w) * bpp);
  int made = -1;  // the picture's row `line` holds
  for (int wy = drawn.y; wy < drawn.y + drawn.h; ++wy) {
    const int py = (wy - oy) / scale;
    // One window row from the picture's row, each pixel `scale` times, the
    // same bytes for the other rows of the square.
    if (py != made) {
      const Pixel* row = src + static_cast<size_t>(py) * src_w;
      uint8_t* out = line.data();
      for (int wx = drawn.x, end = drawn.x + drawn.w; wx < end;) {
        const int px = (wx - ox) / scale;
        const uint32_t v = lut[std::min<int>(row[px], lut_size - 1)];
        for (const int next = std::min(end, ox + (px + 1) * scale); wx < next; ++wx, out += bpp)
          std::memcpy(out, &v, static_cast<size_t>(bpp));  // little-endian
      }
      made = py;
    }
    std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(wy) * s->pitch +
                    static_cast<size_t>(drawn.x) * bpp,
                line.data(), line.size());
  }
  return drawn;
}

// Moves the pixels of a rectangle of the surface down by dy rows (the top
// dy rows keep theirs); false, moving nothing, when the rectangle is not
// wholly inside the surface.
bool scroll_down(SDL_Surface* s, const SDL_Rect& r, int dy) {
  if (r.x < 0 || r.y < 0 || r.x + r.w > s->w || r.y + r.h > s->h || dy <= 0) return false;
  const size_t bpp = s->format->BytesPerPixel, bytes = static_cast<size_t>(r.w) * bpp;
  uint8_t* base = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(r.x) * bpp;
  for (int y = r.y + r.h - 1; y >= r.y + dy; --y)
    std::memmove(base + static_cast<size_t>(y) * s->pitch, base + static_cast<size_t>(y - dy) * s->pitch, bytes);
  return true;
}

// Without a desktop to show it on, SDL falls back to drivers whose windows
// nobody sees (offscreen, dummy): the program would run blind, the operator
// never told. Those count only when SDL_VIDEODRIVER asks for them by name.
// Returns why the driver in use shows nothing, or an empty string.
std::string unseen_video_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (name != "offscreen" && name != "dummy") return "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && name == asked) return "";
  return "no desktop to show it on (neither DISPLAY nor WAYLAND_DISPLAY names one that can be reached)";
}

}  // namespace

SdlUi::SdlUi(const CellFont& font, const Options& options) {
  m_input_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::promise<std::string> ready;
  std::future<std::string> started = ready.get_future();
  m_thread = std::thread([this, &font, options, &ready] {
    pthread_setname_np(pthread_self(), "zt-window");  // for top -H and the benchmarks
    // SDL keeps its hands off the signals: the program's own handlers
    // unkey the transmitter on SIGTERM and SIGINT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own framebuffer (shared memory on X11), whose changed
    // rectangles go to the screen alone; not a GL texture redrawn whole
    // each time, which under a software GL costs threads and a full frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      ready.set_value(std::string("cannot open the window: ") + SDL_GetError());
    } else if (const std::string why = unseen_video_driver(); !why.empty()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
      ready.set_value("cannot open the window: " + why);
    } else {
      m_event_type = SDL_RegisterEvents(1);
      run(font, options, &ready);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last part of SDL in use shuts the rest down (its desktop-bus
      // connection, its hints), else they are never freed.
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    // SDL's data for this thread (its error text), which it frees by
    // itself for the threads it made only.
    SDL_TLSCleanup();
  });
  m_error = started.get();
  if (!m_error.empty()) {
    m_thread.join();
    return;
  }
  m_tuning = options.tuning;
  if (m_tuning) {
    m_tuning->set_on_change([this] {
      if (!m_tuning_changed.exchange(true)) wake(kWakeTuning);
    });
    wake(kWakeTuning);  // it may have changed before the hook was set
  }
}

SdlUi::~SdlUi() {
  // The model outlives the window: from here on it calls nothing of ours.
  if (m_tuning) m_tuning->set_on_change(nullptr);
  if (m_thread.joinable()) {
    m_quit = true;
    wake(kWakeQuit);
    m_thread.join();
  }
  if (m_input_fd >= 0) ::close(m_input_fd);
}

void SdlUi::wake(int code) {
  SDL_Event e{};
  e.type = m_event_type;
  e.user.code = code;
  SDL_PushEvent(&e);
}

void SdlUi::present(const VideoAdapter& video) {
  if (!m_error.empty()) return;
  AdapterState s;
  std::memcpy(s.cells.data(), video.page(video.active_page()), s.cells.size());
  s.blink_mode = video.mode_control() & kModeBlink;
  s.cursor_row = video.cursor_row();
  s.cursor_col = video.cursor_col();
  s.cursor_start = video.cursor_start();
  s.cursor_end = video.cursor_end();
  s.border = video.border();
  if (m_have_sent && s == m_sent) return;
  m_sent = s;
  m_have_sent = true;
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_pending = s;
  }
  wake(kWakeScreen);
}

void SdlUi::bell() {
  if (m_error.empty()) wake(kWakeBell);
}

void SdlUi::queue(const std::vector<KeyboardAction>& actions) {
  if (actions.empty()) return;
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_input.insert(m_input.end(), actions.begin(), actions.end());
  }
  const uint64_t one = 1;
  ssize_t r = ::write(m_input_fd, &one, sizeof one);
  (void)r;
}

void SdlUi::pump(BiosKeyboard& kbd) {
  uint64_t count;
  ssize_t r = ::read(m_input_fd, &count, sizeof count);
  (void)r;
  std::vector<KeyboardAction> actions;
  {
    std::lock_guard<std::mutex> g(m_lock);
    actions.swap(m_input);
  }
  bool rang = false;
  for (const KeyboardAction& a : actions) {
    switch (a.kind) {
      case KeyboardAction::Kind::Word:
        // Buffer full: the BIOS beeps; a paste rings once.
        if (!kbd.press(a.word) && !rang) {
          bell();
          rang = true;
        }
        break;
      case KeyboardAction::Kind::Held:
        kbd.set_held_modifiers(a.held);
        break;
      case KeyboardAction::Kind::CapsToggle:
        kbd.set_shift_flags(kbd.shift_flags() ^ kShiftCaps);
        break;
      case KeyboardAction::Kind::PasteClipboard:
        break;  // handled on the window's thread
    }
  }
}

void SdlUi::run(const CellFont& font, Options options, std::promise<std::string>* ready) {
  tuning::TuningModel* const model = options.tuning;
  SDL_Rect usable{0, 0, Picture::kWidth, Picture::kHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  // A panel shown from the start has its room in the first window.
  const bool panel_at_start = model && model->shown();
  int scale = options.scale;
  if (scale <= 0) scale = layout_for(usable.w - kRoomW, usable.h - kRoomH, panel_at_start).scale;
  const int first_h = Picture::kHeight * scale +
                      (panel_at_start ? Panel::height_for(panel_lines_for(usable.h, scale)) * scale : 0);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        Picture::kWidth * scale, first_h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window) {
    ready->set_value(std::string("cannot open the window: ") + SDL_GetError());
    return;
  }
  auto set_minimum = [&](bool panel) { SDL_SetWindowMinimumSize(window, Picture::kWidth, least_height(panel)); };
  set_minimum(panel_at_start);
  SDL_StartTextInput();
  ready->set_value("");

  Picture picture(font);
  Panel panel(font);
  SdlKeyboard keyboard;
  AdapterState state;
  SDL_Surface* surface = nullptr;
  Layout layout;
  uint32_t lut[16];
  uint32_t panel_lut[kPanelColours];
  bool whole = true;  // the whole window is drawn afresh
  std::vector<KeyboardAction> actions;

  // The panel: whether it is part of the picture, when it may be drawn
  // next, and the window's height before it grew for the panel and after
  // (0: it did not). m_tuning_changed says the model changed since the
  // panel was last drawn; it stays set until then, so that the model's
  // further changes meanwhile do not wake the thread again.
  bool panel_on = panel_at_start;
  int64_t panel_due = 0;
  int before_h = panel_at_start ? Picture::kHeight * scale : 0, grown_h = panel_at_start ? first_h : 0;

  auto take_surface = [&] {
    surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    layout = layout_for(surface->w, surface->h, panel_on);
    if (panel_on) panel.set_lines(layout.lines);
    for (int i = 0; i < 16; ++i)
      lut[i] = SDL_MapRGB(surface->format, kPcPalette[i].r, kPcPalette[i].g, kPcPalette[i].b);
    for (int i = 0; i < kPanelColours; ++i) {
      const tuning::Rgb c = panel_colour(static_cast<uint16_t>(i));
      panel_lut[i] = SDL_MapRGB(surface->format, c.r, c.g, c.b);
    }
    whole = true;
  };
  // The panel comes or goes: the window grows to hold it at the scale the
  // text screen has (its waterfall as tall as the desktop leaves room for),
  // and shrinks back as it was if nobody changed its size meanwhile.
  auto show_panel = [&](bool on) {
    panel_on = on;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (on) {
      const int s = layout_for(w, h, false).scale;
      SDL_Rect bounds{0, 0, w, h};
      SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds);
      const int need = (Picture::kHeight + Panel::height_for(panel_lines_for(bounds.h, s))) * s;
      before_h = grown_h = 0;
      if (h < need) {
        // Up as far as needed for the whole window to stay on the desktop.
        int x = 0, y = 0, top = 0, bottom = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowBordersSize(window, &top, nullptr, &bottom, nullptr);
        if (y + need + bottom > bounds.y + bounds.h)
          SDL_SetWindowPosition(window, x, std::max(bounds.y + top, bounds.y + bounds.h - need - bottom));
        SDL_SetWindowSize(window, w, need);
        before_h = h;
        grown_h = need;
      }
      set_minimum(true);
    } else {
      set_minimum(false);
      if (grown_h > 0 && h == grown_h) SDL_SetWindowSize(window, w, before_h);
      before_h = grown_h = 0;
    }
    panel.invalidate();
    surface = nullptr;
    whole = true;
  };
  // A left click on the panel's columns tunes.
  auto click = [&](int wx, int wy) {
    if (!surface || layout.lines == 0) return;
    const int dx = wx - layout.x, dy = wy - layout.y - Picture::kHeight * layout.scale;
    if (dx < 0 || dy < 0) return;
    const int column = panel.column_at(dx / layout.scale, dy / layout.scale);
    if (column >= 0) model->click(column, Panel::kColumns);
  };
  auto paste = [&](char* text) {
    if (!text) return;
    for (uint16_t w : paste_words(text)) actions.push_back({KeyboardAction::Kind::Word, w});
    SDL_free(text);
  };
  auto handle = [&](const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        kill(getpid(), SIGTERM);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          surface = nullptr;
          whole = true;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          whole = true;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keyboard.focus_lost(actions);
        }
        break;
      case SDL_KEYDOWN: {
        const size_t before = actions.size();
        keyboard.key_down(e.key.keysym, e.key.repeat != 0, actions);
        if (actions.size() > before && actions.back().kind == KeyboardAction::Kind::PasteClipboard) {
          actions.pop_back();
          paste(SDL_GetClipboardText());
        }
        break;
      }
      case SDL_KEYUP:
        keyboard.key_up(e.key.keysym, actions);
        break;
      case SDL_TEXTINPUT:
        keyboard.text(e.text.text, static_cast<uint16_t>(SDL_GetModState()), actions);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_MIDDLE) paste(SDL_GetPrimarySelectionText());
        else if (e.button.button == SDL_BUTTON_LEFT && panel_on) click(e.button.x, e.button.y);
        break;
      default:
        if (e.type == m_event_type) {
          if (e.user.code == kWakeScreen) {
            std::lock_guard<std::mutex> g(m_lock);
            state = m_pending;
          } else if (e.user.code == kWakeBell) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
              XBell(info.info.x11.display, 0);
              XFlush(info.info.x11.display);
            }
          }
        }
        break;
    }
  };

  int timeout_ms = 0;
  while (!m_quit) {
    SDL_Event e;
    const bool got = timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
    if (got) {
      handle(e);
      while (SDL_PollEvent(&e)) handle(e);
    }
    queue(actions);
    actions.clear();
    if (m_quit) break;

    if (model) {
      if (model->shown() != panel_on) show_panel(!panel_on);
      if (!panel_on) m_tuning_changed = false;  // the next change wakes the thread
    }
    if (!surface) take_surface();
    const int64_t now = steady_us();
    if (surface) {
      const std::vector<Picture::Rect>& rects = picture.update(state, blink_phase(now));
      // The panel at once when the window is drawn afresh, else when the
      // model changed and its interval has passed.
      const std::vector<Panel::Rect>* panel_rects = nullptr;
      if (panel_on && (whole || (m_tuning_changed && now >= panel_due))) {
        // Taken before the model is read: a change after it wakes the
        // thread again.
        m_tuning_changed = false;
        if (whole) panel.invalidate();
        panel_rects = &panel.update(*model);
        panel_due = now + kPanelIntervalUs;
      }
      const int panel_y = layout.y + Picture::kHeight * layout.scale;
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      std::vector<SDL_Rect> drawn;
      if (whole) {
        SDL_FillRect(surface, nullptr, lut[0]);
        copy_scaled(surface, picture.pixels(), Picture::kWidth, {0, 0, Picture::kWidth, Picture::kHeight}, layout.x,
                    layout.y, layout.scale, lut, 16);
        if (panel_on)
          copy_scaled(surface, panel.pixels(), Panel::kWidth, {0, 0, Panel::kWidth, panel.height()}, layout.x,
                      panel_y, layout.scale, panel_lut, kPanelColours);
      } else {
        for (const Picture::Rect& r : rects) {
          SDL_Rect d = copy_scaled(surface, picture.pixels(), Picture::kWidth, r, layout.x, layout.y, layout.scale,
                                   lut, 16);
          if (d.w > 0 && d.h > 0) drawn.push_back(d);
        }
        if (panel_rects) {
          // A waterfall that moved down moves in the window too, where it
          // is wholly inside; the new lines at its top are copied.
          const SDL_Rect falls{layout.x + Panel::kLeft * layout.scale, panel_y + Panel::kWaterfallY * layout.scale,
                               Panel::kColumns * layout.scale, panel.lines() * layout.scale};
          const bool moved = panel.scrolled() > 0 && scroll_down(surface, falls, panel.scrolled() * layout.scale);
          if (moved) drawn.push_back(falls);
          for (Panel::Rect r : *panel_rects) {
            const bool waterfall = r.y >= Panel::kWaterfallY;
            if (waterfall && panel.scrolled() > 0 && !moved) r = {Panel::kLeft, Panel::kWaterfallY, Panel::kColumns, panel.lines()};
            SDL_Rect d = copy_scaled(surface, panel.pixels(), Panel::kWidth, r, layout.x, panel_y, layout.scale,
                                     panel_lut, kPanelColours);
            if (d.w > 0 && d.h > 0 && !(waterfall && moved)) drawn.push_back(d);
          }
        }
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      if (whole) {
        SDL_UpdateWindowSurface(window);
        whole = false;
        ++m_frames;
      } else if (!drawn.empty()) {
        SDL_UpdateWindowSurfaceRects(window, drawn.data(), static_cast<int>(drawn.size()));
        ++m_frames;
      }
    }
    // Asleep until the next event, the next blink edge while something
    // blinks, or the panel's next turn while the model has news for it.
    timeout_ms = -1;
    const int64_t after = steady_us();
    if (Picture::blinks(state))
      timeout_ms = std::max(1, static_cast<int>((next_blink_edge_us(now) - after + 999) / 1000));
    if (panel_on && m_tuning_changed) {
      const int until = std::max(1, static_cast<int>((panel_due - after + 999) / 1000));
      timeout_ms = timeout_ms < 0 ? until : std::min(timeout_ms, until);
    }
  }
  SDL_StopTextInput();
  SDL_DestroyWindow(window);
}

}  // namespace zt
