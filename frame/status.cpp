// Temporary stand-in for the status lines.
#include "frame/status.h"

#include <cstdio>

#include "console/screen.h"
#include "frame/program.h"
#include "link/dosio.h"

namespace zt {

void draw_function_key_line(Program& p) {
  write_text(p, 25, 1, 0, p.disp.fkey_background, 0, 0,
             cp("═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═"));
}

void draw_terminal_screen(Program& p) {
  clear_screen(p);
  line_wrap(p, false);
  set_border(p, p.cfg.working.border == 1 ? 7 : 0);
  write_text(p, 1, 1, 0, 7, 0, 0,
             cp("═ DATE:   /  /   ════ ZEPHTRON PROGRAM VER 1.2A ══ BY QXQX ════ TIME:   :  :   ═"));
  clear_range(p, 2, 1, 15, 80, p.disp.receive.fg, p.disp.receive.bg, p.disp.receive.bright, ' ');
  write_text(p, 16, 1, 0, 7, 0, 0,
             cp("╞╡ RECV BUFF:        ╞═════════╡  RECEIVE MODE  ╞═════════╡     BAUD -        ╞╡"));
  fill_cells(p, 17, 1, 80, 7, 0, 0, 0, ' ');
  write_text(p, 18, 1, 0, 7, 0, 0,
             cp("╞╡ TYPE BUFF:        ╞════════════════════════════════════╡ ROW -    COL -    ╞╡"));
  clear_range(p, 19, 1, 24, 80, p.disp.type.fg, p.disp.type.bg, p.disp.type.bright, ' ');
  draw_function_key_line(p);
}

void clock_update(Program& p) {
  DosTime t = p.pf.clock.dos_time();
  if (t.second == p.term.shown_second) return;
  p.term.shown_second = t.second;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
  write_text(p, 1, 71, 0, 7, 0, 0, buf);
  DosDate d = p.pf.clock.dos_date();
  if (d.day != p.term.shown_day) {
    p.term.shown_day = d.day;
    std::snprintf(buf, sizeof buf, "%.2d/%.2d/%.2d", d.month, d.day, d.year % 100);
    write_text(p, 1, 9, 0, 7, 0, 0, buf);
  }
}

}  // namespace zt
