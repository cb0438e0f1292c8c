#pragma once
// Mouse reports from the terminal, for the tuning display below row 25.
// The front end asks for them only while the display is shown: button
// presses and releases (xterm's mode 1000) in the SGR form (mode 1006:
// CSI < button ; column ; row M for a press, m for a release, without the
// 223-column limit of the old form). A terminal that knows 1000 but not
// 1006 (the Linux console with gpm) sends the old form, CSI M and three
// bytes of 32 plus the button, the column and the row; both are decoded.
#include <cstdint>
#include <string_view>

namespace zt {

// Asked for while the display is shown, and turned off on every hand-back.
constexpr const char* kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// The button number's bits (both forms).
constexpr int kMouseButtonMask = 0x03;  // 0 left, 1 middle, 2 right, 3 release (old form)
constexpr int kMouseShift = 0x04, kMouseMeta = 0x08, kMouseCtrl = 0x10;
constexpr int kMouseMotion = 0x20, kMouseWheel = 0x40;

struct MouseReport {
  int button = 0;     // the button number as sent, modifier bits included
  int column = 0;     // from 1
  int row = 0;        // from 1
  bool press = false;  // a press, not a release
  bool operator==(const MouseReport&) const = default;

  // Returns whether this is a press of the left button alone (no wheel,
  // no motion, no modifier key).
  bool left_click() const { return press && button == 0; }
};

// Reads the parameters of an SGR report ("0;12;30", after the "<") with
// its final byte (M or m). Returns false when they are no report.
bool parse_sgr_mouse(std::string_view params, char final_byte, MouseReport* out);
// Reads the three bytes after CSI M of the old form.
MouseReport parse_x10_mouse(uint8_t button, uint8_t column, uint8_t row);

}  // namespace zt
