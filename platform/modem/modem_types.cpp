/*
 * Derives the two tones and their centre from the settings, and the line format from the UART's
 * registers.
 */
#include "platform/modem/modem_types.h"

#include "platform/uart.h"

namespace zt::modem {

double mark_tone_hz(const ModemSettings& s) { return s.mark_hz; }
// With mark at 2,125 Hz and a shift of 170, space is 2,295, or 1,955 reversed.
double space_tone_hz(const ModemSettings& s) { return s.reverse ? s.mark_hz - s.shift_hz : s.mark_hz + s.shift_hz; }
double centre_hz(const ModemSettings& s) { return (mark_tone_hz(s) + space_tone_hz(s)) / 2; }

LineFormat line_format(uint16_t divisor, uint8_t lcr) {
  LineParams p = line_params(divisor, lcr);
  constexpr uint16_t kDivisor45 = kUartClockDiv16 / 45;  // 2,560
  return {divisor == kDivisor45 ? 45.45 : p.baud, p.data_bits, p.stop_bits};
}

}  // namespace zt::modem
