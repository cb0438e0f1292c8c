#include "platform/linux/sdl_ui.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <future>

#include "platform/keyboard.h"
#include "platform/pc_palette.h"
#include "platform/video.h"

namespace zt {

namespace {

constexpr int kWakeScreen = 1, kWakeBell = 2, kWakeQuit = 3;

int64_t steady_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

using Picture = TextScreenPicture;

// Where the picture stands in the window: its scale and its top left.
struct Layout {
  int scale = 1, x = 0, y = 0;
};

Layout layout_for(int w, int h) {
  Layout l;
  l.scale = std::max(1, std::min(w / Picture::kWidth, h / Picture::kHeight));
  l.x = (w - Picture::kWidth * l.scale) / 2;
  l.y = (h - Picture::kHeight * l.scale) / 2;
  return l;
}

// Copies a rectangle of the picture into the window's surface, each pixel
// a square of scale x scale; returns the rectangle of the window it drew
// (clipped to the surface).
SDL_Rect copy_scaled(SDL_Surface* s, const Picture& pic, const Picture::Rect& r, const Layout& l,
                     const uint32_t lut[16]) {
  SDL_Rect out{l.x + r.x * l.scale, l.y + r.y * l.scale, r.w * l.scale, r.h * l.scale};
  SDL_Rect clip{0, 0, s->w, s->h};
  SDL_Rect drawn;
  if (!SDL_IntersectRect(&out, &clip, &drawn)) return SDL_Rect{0, 0, 0, 0};
  const int bpp = s->format->BytesPerPixel;
  std::vector<uint8_t> line(static_cast<size_t>(drawn.w) * bpp);
  for (int wy = drawn.y; wy < drawn.y + drawn.h; ++wy) {
    const int py = (wy - l.y) / l.scale;
    // One window row from the picture's row, then the same bytes for the
    // other rows of the square (the loop meets them in turn).
    const uint8_t* src = pic.pixels() + static_cast<size_t>(py) * Picture::kWidth;
    for (int wx = drawn.x, k = 0; wx < drawn.x + drawn.w; ++wx, ++k) {
      const uint32_t v = lut[src[(wx - l.x) / l.scale] & 0x0F];
      std::memcpy(&line[static_cast<size_t>(k) * bpp], &v, static_cast<size_t>(bpp));  // little-endian
    }
    std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(wy) * s->pitch +
                    static_cast<size_t>(drawn.x) * bpp,
                line.data(), line.size());
  }
  return drawn;
}

}  // namespace

SdlUi::SdlUi(const CellFont& font, const Options& options) {
  m_input_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::promise<std::string> ready;
  std::future<std::string> started = ready.get_future();
  m_thread = std::thread([this, &font, options, &ready] {
    // SDL keeps its hands off the signals: the program's own handlers
    // unkey the transmitter on SIGTERM and SIGINT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own framebuffer (shared memory on X11), whose changed
    // rectangles go to the screen alone; not a GL texture redrawn whole
    // each time, which under a software GL costs threads and a full frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      ready.set_value(std::string("cannot open the window: ") + SDL_GetError());
      return;
    }
    m_event_type = SDL_RegisterEvents(1);
    run(font, options, &ready);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  });
  m_error = started.get();
  if (!m_error.empty()) m_thread.join();
}

SdlUi::~SdlUi() {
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
  m_rang = false;
  for (const KeyboardAction& a : actions) {
    switch (a.kind) {
      case KeyboardAction::Kind::Word:
        // Buffer full: the BIOS beeps; a paste rings once.
        if (!kbd.press(a.word) && !m_rang) {
          bell();
          m_rang = true;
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
  int scale = options.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, Picture::kWidth, Picture::kHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = std::max(1, std::min((usable.w - 32) / Picture::kWidth, (usable.h - 64) / Picture::kHeight));
  }
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        Picture::kWidth * scale, Picture::kHeight * scale,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window) {
    ready->set_value(std::string("cannot open the window: ") + SDL_GetError());
    return;
  }
  SDL_SetWindowMinimumSize(window, Picture::kWidth, Picture::kHeight);
  SDL_StartTextInput();
  ready->set_value("");

  Picture picture(font);
  SdlKeyboard keyboard;
  AdapterState state;
  SDL_Surface* surface = nullptr;
  Layout layout;
  uint32_t lut[16];
  bool whole = true;  // the whole window is drawn afresh
  std::vector<KeyboardAction> actions;

  auto take_surface = [&] {
    surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    layout = layout_for(surface->w, surface->h);
    for (int i = 0; i < 16; ++i)
      lut[i] = SDL_MapRGB(surface->format, kPcPalette[i].r, kPcPalette[i].g, kPcPalette[i].b);
    whole = true;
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

    if (!surface) take_surface();
    const int64_t now = steady_us();
    if (surface) {
      const std::vector<Picture::Rect>& rects = picture.update(state, blink_phase(now));
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      std::vector<SDL_Rect> drawn;
      if (whole) {
        SDL_FillRect(surface, nullptr, lut[0]);
        copy_scaled(surface, picture, {0, 0, Picture::kWidth, Picture::kHeight}, layout, lut);
      } else {
        for (const Picture::Rect& r : rects) {
          SDL_Rect d = copy_scaled(surface, picture, r, layout, lut);
          if (d.w > 0 && d.h > 0) drawn.push_back(d);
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
    // Asleep until the next event, or the next blink edge while something
    // blinks.
    if (Picture::blinks(state)) {
      timeout_ms = static_cast<int>((next_blink_edge_us(now) - steady_us() + 999) / 1000);
      if (timeout_ms < 1) timeout_ms = 1;
    } else {
      timeout_ms = -1;
    }
  }
  SDL_StopTextInput();
  SDL_DestroyWindow(window);
}

}  // namespace zt
