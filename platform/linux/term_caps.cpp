#include "platform/linux/term_caps.h"

// term.h defines macros named like ordinary words (bell, lines, columns):
// it stays in this file.
#include <curses.h>
#include <term.h>

namespace zt {

namespace {

bool terminfo_flag(const std::string& term, const char* cap) {
  if (term.empty()) return false;
  TERMINAL* saved = cur_term;
  int err = 0;
  // -1: no descriptor, so that nothing is asked of the real terminal.
  if (setupterm(term.c_str(), -1, &err) != OK) {
    cur_term = saved;
    return false;
  }
  bool value = tigetflag(cap) > 0;
  del_curterm(cur_term);
  cur_term = saved;
  return value;
}

}  // namespace

TermCaps term_caps(const std::string& term, bool in_tmux) {
  TermCaps caps;
  caps.linux_console = term == "linux" || term.rfind("linux-", 0) == 0;
  caps.bce = in_tmux || term.rfind("tmux", 0) == 0 || terminfo_flag(term, "bce");
  return caps;
}

}  // namespace zt
