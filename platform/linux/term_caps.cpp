#include "platform/linux/term_caps.h"

// term.h defines macros named like ordinary words (bell, lines, columns):
// it stays in this file.
#include <curses.h>
#include <term.h>

namespace zt {

namespace {

// What is read from a terminfo entry.
struct Entry {
  bool found = false;
  bool bce = false;
  bool rgb = false;  // direct colour: RGB (a flag, a number or a string) or tmux's Tc
  int colours = -1;
};

Entry read_entry(const std::string& term) {
  Entry e;
  if (term.empty()) return e;
  TERMINAL* saved = cur_term;
  int err = 0;
  // -1: no descriptor, so that nothing is asked of the real terminal.
  if (setupterm(term.c_str(), -1, &err) != OK) {
    cur_term = saved;
    return e;
  }
  e.found = true;
  e.bce = tigetflag("bce") > 0;
  // Extended capabilities: tigetflag gives -1 where RGB is no flag,
  // tigetnum -2 where it is no number, tigetstr (char*)-1 where it is no
  // string.
  const char* rgb_str = tigetstr("RGB");
  e.rgb = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 ||
          (rgb_str != nullptr && rgb_str != reinterpret_cast<const char*>(-1)) || tigetflag("Tc") > 0;
  e.colours = tigetnum("colors");
  del_curterm(cur_term);
  cur_term = saved;
  return e;
}

}  // namespace

TermCaps term_caps(const std::string& term, bool in_tmux, const std::string& colorterm) {
  TermCaps caps;
  const Entry e = read_entry(term);
  caps.linux_console = term == "linux" || term.rfind("linux-", 0) == 0;
  caps.bce = in_tmux || term.rfind("tmux", 0) == 0 || e.bce;
  caps.colours = colour_depth(colorterm, e.rgb, e.colours);
  return caps;
}

}  // namespace zt
