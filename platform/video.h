#pragma once
// Colour text adapter in 80 x 25 mode 3: video memory of four pages of
// character/attribute cells, the BIOS video services the program uses
// (INT 0x10 and the equipment word of INT 0x11), and the two adapter ports
// that snow mode programs: the status port 0x3DA and the mode-control
// port 0x3D8. What a display shows is read from here by the front end.
#include <array>
#include <cstdint>

namespace zt {

// Status register 0x3DA bits.
constexpr uint8_t kStatusDisplayDisabled = 0x01;  // bit 0: horizontal or vertical retrace
constexpr uint8_t kStatusVerticalRetrace = 0x08;  // bit 3: vertical retrace in progress

// Mode-control register 0x3D8 bits.
constexpr uint8_t kModeHighRes = 0x01;     // bit 0: 80-column text
constexpr uint8_t kModeVideoOn = 0x08;     // bit 3: video signal enabled
constexpr uint8_t kModeBlink = 0x20;       // bit 5: attribute bit 7 blinks

class VideoAdapter {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kPageBytes = kRows * kCols * 2;
  static constexpr int kPages = 4;

  VideoAdapter();

  // Returns a pointer to the first cell (character byte, then attribute
  // byte) of a display page.
  uint8_t* page(int n) { return m_memory.data() + (n & (kPages - 1)) * kPageBytes; }
  const uint8_t* page(int n) const { return m_memory.data() + (n & (kPages - 1)) * kPageBytes; }

  // INT 0x10 function 0x00 / 0x0F: set the mode (clears the page, cursor home,
  // page 0); returns the mode, columns and active page.
  void set_mode(uint8_t mode);
  // A monochrome adapter reads back mode 7 whatever was set.
  uint8_t mode() const { return m_monochrome ? 7 : m_mode; }
  void set_monochrome(bool mono) { m_monochrome = mono; m_equipment = mono ? 0x0030 : 0x0020; }
  uint8_t active_page() const { return m_active_page; }
  void set_active_page(uint8_t p) { m_active_page = p & (kPages - 1); }

  // INT 0x11: the equipment word. Bits 4-5 give the initial video mode
  // (2 = 80-column colour, 3 = monochrome).
  uint16_t equipment_word() const { return m_equipment; }
  void set_equipment_word(uint16_t w) { m_equipment = w; }

  // INT 0x10 function 0x02: cursor position, counted from 0. A position off
  // the screen hides the cursor.
  void set_cursor(int row0, int col0) { m_cursor_row = row0; m_cursor_col = col0; }
  int cursor_row() const { return m_cursor_row; }
  int cursor_col() const { return m_cursor_col; }

  // INT 0x10 function 0x01: cursor shape as start and end scan lines.
  void set_cursor_shape(uint8_t start, uint8_t end) { m_cursor_start = start; m_cursor_end = end; }
  uint8_t cursor_start() const { return m_cursor_start; }
  uint8_t cursor_end() const { return m_cursor_end; }

  // INT 0x10 functions 0x06 (up) and 0x07 (down) over a rectangle of the
  // active page, counted from 0; lines 0 clears it with the attribute.
  void scroll(bool up, int top, int left, int bottom, int right, int lines, uint8_t attr);

  // INT 0x10 function 0x10 subfunction 0x01: the border (overscan) colour.
  void set_border(uint8_t colour) { m_border = colour; }
  uint8_t border() const { return m_border; }

  // Port I/O of the colour adapter. Reads of 0x3DA step through the
  // refresh cycle; writes to 0x3D8 set the mode control and count each
  // blanking (video bit cleared).
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  uint8_t mode_control() const { return m_mode_control; }
  uint64_t blank_count() const { return m_blank_count; }
  uint64_t port_accesses() const { return m_port_accesses; }

  // Scroll operations since start: the front end uses them to scroll the
  // terminal instead of repainting.
  struct ScrollRecord {
    bool up;
    int top, left, bottom, right, lines;
    uint64_t serial;
  };
  const ScrollRecord& last_scroll() const { return m_last_scroll; }

 private:
  std::array<uint8_t, kPageBytes * kPages> m_memory{};
  uint8_t m_mode = 3;
  bool m_monochrome = false;
  uint8_t m_active_page = 0;
  uint16_t m_equipment = 0x0020;  // 80-column colour
  int m_cursor_row = 0, m_cursor_col = 0;
  uint8_t m_cursor_start = 6, m_cursor_end = 7;
  uint8_t m_border = 0;
  uint8_t m_mode_control = kModeHighRes | kModeVideoOn | kModeBlink;  // 0x29 after mode 3
  uint32_t m_refresh_phase = 0;
  uint64_t m_blank_count = 0;
  uint64_t m_port_accesses = 0;
  ScrollRecord m_last_scroll{};
};

}  // namespace zt
