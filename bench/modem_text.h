#pragma once
// Text for the modem benchmarks on HF channels: random words of letters
// and groups of figures, the Baudot codes a station sends for them (LTRS
// first, a shift code wherever the shift changes, LTRS again after a space
// in figures), what a receiver that unshifts on a space prints from codes
// (as the program's receive does), and the character error rate of one
// text against another by edit distance.
#include <cstdint>
#include <string>
#include <vector>

namespace zt::bench {

// Returns about `chars` characters of random words (upper-case letters,
// and figure groups such as 599 or 14.08) with single spaces between.
std::string random_text(int chars, uint64_t seed);

std::vector<uint8_t> text_to_baudot(const std::string& text);
std::string baudot_to_text(const std::vector<uint8_t>& codes);

// Returns the edit distance between got and sent over the length of sent,
// in per cent.
double text_error_pct(const std::string& sent, const std::string& got);

}  // namespace zt::bench
