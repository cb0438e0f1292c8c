// The 8250 register model: line parameters from the divisor latch and LCR,
// the transmitter-empty bits around a code on the line, and the interrupt
// line as IER, OUT2 and the 8259 mask wire it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/uart.h"

namespace zt {
namespace {

// A far end that records what the UART tells it.
struct RecordingHost : SerialHost {
  std::vector<LineParams> lines;
  std::vector<uint8_t> mcrs;
  std::vector<uint8_t> sent;
  void set_line(const LineParams& p) override { lines.push_back(p); }
  void set_modem_control(uint8_t mcr) override { mcrs.push_back(mcr); }
  void send(uint8_t code) override { sent.push_back(code); }
};

void program_line(Uart8250& u, uint16_t divisor, uint8_t lcr) {
  u.out(kUartLcr, kLcrDlab);
  u.out(kUartRbr, divisor & 0xFF);
  u.out(kUartIer, divisor >> 8);
  u.out(kUartLcr, lcr);
}

TEST(Uart8250, ResetDefaults) {
  Uart8250 u(0x2F8);
  EXPECT_EQ(u.in(kUartIer), 0);
  EXPECT_EQ(u.in(kUartIir), kIirNoPending);
  EXPECT_EQ(u.in(kUartLcr), 0);
  EXPECT_EQ(u.in(kUartMcr), 0);
  EXPECT_EQ(u.in(kUartLsr), kLsrThrEmpty | kLsrTxEmpty);
  EXPECT_TRUE(u.irq_masked());
  EXPECT_EQ(u.line().char_time_us(), 0);  // no divisor yet
}

TEST(Uart8250, LineParamsFromDivisorAndLcr) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    double baud;
    int data_bits;
    double stop_bits;
    int64_t char_us;
  };
  const Case cases[] = {
      {2560, 0x04, 45.0, 5, 1.5, 166667},           // Baudot 45
      {1536, 0x04, 75.0, 5, 1.5, 100000},           // Baudot 75
      {1047, 0x04, 115200.0 / 1047, 5, 1.5, 68164},  // Baudot 110
      {853, 0x07, 115200.0 / 853, 8, 2.0, 81450},    // ASCII8 135
      {384, 0x06, 300.0, 7, 2.0, 33333},            // ASCII7 300
      {48, 0x03, 2400.0, 8, 1.0, 4167},             // exit's 2,400 8N1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    Uart8250 u(0x3F8);
    program_line(u, c.divisor, c.lcr);
    LineParams p = u.line();
    EXPECT_EQ(p.divisor, c.divisor);
    EXPECT_DOUBLE_EQ(p.baud, c.baud);
    EXPECT_EQ(p.data_bits, c.data_bits);
    EXPECT_DOUBLE_EQ(p.stop_bits, c.stop_bits);
    EXPECT_FALSE(p.parity);
    EXPECT_EQ(p.char_time_us(), c.char_us);
    // The latch reads back while DLAB is set.
    u.out(kUartLcr, c.lcr | kLcrDlab);
    EXPECT_EQ(u.in(kUartRbr) | (u.in(kUartIer) << 8), c.divisor);
  }
}

TEST(Uart8250, HostHearsLineOnceTheLatchCloses) {
  Uart8250 u(0x3F8);
  RecordingHost h;
  u.attach(&h);
  h.lines.clear();
  program_line(u, 2560, 0x04);
  ASSERT_EQ(h.lines.size(), 1u);  // nothing while DLAB was set
  EXPECT_EQ(h.lines[0], line_params(2560, 0x04));
  u.out(kUartLcr, 0x04);  // unchanged: not repeated
  EXPECT_EQ(h.lines.size(), 1u);
  u.out(kUartMcr, kMcrOut2 | kMcrRts);
  u.out(kUartMcr, kMcrOut2 | kMcrRts);  // unchanged: not repeated
  u.out(kUartMcr, kMcrOut2);
  EXPECT_EQ(h.mcrs, (std::vector<uint8_t>{0, kMcrOut2 | kMcrRts, kMcrOut2}));
}

TEST(Uart8250, TransmitterEmptyClearWhileCodeOnLine) {
  Uart8250 u(0x3F8);
  RecordingHost h;
  u.attach(&h);
  program_line(u, 2560, 0x04);
  u.out(kUartRbr, 0xE3);  // only the 5 data bits go out
  ASSERT_EQ(h.sent, std::vector<uint8_t>{0x03});
  EXPECT_EQ(u.in(kUartLsr) & (kLsrThrEmpty | kLsrTxEmpty), 0);
  EXPECT_EQ(u.in(kUartLsr) & (kLsrThrEmpty | kLsrTxEmpty), 0);  // reading changes nothing
  u.transmitted();
  EXPECT_EQ(u.in(kUartLsr) & (kLsrThrEmpty | kLsrTxEmpty), kLsrThrEmpty | kLsrTxEmpty);
}

