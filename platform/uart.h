#pragma once
// 8250-family UART and the 8259 interrupt controller's mask bit for its
// line, as the serial driver programs them, with the far end of the line
// (a host tty, an air channel or the test simulation) behind SerialHost.
//
// Register offsets from the port base: RBR/THR (+0), IER (+1), IIR (+2),
// LCR (+3), MCR (+4), LSR (+5), MSR (+6), SCR (+7); DLL/DLM at +0/+1 while
// LCR bit 7 (DLAB) is set.
//
// The model keeps one code in flight: writing THR hands the code to the
// host and clears LSR bits 5 and 6 until the host reports, through
// transmitted(), that the code has left the line. Receiving: the host calls
// received() from any thread; when IER bit 0, MCR OUT2 and the 8259 mask
// let the request through, the installed handler runs in that thread, like
// an interrupt. Deliveries never overlap: a request that comes while the
// handler runs is latched and served when it returns (the 8259's in-service
// bit). The register lock is held only around register state, never while
// the handler or the host runs.
//
// A far end that frames the characters itself (the sound-card terminal
// unit) reports a framing error with the byte: LSR bit 3, cleared by
// reading LSR. A far end that learns of line errors apart from the bytes
// (a serial port server's line-state reports) sets LSR bits 1-4 through
// line_errors(), cleared by reading LSR as well. Not modelled: loopback
// (MCR bit 4), sending a break (LCR bit 6), the modem-status and
// line-status interrupts and the MSR delta bits. None of them is used by
// the program.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zt {

// Register offsets.
constexpr uint8_t kUartRbr = 0;  // receive buffer (read), THR (write), DLL (DLAB)
constexpr uint8_t kUartIer = 1;  // interrupt enable, DLM (DLAB)
constexpr uint8_t kUartIir = 2;  // interrupt identification (read only)
constexpr uint8_t kUartLcr = 3;  // line control
constexpr uint8_t kUartMcr = 4;  // modem control
constexpr uint8_t kUartLsr = 5;  // line status (read only)
constexpr uint8_t kUartMsr = 6;  // modem status (read only)
constexpr uint8_t kUartScr = 7;  // scratch

// Interrupt enable register.
constexpr uint8_t kIerRxData = 0x01;   // bit 0: received data available
constexpr uint8_t kIerTxEmpty = 0x02;  // bit 1: transmit holding register empty
// Interrupt identification register.
constexpr uint8_t kIirNoPending = 0x01;  // bit 0: no interrupt pending
constexpr uint8_t kIirTxEmpty = 0x02;    // bits 1-2 = 01: holding register empty
constexpr uint8_t kIirRxData = 0x04;     // bits 1-2 = 10: received data
// Line control register.
constexpr uint8_t kLcrWordMask = 0x03;   // bits 0-1: 5..8 data bits
constexpr uint8_t kLcrStopBits = 0x04;   // bit 2: 2 stop bits (1.5 with 5 data bits)
constexpr uint8_t kLcrParity = 0x08;     // bit 3: parity enable
constexpr uint8_t kLcrDlab = 0x80;       // bit 7: divisor latch access
// Modem control register.
constexpr uint8_t kMcrDtr = 0x01;   // bit 0: DTR (the Morse key line)
constexpr uint8_t kMcrRts = 0x02;   // bit 1: RTS (push-to-talk)
constexpr uint8_t kMcrOut1 = 0x04;  // bit 2: OUT1
constexpr uint8_t kMcrOut2 = 0x08;  // bit 3: OUT2 (connects the IRQ line)
// Line status register.
constexpr uint8_t kLsrDataReady = 0x01;  // bit 0: a received byte waits
constexpr uint8_t kLsrOverrun = 0x02;    // bit 1: overrun (a byte was lost)
constexpr uint8_t kLsrParity = 0x04;     // bit 2: parity error
constexpr uint8_t kLsrFraming = 0x08;    // bit 3: framing error (the stop bit was space)
constexpr uint8_t kLsrBreak = 0x10;      // bit 4: break received
constexpr uint8_t kLsrErrors = kLsrOverrun | kLsrParity | kLsrFraming | kLsrBreak;
constexpr uint8_t kLsrThrEmpty = 0x20;   // bit 5: holding register empty
constexpr uint8_t kLsrTxEmpty = 0x40;    // bit 6: holding and shift registers empty
// Modem status register.
constexpr uint8_t kMsrCts = 0x10;  // bit 4: clear to send

