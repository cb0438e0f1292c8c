/*
 * Makes random text, turns it into Baudot codes with their shifts, turns received codes back into
 * text and scores the result. Sender and receiver each keep a shift state that starts in letters
 * and returns there on a space. Errors are counted on printed text, so one lost shift code can
 * spoil several characters, up to the next space or shift.
 */
#include "bench/modem_text.h"

#include <algorithm>
#include <random>

#include "link/codes.h"

namespace zt::bench {

namespace {
// The figures both shift tables of common use agree on.
constexpr char kFigureChars[] = "0123456789-./?,";

// Returns the code of a character in a shift's table, or -1.
int code_in(const char* table, char c) {
  for (int i = 0; i < 26; ++i)
    if (table[i] == c) return kBaudotCodes[i];
  return -1;
}
}  // namespace

std::string random_text(int chars, uint64_t seed) {
  std::mt19937_64 rng(seed);
  // The size of kFigureChars counts its closing null, so size - 2 is the last mark: indexes 10 to
  // 14.
  std::uniform_int_distribution<int> letter(0, 25), figure(0, 9), punct(10, sizeof kFigureChars - 2),
      word_length(1, 8), group_length(1, 5), percent(0, 99);
  std::string text;
  while (static_cast<int>(text.size()) < chars) {
    if (!text.empty()) text += ' ';
    if (percent(rng) < 70) {
      for (int n = word_length(rng); n > 0; --n) text += static_cast<char>('A' + letter(rng));
    } else {
      // Digits with now and then a mark among them (14.08, 5/9, 73?).
      int n = group_length(rng);
      // Marks fall only inside a group, so groups of one or two are all digits.
      for (int i = 0; i < n; ++i)
        text += kFigureChars[i > 0 && i + 1 < n && percent(rng) < 20 ? punct(rng) : figure(rng)];
    }
  }
  // The cut may fall within a word or just after a space; the text then ends up at most one
  // character short.
  text.resize(static_cast<size_t>(chars));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<uint8_t> text_to_baudot(const std::string& text) {
  std::vector<uint8_t> codes{kBaudotLtrs};
  bool figures = false;
  for (char c : text) {
    if (c == ' ') {
      codes.push_back(kBaudotSpace);
      // LTRS follows the space even if figures come next: "73 5" goes as LTRS FIGS 7 3 space LTRS
      // FIGS 5. Receivers that unshift on a space and those that don't thus stay in step.
      if (figures) {
        codes.push_back(kBaudotLtrs);
        figures = false;
      }
      continue;
    }
    int letter = code_in(kBaudotLetters, c), figure = code_in(kBaudotFigures, c);
    // Characters in neither table are left out; one found in both is sent as a letter.
    if (letter < 0 && figure < 0) continue;
    bool want_figures = letter < 0;
    if (want_figures != figures) {
      codes.push_back(want_figures ? kBaudotFigs : kBaudotLtrs);
      figures = want_figures;
    }
    codes.push_back(static_cast<uint8_t>(want_figures ? figure : letter));
  }
  return codes;
}

std::string baudot_to_text(const std::vector<uint8_t>& codes) {
  std::string text;
  bool figures = false;
  for (uint8_t c : codes) {
    if (c == kBaudotLtrs) figures = false;
    else if (c == kBaudotFigs) figures = true;
    else if (c == kBaudotSpace) {
      text += ' ';
      figures = false;  // unshift on space
    } else if (c == kBaudotCr) text += '\r';
    else if (c == kBaudotLf) text += '\n';
    else {
      // A code that matches no table entry prints nothing.
      for (int i = 0; i < 26; ++i)
        if (kBaudotCodes[i] == c) text += figures ? kBaudotFigures[i] : kBaudotLetters[i];
    }
  }
  return text;
}

// Keeps just two rows of the edit distance table. "599" received as "5999" is one insertion in
// three, 33.3 %; nothing received is 100 %, and a long surplus gives more.
double text_error_pct(const std::string& sent, const std::string& got) {
  if (sent.empty()) return 0;
  const size_t n = sent.size(), m = got.size();
  std::vector<uint32_t> prev(m + 1), cur(m + 1);
  for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<uint32_t>(j);
  for (size_t i = 1; i <= n; ++i) {
    cur[0] = static_cast<uint32_t>(i);
    for (size_t j = 1; j <= m; ++j)
      cur[j] = std::min({prev[j - 1] + (sent[i - 1] != got[j - 1]), prev[j] + 1, cur[j - 1] + 1});
    std::swap(prev, cur);
  }
  return 100.0 * prev[m] / static_cast<double>(n);
}

}  // namespace zt::bench
