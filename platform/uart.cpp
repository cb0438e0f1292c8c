/*
 * Emulates a UART's registers between a program, which uses in() and out(), and a far end that
 * reports bytes, errors and finished sends. Register state changes under m_lock; what the host or
 * the interrupt handler needs is copied out, and they are called after the lock is released, so
 * both may call back in. The host is a borrowed pointer and has to outlive calls already under
 * way, even once detached.
 */
#include "platform/uart.h"

#include <cmath>
#include <utility>

namespace zt {

int64_t LineParams::char_time_us() const {
  if (divisor == 0 || baud <= 0) return 0;
  // Divisor 12 gives 9600 baud; 8 data bits, no parity and 1 stop bit make 10 bits, so 1042 us.
  double bits = 1.0 + data_bits + stop_bits + (parity ? 1.0 : 0.0);
  return static_cast<int64_t>(std::llround(bits * 1e6 / baud));
}

LineParams line_params(uint16_t divisor, uint8_t lcr) {
  LineParams p;
  p.divisor = divisor;
  p.baud = divisor ? static_cast<double>(kUartClockDiv16) / divisor : 0.0;
  // An LCR of 0x04 gives 5 data bits and 1.5 stop bits, 0x07 gives 8 and 2.
  p.data_bits = 5 + (lcr & kLcrWordMask);
  if (lcr & kLcrStopBits) {
    p.stop_bits = p.data_bits == 5 ? 1.5 : 2.0;
  } else {
    p.stop_bits = 1.0;
  }
  p.parity = (lcr & kLcrParity) != 0;
  return p;
}

namespace {
uint8_t word_mask(uint8_t lcr) {
  return static_cast<uint8_t>((1u << (5 + (lcr & kLcrWordMask))) - 1);
}
}  // namespace

void Uart8250::attach(SerialHost* host) {
  LineParams params;
  uint8_t mcr;
  {
    std::lock_guard g(m_lock);
    m_host = host;
    params = line_params(m_regs.divisor, m_regs.lcr);
    mcr = m_regs.mcr;
    m_reported = params;
    m_reported_valid = host != nullptr;
    // Codes given to an earlier host are written off; still counted, they would keep the
    // transmitter busy with nobody to report them gone.
    m_regs.in_flight = 0;
    m_regs.lsr |= kLsrThrEmpty | kLsrTxEmpty;
  }
  if (host) {
    host->set_line(params);
    host->set_modem_control(mcr);
  }
}

SerialHost* Uart8250::host() const {
  std::lock_guard g(m_lock);
  return m_host;
}

// The caller holds m_lock. The transmit source is the latch, not the LSR bit, so an idle
// transmitter does not keep asking.
bool Uart8250::irq_line_locked() const {
  if (m_irq_masked || !(m_regs.mcr & kMcrOut2)) return false;
  bool rx = (m_regs.ier & kIerRxData) && (m_regs.lsr & kLsrDataReady);
  bool tx = (m_regs.ier & kIerTxEmpty) && m_regs.thre_pending;
  return rx || tx;
}

// A request made while the handler runs, even by the handler's own register writes, only sets
// m_request. The loop then calls the handler again if a source is still pending, so a byte it has
// already read causes no extra call.
void Uart8250::request_interrupt() {
  std::unique_lock g(m_lock);
  if (!irq_line_locked()) return;
  m_request = true;
  if (m_in_service) return;  // the running delivery serves it when done
  m_in_service = true;
  while (m_request && irq_line_locked() && m_handler) {
    m_request = false;
    // This copy keeps the function alive if set_interrupt_handler() replaces it during the call.
    std::shared_ptr<std::function<void()>> handler = m_handler;
    g.unlock();
    (*handler)();
    g.lock();
  }
  m_request = false;
  m_in_service = false;
}

// A null host on return means there is nothing to tell. Writing LCR 0x83, both divisor bytes and
// then LCR 0x03 leads to at most one report, at the last write.
void Uart8250::line_changed_locked(SerialHost** host, LineParams* params) {
  *host = nullptr;
  if (m_regs.lcr & kLcrDlab) return;  // reported once the latch is closed
  LineParams now = line_params(m_regs.divisor, m_regs.lcr);
  if (m_reported_valid && now == m_reported) return;
  m_reported = now;
  m_reported_valid = true;
  *host = m_host;
  *params = now;
}

uint8_t Uart8250::in(uint8_t offset) {
  SerialHost* host = nullptr;
  uint8_t value = 0xFF;
  {
    std::lock_guard g(m_lock);
    bool dlab = m_regs.lcr & kLcrDlab;
    switch (offset & 7) {
      case kUartRbr:
        if (dlab) {
          value = static_cast<uint8_t>(m_regs.divisor & 0xFF);
        } else {
          value = m_regs.rbr;
          m_regs.lsr &= static_cast<uint8_t>(~kLsrDataReady);
        }
        break;
      case kUartIer:
        value = dlab ? static_cast<uint8_t>(m_regs.divisor >> 8) : m_regs.ier;
        break;
      case kUartIir:
        // Received data goes first. With both sources pending the transmit latch stays set, and a
        // read after the byte is fetched returns and clears it.
        if ((m_regs.ier & kIerRxData) && (m_regs.lsr & kLsrDataReady)) {
          value = kIirRxData;
        } else if ((m_regs.ier & kIerTxEmpty) && m_regs.thre_pending) {
          value = kIirTxEmpty;
          m_regs.thre_pending = false;  // reading IIR clears this source
        } else {
          value = kIirNoPending;
        }
        break;
      case kUartLcr:
        value = m_regs.lcr;
        break;
      case kUartMcr:
        value = m_regs.mcr;
        break;
      case kUartLsr:
        value = m_regs.lsr;
        m_regs.lsr &= static_cast<uint8_t>(~kLsrErrors);  // cleared by reading
        break;
      case kUartMsr:
        host = m_host;
        value = 0;
        break;
      case kUartScr:
        value = m_regs.scr;
        break;
    }
  }
  if (offset == kUartMsr && host) value = host->modem_status();
  return value;
}

void Uart8250::out(uint8_t offset, uint8_t value) {
  SerialHost* line_host = nullptr;
  LineParams params;
  SerialHost* mcr_host = nullptr;
  SerialHost* tx_host = nullptr;
  uint8_t code = 0;
  bool maybe_irq = false;
  {
    std::lock_guard g(m_lock);
    bool dlab = m_regs.lcr & kLcrDlab;
    switch (offset & 7) {
      case kUartRbr:
        if (dlab) {
          m_regs.divisor = static_cast<uint16_t>((m_regs.divisor & 0xFF00) | value);
        } else {
          code = value & word_mask(m_regs.lcr);
          m_regs.thre_pending = false;
          // The code is counted before send() runs, so a host that calls transmitted() from inside
          // send() finds it in the count.
          if (m_host) {
            // The code stays on the line until the host reports it gone.
            ++m_regs.in_flight;
            m_regs.lsr &= static_cast<uint8_t>(~(kLsrThrEmpty | kLsrTxEmpty));
            tx_host = m_host;
          }
          // Without a far end the code leaves at once (nothing is wired).
        }
        break;
      case kUartIer:
        if (dlab) {
          m_regs.divisor = static_cast<uint16_t>((m_regs.divisor & 0x00FF) | (value << 8));
        } else {
          uint8_t old = m_regs.ier;
          m_regs.ier = value & 0x0F;
          // Enabling the holding-register interrupt while it is empty
          // raises it at once, as on the chip.
          if ((value & kIerTxEmpty) && !(old & kIerTxEmpty) && (m_regs.lsr & kLsrThrEmpty)) {
            m_regs.thre_pending = true;
          }
          maybe_irq = true;
        }
        break;
      case kUartLcr:
        m_regs.lcr = value;
        line_changed_locked(&line_host, &params);
        break;
      case kUartMcr: {
        uint8_t v = value & 0x1F;
        if (v != m_regs.mcr) {
          m_regs.mcr = v;
          mcr_host = m_host;
        }
        // Turning OUT2 on can let through a source that was already waiting.
        maybe_irq = true;
        break;
      }
      case kUartScr:
        m_regs.scr = value;
        break;
      default:  // IIR, LSR and MSR are read only
        break;
    }
  }
  if (line_host) line_host->set_line(params);
  if (mcr_host) mcr_host->set_modem_control(value & 0x1F);
  if (tx_host) tx_host->send(code);
  if (maybe_irq) request_interrupt();
}

void Uart8250::received(uint8_t byte, bool framing_error) {
  {
    std::lock_guard g(m_lock);
    if (m_regs.lsr & kLsrDataReady) m_regs.lsr |= kLsrOverrun;
    m_regs.rbr = byte & word_mask(m_regs.lcr);
    m_regs.lsr |= kLsrDataReady;
    if (framing_error) m_regs.lsr |= kLsrFraming;
  }
  request_interrupt();
}

void Uart8250::transmitted() {
  bool irq = false;
  {
    std::lock_guard g(m_lock);
    // A late report for a code that attach() or reset() wrote off must not take the count below 0.
    if (m_regs.in_flight > 0) --m_regs.in_flight;
    if (m_regs.in_flight == 0) {
      // With two codes in flight, the first report only lowers the count; the second sets the LSR
      // bits and latches one interrupt.
      if (!(m_regs.lsr & kLsrThrEmpty)) {
        m_regs.thre_pending = true;
        irq = m_regs.ier & kIerTxEmpty;
      }
      m_regs.lsr |= kLsrThrEmpty | kLsrTxEmpty;
    }
  }
  if (irq) request_interrupt();
}

void Uart8250::line_errors(uint8_t lsr_bits) {
  std::lock_guard g(m_lock);
  m_regs.lsr |= lsr_bits & kLsrErrors;
}

// A handler already running finishes on its own copy and may still be active when this returns.
void Uart8250::set_interrupt_handler(std::function<void()> handler) {
  std::lock_guard g(m_lock);
  if (handler) {
    m_handler = std::make_shared<std::function<void()>>(std::move(handler));
  } else {
    m_handler.reset();
  }
}

void Uart8250::set_irq_masked(bool masked) {
  {
    std::lock_guard g(m_lock);
    m_irq_masked = masked;
  }
  // A request refused by the mask was not latched, so a source that rose meanwhile has to be asked
  // for again here.
  if (!masked) request_interrupt();
}

bool Uart8250::irq_masked() const {
  std::lock_guard g(m_lock);
  return m_irq_masked;
}

LineParams Uart8250::line() const {
  std::lock_guard g(m_lock);
  return line_params(m_regs.divisor, m_regs.lcr);
}

uint8_t Uart8250::modem_control() const {
  std::lock_guard g(m_lock);
  return m_regs.mcr;
}

uint8_t Uart8250::line_status() const {
  std::lock_guard g(m_lock);
  return m_regs.lsr;
}

void Uart8250::reset() {
  SerialHost* host;
  LineParams params;
  bool mcr_changed;
  {
    std::lock_guard g(m_lock);
    // Has to be read before the registers are replaced. The host hears of modem control only if a
    // bit was set, but of the line each time, now with baud 0.
    mcr_changed = m_regs.mcr != 0;
    m_regs = Regs{};
    host = m_host;
    params = line_params(m_regs.divisor, m_regs.lcr);
    m_reported = params;
    m_reported_valid = host != nullptr;
  }
  if (host) {
    host->set_line(params);
    if (mcr_changed) host->set_modem_control(0);
  }
}

}  // namespace zt
