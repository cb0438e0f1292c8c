#pragma once
// The colours of a tmux window's cells, read from capture-pane -e: tmux
// writes an SGR sequence only where the colours change, carried across
// the rows, so the whole screen is followed from its first cell.
#include <string>
#include <vector>

namespace zt {

struct ColouredCell {
  std::string text;  // the character as UTF-8
  std::string fg, bg;  // "R;G;B", "5;N" (256 colours), "N" (SGR 30-37/90-97 or 40-47/100-107), "" (default)
};

// Returns the rows of a capture-pane -p -e output, cell by cell.
inline std::vector<std::vector<ColouredCell>> coloured_cells(const std::string& capture) {
  std::vector<std::vector<ColouredCell>> rows(1);
  std::string fg, bg;
  auto sgr = [&](const std::string& params) {
    std::vector<int> n;
    int v = 0;
    bool any = false;
    for (char c : params) {
      if (c == ';') n.push_back(any ? v : 0), v = 0, any = false;
      else v = v * 10 + (c - '0'), any = true;
    }
    n.push_back(any ? v : 0);
    for (size_t i = 0; i < n.size(); ++i) {
      const int p = n[i];
      std::string* target = (p == 38) ? &fg : (p == 48) ? &bg : nullptr;
      if (target && i + 1 < n.size() && n[i + 1] == 2 && i + 4 < n.size()) {
        *target = std::to_string(n[i + 2]) + ";" + std::to_string(n[i + 3]) + ";" + std::to_string(n[i + 4]);
        i += 4;
      } else if (target && i + 2 < n.size() && n[i + 1] == 5) {
        *target = "5;" + std::to_string(n[i + 2]);
        i += 2;
      } else if (p == 0) {
        fg.clear(), bg.clear();
      } else if (p == 39) {
        fg.clear();
      } else if (p == 49) {
        bg.clear();
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        fg = std::to_string(p);
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        bg = std::to_string(p);
      }
    }
  };
  for (size_t i = 0; i < capture.size();) {
    const unsigned char b = capture[i];
    if (b == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t j = i + 2;
      while (j < capture.size() && !(capture[j] >= 0x40 && capture[j] <= 0x7E)) ++j;
      if (j < capture.size() && capture[j] == 'm') sgr(capture.substr(i + 2, j - i - 2));
      i = j + 1;
    } else if (b == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      rows.back().push_back({capture.substr(i, len), fg, bg});
      i += len;
    }
  }
  return rows;
}

}  // namespace zt
