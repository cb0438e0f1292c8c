// The window's keyboard on a display of the test's own (Xvfb): every key
// and combination of the README's key tables, pressed through XTest on the
// window front end in this process, reaches the BIOS keyboard as the PC's
// BIOS gives it (the words written out here from the PC's tables, not from
// the program's own translation): letters, digits and Shift on them, the
// function keys alone and with Shift, Ctrl and Alt, Alt with letters and
// digits, the Ctrl letters, Enter, Ctrl-Enter, Ctrl-M and Ctrl-J apart, the
// editing keys and Ctrl with them, the keypad without Num Lock. Caps Lock
// toggles the keyboard's own Caps Lock and the desktop's is undone.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/display_options.h"
#include "platform/keyboard.h"
#include "platform/linux/psf_font.h"
#include "platform/linux/sdl_ui.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "tests/x_display.h"

namespace zt {
namespace {

// A machine that never waits: the test's own thread reads the keyboard.
class NoWaitMachine : public Machine {
 public:
  int64_t now_us() const override { return 0; }
  void idle() override {}
  void wake() override {}
  void wake_at(int64_t) override {}
};

class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    x = std::make_unique<XTestDisplay>("1280x1024x24");
    if (!x->ok()) GTEST_SKIP() << "no display for the window: " << x->why();
    ASSERT_EQ(load_cp437_font(kDefaultConsoleFont, font), "");
    setenv("DISPLAY", x->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    video.set_mode(3);
    ui = std::make_unique<SdlUi>(font, SdlUi::Options{});
    ASSERT_EQ(ui->error(), "");
    ui->present(video);
    win = x->wait_window(getpid());
    ASSERT_NE(win, 0u);
    x->focus(win);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    drain();
  }

