// Rows of fixed colours drawn over bright texts: the function-key line after
// the bright bars of row 25, the port editor's fields over its title, the
// help pages' heading and footer and a menu's title over the receive
// window, the view modes' frame rows over the pix fields and the transmit
// ticker. Each comes out in exactly its own colours (black, not dark grey),
// on colour screens and with "/comp".
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "frame/program.h"
#include "frame/status.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

constexpr uint16_t kEsc = 0x011B, kTab = 0x0F09;
const char* const kNormalKeys =
    "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═";

void key(Harness& h, uint16_t word) {
  h.press(word);
  h.run_ticks(12);
}
void ext(Harness& h, uint8_t scan) { key(h, static_cast<uint16_t>(scan << 8)); }
void letter(Harness& h, char c) {
  h.type(std::string(1, c));
  h.run_ticks(12);
}
void ctrl(Harness& h, char c) {
  h.ctrl(c);
  h.run_ticks(12);
}

// A row's attributes as hexadecimal bytes, one a cell.
std::string hex_row(const std::function<uint8_t(int col)>& attr) {
  std::string out;
  char byte[4];
  for (int col = 1; col <= 80; ++col) {
    std::snprintf(byte, sizeof byte, "%02X ", attr(col));
    out += byte;
  }
  return out;
}

bool port_editor_field(int col) { return (col >= 15 && col <= 20) || col == 67 || col == 68 || col == 76 || col == 77; }

struct Case {
  const char* what;
  std::function<void(Harness&)> steps;
  int row;
  // The attribute each cell of the row must carry.
  std::function<uint8_t(const Program&, int col)> attr;
  const char* text = nullptr;  // the row's text, where checked
};

uint8_t black_on_grey(const Program&, int) { return 0x70; }
uint8_t heading(const Program& p, int) { return p.disp.heading.byte(); }
// Black on green on colour screens, black on light grey otherwise.
uint8_t view_frame(const Program& p, int) { return p.disp.colour ? 0x20 : 0x70; }

const Case kCases[] = {
    {"key line after the clear-buffers menu's Esc", [](Harness& h) { ext(h, scan::kF6); key(h, kEsc); }, 25,
     black_on_grey, kNormalKeys},
    {"key line after the clear-buffers menu's R", [](Harness& h) { ext(h, scan::kF6); letter(h, 'r'); }, 25,
     black_on_grey, kNormalKeys},
    {"key line after the clear-buffers menu's T", [](Harness& h) { ext(h, scan::kF6); letter(h, 't'); }, 25,
     black_on_grey, kNormalKeys},
    {"key line after the clear-buffers menu's P with a pix loaded",
     [](Harness& h) {
       Program& p = h.program();
       std::snprintf(p.pix.name, sizeof p.pix.name, "%s", "SHIP.PIX");
       p.buf.pix_length = 1;
       ext(h, scan::kF6);
       letter(h, 'p');
     },
     25, black_on_grey, kNormalKeys},
    {"key line after the clear-buffers menu's P refused (no pix)", [](Harness& h) { ext(h, scan::kF6); letter(h, 'p'); },
     25, black_on_grey, kNormalKeys},
    {"key line after the exit question and another key", [](Harness& h) { ctrl(h, 'o'); letter(h, 'x'); }, 25,
     black_on_grey, kNormalKeys},
    {"key line after the Morse identification on demand",
     [](Harness& h) {
       ctrl(h, 't');
       key(h, kTab);
       h.run_seconds(30);  // the Morse
     },
     25, black_on_grey, kNormalKeys},
    {"port editor's fields over its title",
     [](Harness& h) {
       ext(h, scan::kF5);
       letter(h, 'M');
       letter(h, '3');
       letter(h, 'A');  // the fields written again
     },
     2,
     [](const Program& p, int col) { return port_editor_field(col) ? uint8_t{0x70} : p.disp.port_editor.byte(); }},
    {"help page heading", [](Harness& h) { ext(h, scan::kF1); }, 2, heading},
    {"help page footer", [](Harness& h) { ext(h, scan::kF1); }, 15, heading},
    {"edit/view menu title", [](Harness& h) { ext(h, scan::kF5); }, 2, heading},
    {"pix view's row 1 over the title's pix fields",
     [](Harness& h) {
       Program& p = h.program();
       std::snprintf(p.pix.name, sizeof p.pix.name, "%s", "SHIP.PIX");
       p.buf.pix_length = 1;
       draw_title_line(p);
       ext(h, scan::kF5);
       letter(h, 'T');
     },
     1, view_frame},
    {"block view's row 17 over the transmit ticker",
     [](Harness& h) {
       ctrl(h, 't');
       ext(h, scan::kF8);
       letter(h, 'R');
     },
     17, view_frame},
};

TEST(FixedColourRows, AreDrawnInExactlyTheirColoursOverBrightTexts) {
  for (bool comp : {false, true}) {
    for (const Case& c : kCases) {
      HarnessOptions options;
      if (comp) options.args = {"/comp"};
      Harness h(options);
      c.steps(h);
      const Program& p = h.program();
      EXPECT_EQ(hex_row([&](int col) { return h.attr(c.row, col); }),
                hex_row([&](int col) { return c.attr(p, col); }))
          << c.what << (comp ? ", /comp" : ", colour");
      if (c.text) {
        EXPECT_EQ(h.row(c.row), c.text) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace zt
