/*
 * Shows a notice in the menu body and holds the calling menu until a key arrives; the three fixed
 * notices differ only in their lines and go through menu_notice.
 */
#include "view/notices.h"

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/timers.h"

namespace zt {

// The key that ends the wait is dropped here, so the caller cannot act on it.
void menu_notice(Program& p, std::initializer_list<NoticeLine> lines) {
  clear_upper_area(p);
  for (const NoticeLine& l : lines) write_text(p, l.row, l.col, p.disp.frame, l.text);
  error_tone(p);
  key_wait_at(p, 26, 82);
}

void rollover_notice(Program& p) {
  menu_notice(p, {{4, 16, kRolloverText}, {5, 11, kRolloverCountText}, {6, 16, kPressAnyKeyText}});
}

void recv_empty_notice(Program& p) { menu_notice(p, {{4, 18, kRecvEmptyText}, {5, 18, kPressAnyKeyText}}); }

void xmit_empty_notice(Program& p) { menu_notice(p, {{4, 18, kXmitEmptyText}, {5, 18, kPressAnyKeyText}}); }

}  // namespace zt