  // Hands what the window has queued to the keyboard, for a while.
  void pump_for(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      ui->pump(kbd);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The words a tap gives (all of them, in order).
  std::vector<uint16_t> words_of(KeySym sym, std::vector<KeySym> mods = {}) {
    x->tap(sym, mods);
    std::vector<uint16_t> out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
      ui->pump(kbd);
      uint16_t w;
      while (kbd.status(&w)) out.push_back(kbd.read());
      if (!out.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pump_for(60);  // anything that would follow it
    uint16_t w;
    while (kbd.status(&w)) out.push_back(kbd.read());
    return out;
  }
  void drain() {
    pump_for(100);
    uint16_t w;
    while (kbd.status(&w)) kbd.read();
  }

  NoWaitMachine machine;
  BiosKeyboard kbd{machine};
  std::unique_ptr<XTestDisplay> x;
  CellFont font;
  VideoAdapter video;
  std::unique_ptr<SdlUi> ui;
  Window win = 0;
};

std::string hex(const std::vector<uint16_t>& words) {
  std::string s;
  for (uint16_t w : words) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X ", w);
    s += b;
  }
  return s;
}

TEST_F(WindowKeys, EveryKeyOfTheTablesArrivesAsThePcsBiosGivesIt) {
  constexpr KeySym S = XK_Shift_L, C = XK_Control_L, A = XK_Alt_L;
  struct Case {
    const char* name;
    KeySym sym;
    std::vector<KeySym> mods;
    uint16_t word;
  } cases[] = {
      {"a", XK_a, {}, 0x1E61},
      {"Shift-a", XK_a, {S}, 0x1E41},
      {"z", XK_z, {}, 0x2C7A},
      {"1", XK_1, {}, 0x0231},
      {"Shift-1", XK_1, {S}, 0x0221},
      {"space", XK_space, {}, 0x3920},
      {"Enter", XK_Return, {}, 0x1C0D},
      {"Ctrl-Enter", XK_Return, {C}, 0x1C0A},
      {"Ctrl-M", XK_m, {C}, 0x320D},
      {"Ctrl-J", XK_j, {C}, 0x240A},
      {"Backspace", XK_BackSpace, {}, 0x0E08},
      {"Tab", XK_Tab, {}, 0x0F09},
      {"Shift-Tab", XK_Tab, {S}, 0x0F00},
      {"Esc", XK_Escape, {}, 0x011B},
      {"Ctrl-Y", XK_y, {C}, 0x1519},
      {"Ctrl-T", XK_t, {C}, 0x1414},
      {"Ctrl-R", XK_r, {C}, 0x1312},
      {"Ctrl-E", XK_e, {C}, 0x1205},
      {"Ctrl-D", XK_d, {C}, 0x2004},
      {"Ctrl-G", XK_g, {C}, 0x2207},
      {"Ctrl-F", XK_f, {C}, 0x2106},
      {"Ctrl-P", XK_p, {C}, 0x1910},
      {"Ctrl-B", XK_b, {C}, 0x3002},
      {"Ctrl-V", XK_v, {C}, 0x2F16},
      {"Ctrl-A", XK_a, {C}, 0x1E01},
      {"Ctrl-O", XK_o, {C}, 0x180F},
      {"Ctrl-U", XK_u, {C}, 0x1615},
      {"Ctrl-X", XK_x, {C}, 0x2D18},
      {"Ctrl-W", XK_w, {C}, 0x1117},
      {"Ctrl-Q", XK_q, {C}, 0x1011},
      {"Ctrl-Z", XK_z, {C}, 0x2C1A},
      {"Alt-1", XK_1, {A}, 0x7800},
      {"Alt-9", XK_9, {A}, 0x8000},
      {"Alt-0", XK_0, {A}, 0x8100},
      {"Alt-A", XK_a, {A}, 0x1E00},
      {"Alt-R", XK_r, {A}, 0x1300},
      {"Alt-C", XK_c, {A}, 0x2E00},
      {"F1", XK_F1, {}, 0x3B00},
      {"F2", XK_F2, {}, 0x3C00},
      {"F10", XK_F10, {}, 0x4400},
      {"Shift-F1", XK_F1, {S}, 0x5400},
      {"Shift-F2", XK_F2, {S}, 0x5500},
      {"Shift-F8", XK_F8, {S}, 0x5B00},
      {"Shift-F9", XK_F9, {S}, 0x5C00},
      {"Shift-F10", XK_F10, {S}, 0x5D00},
      {"Ctrl-F1", XK_F1, {C}, 0x5E00},
      {"Ctrl-F3", XK_F3, {C}, 0x6000},
      {"Ctrl-F6", XK_F6, {C}, 0x6300},
      {"Ctrl-F9", XK_F9, {C}, 0x6600},
      {"Ctrl-F10", XK_F10, {C}, 0x6700},
      {"Alt-F1", XK_F1, {A}, 0x6800},
      {"Alt-F9", XK_F9, {A}, 0x7000},
      {"Alt-F10", XK_F10, {A}, 0x7100},
      {"Up", XK_Up, {}, 0x4800},
      {"Down", XK_Down, {}, 0x5000},
      {"Left", XK_Left, {}, 0x4B00},
      {"Right", XK_Right, {}, 0x4D00},
      {"Home", XK_Home, {}, 0x4700},
      {"End", XK_End, {}, 0x4F00},
      {"PgUp", XK_Prior, {}, 0x4900},
      {"PgDn", XK_Next, {}, 0x5100},
      {"Insert", XK_Insert, {}, 0x5200},
      {"Delete", XK_Delete, {}, 0x5300},
      {"Ctrl-Home", XK_Home, {C}, 0x7700},
      {"Ctrl-End", XK_End, {C}, 0x7500},
      {"Ctrl-PgUp", XK_Prior, {C}, 0x8400},
      {"Ctrl-PgDn", XK_Next, {C}, 0x7600},
      {"Ctrl-Left", XK_Left, {C}, 0x7300},
      {"Ctrl-Right", XK_Right, {C}, 0x7400},
      {"keypad Home (no Num Lock)", XK_KP_Home, {}, 0x4700},
      {"keypad Up (no Num Lock)", XK_KP_Up, {}, 0x4800},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(words_of(c.sym, c.mods)), hex({c.word})) << c.name;
  }
}

TEST_F(WindowKeys, CapsLockTogglesTheKeyboardsOwnAndTheDesktopsIsUndone) {
  const uint8_t before = kbd.shift_flags() & kShiftCaps;
  x->tap(XK_Caps_Lock);
  pump_for(200);
  EXPECT_NE(kbd.shift_flags() & kShiftCaps, before);
  // The desktop's Caps Lock is on now too; the letters come as with it off,
  // the keyboard's own Caps Lock making them capitals.
  EXPECT_EQ(hex(words_of(XK_a)), hex({0x1E41}));
  EXPECT_EQ(hex(words_of(XK_a, {XK_Shift_L})), hex({0x1E61}));
  x->tap(XK_Caps_Lock);
  pump_for(200);
  EXPECT_EQ(kbd.shift_flags() & kShiftCaps, before);
  EXPECT_EQ(hex(words_of(XK_a)), hex({0x1E61}));
}

}  // namespace
}  // namespace zt