TEST(Uart8250, ReceiveSetsDataReadyAndReadingClearsIt) {
  Uart8250 u(0x3F8);
  u.out(kUartLcr, 0x03);
  u.received(0x41);
  EXPECT_EQ(u.in(kUartLsr) & kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(u.in(kUartRbr), 0x41);
  EXPECT_EQ(u.in(kUartLsr) & kLsrDataReady, 0);
  // A second byte before the first is read overruns it.
  u.received(1);
  u.received(2);
  EXPECT_EQ(u.in(kUartLsr) & kLsrOverrun, kLsrOverrun);
  EXPECT_EQ(u.in(kUartLsr) & kLsrOverrun, 0);
  EXPECT_EQ(u.in(kUartRbr), 2);
}

// The handler runs only when IER bit 0, OUT2 and the unmasked 8259 line
// are all there.
TEST(Uart8250, InterruptNeedsIerOut2AndUnmaskedLine) {
  struct Case {
    uint8_t ier, mcr;
    bool masked;
    bool runs;
  };
  const Case cases[] = {
      {kIerRxData, kMcrOut2, false, true},
      {0, kMcrOut2, false, false},
      {kIerRxData, 0, false, false},
      {kIerRxData, kMcrOut2 | kMcrRts, true, false},
      {kIerRxData, kMcrOut1 | kMcrDtr | kMcrRts, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ier) << " " << int(c.mcr) << " " << c.masked);
    Uart8250 u(0x2F8);
    u.out(kUartLcr, 0x03);
    int calls = 0;
    uint8_t iir = 0, got = 0;
    u.set_interrupt_handler([&] {
      ++calls;
      iir = u.in(kUartIir);
      got = u.in(kUartRbr);
    });
    u.out(kUartIer, c.ier);
    u.out(kUartMcr, c.mcr);
    u.set_irq_masked(c.masked);
    u.received(0x5A);
    EXPECT_EQ(calls, c.runs ? 1 : 0);
    if (c.runs) {
      EXPECT_EQ(iir, kIirRxData);
      EXPECT_EQ(got, 0x5A);
      EXPECT_EQ(u.in(kUartIir), kIirNoPending);
    }
  }
}

// A byte that waits while the line is masked interrupts once it is
// unmasked, in the thread that unmasks it.
TEST(Uart8250, PendingByteInterruptsWhenUnmasked) {
  Uart8250 u(0x3F8);
  u.out(kUartLcr, 0x03);
  u.out(kUartIer, kIerRxData);
  u.out(kUartMcr, kMcrOut2);
  std::vector<uint8_t> got;
  u.set_interrupt_handler([&] {
    if (u.in(kUartIir) & kIirRxData) got.push_back(u.in(kUartRbr));
  });
  u.received(7);
  EXPECT_TRUE(got.empty());
  u.set_irq_masked(false);
  EXPECT_EQ(got, std::vector<uint8_t>{7});
}

// Deliveries from two threads never overlap: a handler that reads a byte
// at a time sees every byte exactly once when it keeps up.
TEST(Uart8250, HandlerRunsAreSerialised) {
  Uart8250 u(0x3F8);
  u.out(kUartLcr, 0x03);
  u.out(kUartIer, kIerRxData);
  u.out(kUartMcr, kMcrOut2);
  u.set_irq_masked(false);
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> taken{0};
  u.set_interrupt_handler([&] {
    if (inside.fetch_add(1) != 0) overlapped = true;
    while (u.in(kUartIir) & kIirRxData) {
      u.in(kUartRbr);
      ++taken;
    }
    inside.fetch_sub(1);
  });
  auto feed = [&] {
    for (int i = 0; i < 2000; ++i) u.received(static_cast<uint8_t>(i));
  };
  std::thread a(feed), b(feed);
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(u.in(kUartLsr) & kLsrDataReady, 0);  // nothing left unserved
}

TEST(Uart8250, ThrEmptyInterruptAfterTransmit) {
  Uart8250 u(0x3F8);
  RecordingHost h;
  u.attach(&h);
  program_line(u, 384, 0x03);
  u.out(kUartMcr, kMcrOut2);
  u.set_irq_masked(false);
  std::vector<uint8_t> iirs;
  u.set_interrupt_handler([&] { iirs.push_back(u.in(kUartIir)); });
  u.out(kUartIer, kIerTxEmpty);  // empty already: interrupts at once
  u.out(kUartRbr, 'A');
  u.transmitted();
  EXPECT_EQ(iirs, (std::vector<uint8_t>{kIirTxEmpty, kIirTxEmpty}));
  EXPECT_EQ(u.in(kUartIir), kIirNoPending);  // reading IIR cleared it
}

}  // namespace
}  // namespace zt
