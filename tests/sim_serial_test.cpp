// The simulated line of the harness: injected codes reach the handler at
// their virtual times, and each transmitted code is recorded with its time
// and modem lines and keeps the UART busy for exactly one character time.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sim/sim_serial.h"

namespace zt {
namespace {

TEST(SimSerial, InjectsAtVirtualTimesAndRecordsPacedCodes) {
  const int64_t t0 = 1'000'000'000;
  SimMachine machine(t0);
  Uart8250 uart(0x2F8);
  SimSerial line(machine, uart);
  std::vector<std::pair<int64_t, uint8_t>> heard;
  std::vector<int64_t> free_at;  // when LSR bit 6 was seen set again

  std::thread program([&] {
    try {
      machine.begin();
      uart.set_interrupt_handler([&] {
        if (uart.in(kUartIir) & kIirRxData) heard.emplace_back(machine.now_us(), uart.in(kUartRbr));
      });
      uart.out(kUartLcr, kLcrDlab);
      uart.out(kUartRbr, 2560 & 0xFF);
      uart.out(kUartIer, 2560 >> 8);
      uart.out(kUartLcr, 0x04);
      uart.out(kUartMcr, kMcrOut2 | kMcrRts);
      uart.out(kUartIer, kIerRxData);
      uart.set_irq_masked(false);
      for (uint8_t code : {0x1F, 0x03}) {
        while (!(uart.in(kUartLsr) & kLsrTxEmpty)) machine.idle();
        uart.out(kUartRbr, code);
      }
      while (!(uart.in(kUartLsr) & kLsrTxEmpty)) machine.idle();
      free_at.push_back(machine.now_us());
      uart.out(kUartMcr, kMcrOut2);
      for (;;) machine.idle();
    } catch (const SimulationStopped&) {
    }
    machine.finished();
  });

  line.inject(t0 + 1000, 0x19);
  line.inject(t0 + 400000, std::vector<uint8_t>{0x01, 0x02}, 166667);  // one character time apart
  machine.run_for(1'000'000);

  const int64_t ct = line_params(2560, 0x04).char_time_us();
  ASSERT_EQ(ct, 166667);
  EXPECT_EQ(heard, (std::vector<std::pair<int64_t, uint8_t>>{
                       {t0 + 1000, 0x19}, {t0 + 400000, 0x01}, {t0 + 400000 + ct, 0x02}}));
  std::vector<SimSerial::Sent> sent = line.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, 0x1F);
  EXPECT_EQ(sent[1].code, 0x03);
  EXPECT_EQ(sent[1].at_us - sent[0].at_us, ct);
  EXPECT_EQ(sent[0].mcr, kMcrOut2 | kMcrRts);
  EXPECT_EQ(sent[0].line, line_params(2560, 0x04));
  EXPECT_EQ(free_at, std::vector<int64_t>{sent[1].at_us + ct});
  std::vector<SimSerial::ModemChange> mc = line.modem_changes();
  ASSERT_GE(mc.size(), 2u);
  EXPECT_EQ(mc.back().mcr, kMcrOut2);  // unkeyed once the last code had gone
  EXPECT_EQ(mc.back().at_us, sent[1].at_us + ct);

  machine.stop();
  program.join();
}

}  // namespace
}  // namespace zt