constexpr uint32_t kUartClockDiv16 = 115200;  // 1.8432 MHz / 16

// The line parameters the registers give.
struct LineParams {
  uint32_t divisor = 0;
  double baud = 0;          // 115,200 / divisor; 0 while the divisor is 0
  int data_bits = 5;        // 5..8
  double stop_bits = 1;     // 1, 1.5 or 2
  bool parity = false;
  // Returns the time one character (start, data, parity and stop bits)
  // takes on the line, in microseconds; 0 when the divisor is 0.
  int64_t char_time_us() const;
  bool operator==(const LineParams&) const = default;
};

// Returns the line parameters for a divisor and a line-control byte.
LineParams line_params(uint16_t divisor, uint8_t lcr);

// The far end of a UART.
class SerialHost {
 public:
  virtual ~SerialHost() = default;
  // The line parameters changed.
  virtual void set_line(const LineParams& params) = 0;
  // DTR and RTS changed (the MCR value).
  virtual void set_modem_control(uint8_t mcr) = 0;
  // A code goes onto the line. The host calls Uart8250::transmitted() when
  // it has left the line, so that LSR bit 6 reads clear meanwhile.
  virtual void send(uint8_t code) = 0;
  // Returns the modem status bits (CTS...), for serial printers.
  virtual uint8_t modem_status() { return kMsrCts; }
  // Returns what is wrong with the line (a device lost, and so on), for the
  // status row; empty while the line works.
  virtual std::string problem() const { return {}; }
};

class Uart8250 {
 public:
  explicit Uart8250(uint16_t base) : m_base(base) {}
  Uart8250(const Uart8250&) = delete;
  Uart8250& operator=(const Uart8250&) = delete;
  uint16_t base() const { return m_base; }

  // Connects the far end (null detaches) and tells it the current line
  // parameters and modem control.
  void attach(SerialHost* host);
  SerialHost* host() const;

  // Register access; offset is the port minus the base (0..7).
  uint8_t in(uint8_t offset);
  void out(uint8_t offset, uint8_t value);

  // Host side (any thread): a byte arrived from the line, with a framing
  // error when its stop bit was space. Raises the interrupt line when
  // enabled; the handler runs in the caller's thread.
  void received(uint8_t byte, bool framing_error = false);
  // Host side: the code in the shift register has left the line.
  void transmitted();
  // Host side: the line had errors (LSR bits 1-4; other bits are ignored).
  void line_errors(uint8_t lsr_bits);

  // The interrupt line as wired: IER, OUT2 and the 8259 mask decide whether
  // received() calls the handler (the vector installed for this port).
  void set_interrupt_handler(std::function<void()> handler);
  void set_irq_masked(bool masked);
  bool irq_masked() const;

  // Returns the line parameters the divisor latch and LCR give now.
  LineParams line() const;
  uint8_t modem_control() const;
  // Returns the LSR value without the side effects of reading it.
  uint8_t line_status() const;

  // Puts every register back to its reset value (the handler, the mask
  // and the host stay).
  void reset();

 private:
  // The registers as the chip holds them. Reset values as written.
  struct Regs {
    uint8_t rbr = 0;        // last received byte
    uint8_t ier = 0;        // reset: all interrupts disabled
    uint8_t lcr = 0;        // reset: 5 data bits, 1 stop bit, DLAB clear
    uint8_t mcr = 0;        // reset: DTR, RTS, OUT1, OUT2 off
    uint8_t lsr = kLsrThrEmpty | kLsrTxEmpty;  // reset: transmitter idle
    uint8_t scr = 0;
    uint16_t divisor = 0;   // reset: undefined on the chip; 0 here
    bool thre_pending = false;  // holding-register-empty interrupt latched
    int in_flight = 0;      // codes handed to the host, not yet transmitted
  };

  bool irq_line_locked() const;   // IER/OUT2/mask let a pending source through
  void request_interrupt();       // called without m_lock held
  void line_changed_locked(SerialHost** host, LineParams* params);

  uint16_t m_base;
  mutable std::mutex m_lock;
  Regs m_regs;
  SerialHost* m_host = nullptr;
  bool m_irq_masked = true;   // 8259 mask bit set at reset
  bool m_request = false;     // 8259 request latched
  bool m_in_service = false;  // the handler is running
  std::shared_ptr<std::function<void()>> m_handler;
  LineParams m_reported;      // the line the host was last told
  bool m_reported_valid = false;
};

}  // namespace zt
