// The serial driver on the simulated line: the receive ring and its
// overflow, the pacing of transmitted codes, the transmitter and Morse key
// lines, the speed and code keys, the change of port, the line at exit,
// the keyboard filter, the printers and the lost-line notice.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/screen_rows.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

// Lays an RTYCONFG.DAT with the code (1 Baudot, 2 ASCII) and speed given.
HarnessOptions station(int code, int speed = 75) {
  HarnessOptions o;
  o.prepare = [code, speed](const std::string& dir) {
    Settings s;
    s.stored.code = static_cast<uint16_t>(code);
    s.stored.speed = static_cast<uint16_t>(speed);
    auto image = settings_image(s);
    std::ofstream(dir + "/RTYCONFG.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  };
  return o;
}

// Runs a routine on the program thread in place of the whole program.
std::unique_ptr<Harness> run_routine(std::function<void(Program&)> routine) {
  HarnessOptions o;
  o.entry = std::move(routine);
  return std::make_unique<Harness>(std::move(o));
}

// Sets the port in use up as start-up does, for a code and speed.
void set_up_line(Program& p, LineCode code, uint16_t speed, int port = 2) {
  p.link.port = port;
  p.link.code = code;
  p.link.divisor = divisor_for(speed);
  uart_setup(p);
  install_receive_handler(p);
}

// Returns what the ring holds, read as the foreground does.
std::string drain_ring(Program& p) {
  std::string out;
  while (ring_has_data(p)) out.push_back(static_cast<char>(read_received(p)));
  return out;
}

int tones_of(Harness& h, int hz) {
  int n = 0;
  for (const ToneRecord& t : h.tones()) n += t.hz == hz;
  return n;
}

// ---------------------------------------------------------------------------
// Receiving.

TEST(SerialReceive, FullRingDropsTheOldestByte) {
  auto h = run_routine([](Program& p) {
    set_up_line(p, LineCode::Ascii, 300);
    wait_ticks(p, 18 * 60);
  });
  std::string bytes;
  for (int i = 0; i < kRingSize; ++i) bytes.push_back(static_cast<char>(1 + i % 250));
  h->receive_line(bytes, 100);
  Program& p = h->program();
  std::string got = drain_ring(p);
  ASSERT_EQ(got.size(), static_cast<size_t>(kRingSize - 1));
  EXPECT_EQ(got, bytes.substr(1));  // the first read gives the second byte
  EXPECT_EQ(p.link.current_code, static_cast<uint8_t>(bytes.back()));
  EXPECT_EQ(read_received(p), 0);
}

TEST(SerialReceive, BaudotCodesAreTranslatedAsTheyAreRead) {
  auto h = run_routine([](Program& p) {
    set_up_line(p, LineCode::Baudot, 45);
    wait_ticks(p, 18 * 60);
  });
  // H E FIGS 1 LTRS L, and 0x43 of which a 5-bit line keeps 0x03 (A).
  h->receive_line("\x14\x01\x1b\x17\x1f\x12\x43");
  Program& p = h->program();
  std::string got;
  while (ring_has_data(p)) {
    uint8_t c = read_received(p);
    if (c) got.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(got, "HE1LA");
  EXPECT_EQ(p.link.current_code, 0x03);
}

TEST(SerialReceive, WholeProgramShowsWhatArrivesOnTheLine) {
  Harness h(station(1, 45));
  h.receive_line("\x14\x01\x12\x12\x18");  // HELLO at 45 baud
  EXPECT_EQ(h.row_bytes(15).substr(0, 5), "HELLO");
  EXPECT_EQ(h.program().buf.recv.write_pos, 5u);
}

// ---------------------------------------------------------------------------
// Transmitting.

TEST(SerialTransmit, CodesLeaveOneAtATimeWhileThePassRuns) {
  int passes = 0;
  std::vector<uint16_t> keys_seen;
  const std::vector<uint8_t> codes = {0x1F, 0x03, 0x19, 0x0E, 0x04, 0x09};
  auto h = run_routine([&](Program& p) {
    set_up_line(p, LineCode::Baudot, 75);
    // The server's pass stands in for the terminal pass: it polls the
    // keyboard as the terminal pass does.
    p.term.server_on = true;
    p.link.server_pass = [&](Program& q) {
      ++passes;
      if (key_waiting(q)) keys_seen.push_back(read_key_word(q));
    };
    for (uint8_t c : codes) transmit_code(p, c);
    wait_ticks(p, 18 * 60);
  });
  h->run_us(250000);
  h->press(0x1E61);  // a key during the transmission is served between codes
  h->run_seconds(2);
  ASSERT_EQ(h->serial().sent_codes(), codes);
  std::vector<SimSerial::Sent> sent = h->serial().sent();
  int64_t char_us = sent[0].line.char_time_us();
  EXPECT_EQ(char_us, 100000);  // 7.5 bits at 75 baud
  for (size_t i = 1; i < sent.size(); ++i) {
    // The next code goes out when the one before has left, not before.
    EXPECT_GE(sent[i].at_us - sent[i - 1].at_us, char_us) << i;
    EXPECT_LT(sent[i].at_us - sent[i - 1].at_us, char_us + 60000) << i;
  }
  EXPECT_EQ(keys_seen, std::vector<uint16_t>{0x1E61});
  // Waiting blocks in the keyboard poll: a few passes per code, no spinning.
  EXPECT_GT(passes, 0);
  EXPECT_LT(passes, 6 * static_cast<int>(codes.size()));
}

TEST(SerialTransmit, FiftyBlanks) {
  auto h = run_routine([](Program& p) {
    set_up_line(p, LineCode::Baudot, 75);
    p.term.server_on = true;
    p.link.server_pass = [](Program& q) { key_waiting(q); };
    send_blanks(p);
  });
  h->run_seconds(10);
  EXPECT_TRUE(h->finished());
  EXPECT_EQ(h->serial().sent_codes(), std::vector<uint8_t>(50, 0));
}

TEST(SerialTransmit, TypeModeKeysTheLineAndPacesTheCodes) {
  Harness h(station(1, 45));
  h.ctrl('t');
  h.type("RY RY");
  h.run_seconds(20);
  std::vector<SimSerial::Sent> sent = h.serial().sent();
  ASSERT_FALSE(sent.empty());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_TRUE(sent[i].mcr & kMcrRts) << i;  // keyed for every code
    EXPECT_EQ(sent[i].line.data_bits, 5);
    if (i) {
      EXPECT_GE(sent[i].at_us - sent[i - 1].at_us, sent[i].line.char_time_us()) << i;
    }
  }
  EXPECT_EQ(sent[0].line.divisor, 2560u);
}

// ---------------------------------------------------------------------------
// Transmitter, Morse key line.

TEST(SerialLines, TransmitterOnAndOffFlipRtsAndEmptyTheRing) {
  Harness h(station(1));
  Program& p = h.program();
  h.serial().clear_records();
  h.receive("\x01\x02\x03");
  // The terminal loop takes what arrives; hold some back in the ring.
  ring_store(p, 0x03);
  ring_store(p, 0x19);
  ASSERT_TRUE(ring_has_data(p));
  int64_t at = h.now();
  p.tim.id_timer.limit = 0;
  transmitter_on(p);
  EXPECT_EQ(p.pf.com[1]->modem_control(), kMcrOut2 | kMcrRts);
  EXPECT_FALSE(ring_has_data(p));
  EXPECT_EQ(p.link.ring.write_index.load(), 0);
  EXPECT_EQ(p.tim.id_timer.limit, 9);  // identification clock restarted
  ring_store(p, 0x03);
  transmitter_off(p);
  EXPECT_EQ(p.pf.com[1]->modem_control(), kMcrOut2);
  EXPECT_FALSE(ring_has_data(p));
  std::vector<SimSerial::ModemChange> changes = h.serial().modem_changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].mcr, kMcrOut2 | kMcrRts);
  EXPECT_EQ(changes[1].mcr, kMcrOut2);
  EXPECT_EQ(changes[0].at_us, at);
}

TEST(SerialLines, TransmitterGoesOffOnlyAfterTheLastCodeHasLeft) {
  auto h = run_routine([](Program& p) {
    set_up_line(p, LineCode::Baudot, 45);
    p.term.server_on = true;
    p.link.server_pass = [](Program& q) { key_waiting(q); };
    transmitter_on(p);
    transmit_code(p, 0x1F);
    transmit_code(p, 0x03);
    transmitter_off(p);
  });
  h->run_seconds(2);
  ASSERT_TRUE(h->finished());
  std::vector<SimSerial::Sent> sent = h->serial().sent();
  ASSERT_EQ(sent.size(), 2u);
  std::vector<SimSerial::ModemChange> changes = h->serial().modem_changes();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().mcr, kMcrOut2);
  EXPECT_GE(changes.back().at_us, sent[1].at_us + sent[1].line.char_time_us());
  EXPECT_LT(changes.back().at_us, sent[1].at_us + sent[1].line.char_time_us() + 60000);
}

TEST(SerialLines, DtrFlipsAloneAndKeepsRts) {
  Harness h(station(1));
  Program& p = h.program();
  transmitter_on(p);
  flip_dtr(p);
  EXPECT_EQ(p.pf.com[1]->modem_control(), kMcrOut2 | kMcrRts | kMcrDtr);
  flip_dtr(p);
  EXPECT_EQ(p.pf.com[1]->modem_control(), kMcrOut2 | kMcrRts);
  transmitter_off(p);
}

// ---------------------------------------------------------------------------
// Speed and code keys.

TEST(SerialKeys, SpeedKeyStepsThroughTheTable) {
  struct Case {
    uint16_t from, to, divisor;
  } cases[] = {{300, 45, 2560}, {45, 75, 1536}, {75, 110, 1047}, {110, 135, 853}, {135, 300, 384}, {50, 45, 2560}};
  for (const Case& c : cases) {
    Harness h(station(1, c.from));
    h.ctrl('b');
    Program& p = h.program();
    EXPECT_EQ(p.cfg.working.speed, c.to) << c.from;
    EXPECT_EQ(p.link.divisor, c.divisor) << c.from;
    LineParams line = h.serial().line_changes().back().line;
    EXPECT_EQ(line.divisor, c.divisor) << c.from;
    EXPECT_EQ(line.data_bits, 5);
    EXPECT_EQ(line.stop_bits, 1.5);
    EXPECT_EQ(p.pf.com[1]->modem_control(), kMcrOut2);
    EXPECT_EQ(p.cfg.stored.speed, c.from);  // the working copy only
  }
}

TEST(SerialKeys, CodeToggledTwiceKeepsAscii7) {
  Harness h(station(2));
  Program& p = h.program();
  ASSERT_EQ(std::string(p.link.mode_name), "ASCII8");
  EXPECT_EQ(p.pf.com[1]->line().data_bits, 8);

  h.serial().clear_records();
  int64_t at = h.now();
  h.ctrl('a');
  h.run_ticks(16);
  EXPECT_EQ(std::string(p.link.mode_name), "ASCII7");
  EXPECT_EQ(p.link.ascii_lcr, 0x06);
  EXPECT_EQ(h.row_bytes(16).substr(71, 6), "ASCII7");
  EXPECT_EQ(h.attr(16, 72), 0x70);  // black on light grey
  // Through Baudot for 14 ticks, then 7 data bits with 2 stop bits.
  std::vector<SimSerial::LineChange> lines = h.serial().line_changes();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line.data_bits, 5);
  EXPECT_EQ(lines[1].line.data_bits, 7);
  EXPECT_EQ(lines[1].line.stop_bits, 2.0);
  EXPECT_NEAR(static_cast<double>(lines[1].at_us - lines[0].at_us), 14 * 1e6 / 18.2065, 60000);
  EXPECT_LT(lines[0].at_us - at, 60000);

  h.ctrl('v');
  EXPECT_EQ(std::string(p.link.mode_name), "BAUDOT");
  EXPECT_EQ(p.link.code, LineCode::Baudot);
  EXPECT_EQ(p.pf.com[1]->line().data_bits, 5);
  h.ctrl('v');
  EXPECT_EQ(std::string(p.link.mode_name), "ASCII7");
  EXPECT_EQ(p.link.code, LineCode::Ascii);
  LineParams line = p.pf.com[1]->line();
  EXPECT_EQ(line.data_bits, 7);
  EXPECT_EQ(line.stop_bits, 2.0);
  EXPECT_EQ(p.cfg.working.code, 2);
}

TEST(SerialKeys, AsciiBitsToggleInBaudotOnlySoundsTheTone) {
  Harness h(station(1));
  Program& p = h.program();
  h.serial().clear_records();
  h.ctrl('a');
  h.run_ticks(16);
  EXPECT_EQ(tones_of(h, 802), 1);
  EXPECT_EQ(std::string(p.link.mode_name), "BAUDOT");
  EXPECT_EQ(p.link.ascii_lcr, 0x07);
  EXPECT_TRUE(h.serial().line_changes().empty());
}

TEST(SerialKeys, AsciiBitsToggleOutsideThePlainReceiveStateSoundsTheTone) {
  std::string name;
  auto h = run_routine([&](Program& p) {
    set_up_line(p, LineCode::Ascii, 75);
    p.term.kbd_state = kKbdType;
    p.term.tx_state = kTxType;
    toggle_ascii_bits(p);
    name = p.link.mode_name;
  });
  h->run_seconds(1);
  ASSERT_TRUE(h->finished());
  EXPECT_EQ(tones_of(*h, 802), 1);
  EXPECT_EQ(h->program().link.ascii_lcr, 0x07);
  EXPECT_EQ(h->program().pf.com[1]->line().data_bits, 8);
}

// ---------------------------------------------------------------------------
// Port change and exit.

TEST(SerialPorts, ChangeOfPortMovesTheHandler) {
  std::string error = "not run";
  auto h = run_routine([&error](Program& p) {
    set_up_line(p, LineCode::Ascii, 110, 2);
    error = change_port(p, 1);
    wait_ticks(p, 18 * 60);
  });
  h->run_ticks(16);
  Program& p = h->program();
  EXPECT_EQ(error, "");
  EXPECT_EQ(p.link.port, 1);
  // The old port's far end was let go with its modem lines down; the new
  // one is open.
  EXPECT_FALSE(h->wiring().is_open(2));
  EXPECT_EQ(h->wiring().releases(2), 1);
  EXPECT_EQ(h->serial(2).modem_changes().back().mcr, 0);
  EXPECT_EQ(p.pf.com[1]->host(), nullptr);
  EXPECT_TRUE(h->wiring().is_open(1));
  Uart8250& com1 = *p.pf.com[0];
  Uart8250& com2 = *p.pf.com[1];
  EXPECT_TRUE(com2.irq_masked());
  EXPECT_FALSE(com1.irq_masked());
  EXPECT_EQ(com1.modem_control(), kMcrOut2);
  EXPECT_EQ(com1.in(kUartIer), kIerRxData);
  // The BIOS set COM1 to 110 baud 8N1 first, then the set-up.
  std::vector<SimSerial::LineChange> lines = h->serial(1).line_changes();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].line, line_params(1047, 0x03));
  EXPECT_EQ(lines.back().line, line_params(1047, 0x07));
  // Bytes on COM2 no longer reach the ring; bytes on COM1 do.
  int64_t t = h->now();
  h->serial(2).inject(t, 'X');
  h->serial(1).inject(t + 1000, 'Y');
  h->run_us(2000);
  EXPECT_EQ(drain_ring(p), "Y");
}

TEST(SerialPorts, APortThatCannotBeOpenedLeavesTheOldOneAsItWas) {
  std::string error;
  HarnessOptions o;
  o.entry = [&error](Program& p) {
    set_up_line(p, LineCode::Baudot, 45, 2);
    error = change_port(p, 1);
    wait_ticks(p, 18 * 60);
  };
  o.start = false;
  Harness h(std::move(o));
  h.wiring().refuse(1, "/dev/ttyS0: permission denied");
  h.start();
  h.run_ticks(16);
  Program& p = h.program();
  EXPECT_EQ(error, "COM1: /dev/ttyS0: permission denied");
  EXPECT_EQ(p.link.port, 2);
  EXPECT_EQ(h.wiring().releases(2), 0);
  Uart8250& com2 = *p.pf.com[1];
  EXPECT_FALSE(com2.irq_masked());
  EXPECT_EQ(com2.line(), line_params(2560, 0x04));
  EXPECT_TRUE(p.pf.com[0]->irq_masked());
  h.serial(2).inject(h.now(), 0x03);  // Baudot A
  h.run_us(1000);
  EXPECT_EQ(drain_ring(p), "A");
}

TEST(SerialPorts, ExitLeaves2400Baud8N1WithModemControlZero) {
  Harness h(station(1));
  Program& p = h.program();
  transmitter_on(p);  // even a keyed transmitter is let go
  h.ctrl('o');
  h.run_ticks(12);
  h.ctrl('u');
  ASSERT_TRUE(h.exited());
  Uart8250& com2 = *p.pf.com[1];
  EXPECT_EQ(com2.line(), line_params(48, 0x03));
  EXPECT_EQ(com2.modem_control(), 0);
  EXPECT_EQ(h.serial(2).modem_changes().back().mcr, 0);
  EXPECT_EQ(com2.in(kUartIer), 0);
  EXPECT_TRUE(com2.irq_masked());  // masked again: this program unmasked it
  EXPECT_FALSE(p.link.vectors_taken);
}

// ---------------------------------------------------------------------------
// Keyboard filter and critical errors.

TEST(SerialVectors, KeyboardFilterSwallowsCtrlCAndTurnsCtrlPInto1C) {
  std::vector<uint16_t> with, without;
  auto h = run_routine([&](Program& p) {
    take_vectors(p);
    for (;;) {
      uint16_t w = read_key_word(p);
      with.push_back(w);
      if (w == 0x1071) break;  // q
    }
    give_back_vectors(p);
    without.push_back(read_key_word(p));
  });
  for (uint16_t w : {0x2E03, 0x0003, 0x0300, 0x1F13, 0x1910, 0x1E61, 0x1071}) h->press(w);
  h->run_ticks(2);
  EXPECT_EQ(with, (std::vector<uint16_t>{0x001C, 0x1E61, 0x1071}));
  // Given back, DOS sees the keys again.
  EXPECT_FALSE(h->finished());
  h->press(0x2E03);
  h->run_ticks(2);
  EXPECT_TRUE(h->finished());
  EXPECT_EQ(without, std::vector<uint16_t>{0x2E03});
}

TEST(SerialVectors, CtrlCNeverReachesTheRunningProgram) {
  Harness h(station(1));
  const std::string before = h.row(16);
  h.press(0x2E03);
  h.press(0x1F13);
  h.run_ticks(12);
  EXPECT_FALSE(h.exited());
  EXPECT_TRUE(h.tones().empty());  // not even a refusal
  EXPECT_EQ(h.row(16), before);
  EXPECT_EQ(h.program().pf.keyboard.pending(), 0);
}

TEST(SerialVectors, CriticalErrorOnlySetsTheFlagWhileTheVectorIsTaken) {
  int taken = -1, given_back = -1;
  bool failed_taken = false, failed_given_back = false;
  auto h = run_routine([&](Program& p) {
    take_vectors(p);
    wait_ticks(p, 2);
    p.link.critical_error = 0;
    failed_taken = p.pf.dos.open("C:\\PORT", kOpenRead) == -1;
    taken = p.link.critical_error.load();
    give_back_vectors(p);
    p.link.critical_error = 0;
    failed_given_back = p.pf.dos.open("C:\\PORT", kOpenRead) == -1;
    given_back = p.link.critical_error.load();
  });
  // Opening a socket fails with ENXIO, as a missing device would: DOS
  // calls it a critical error.
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string path = h->dir() + "/PORT";
  ASSERT_LT(path.size(), sizeof(addr.sun_path));
  std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  h->run_ticks(4);
  ::close(sock);
  ASSERT_TRUE(h->finished());
  EXPECT_TRUE(failed_taken);
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(failed_given_back);
  EXPECT_EQ(given_back, 0);
}

// ---------------------------------------------------------------------------
// Printers.

TEST(SerialPrinters, ParallelPrintersBySetting) {
  // Settings 1-3 are LPT1-LPT3.
  for (int setting : {1, 3}) {
    bool ready = false;
    HarnessOptions o;
    o.entry = [&](Program& p) {
      p.pf.printers.set_parallel(setting - 1, p.pf.dos.host_path("C:\\") + "/printer.out");
      p.cfg.working.printer_port = static_cast<uint16_t>(setting);
      p.term.printer_echo = true;
      ready = printer_ready(p);
      print_char(p, 'O');
      print_char(p, 'K');
      p.pf.printers.close_all();
    };
    Harness h(o);
    h.run_seconds(1);
    ASSERT_TRUE(h.finished()) << setting;
    EXPECT_TRUE(ready) << setting;
    EXPECT_TRUE(h.program().term.printer_echo) << setting;
    EXPECT_EQ(h.file("printer.out"), "OK") << setting;
    EXPECT_TRUE(h.tones().empty()) << setting;
  }
}

// Settings 4 to 6 print through the UART of COM1 to COM3, whatever is on
// that line: the BIOS send raises DTR and RTS and waits for clear to send
// and the holding register; a port nobody set up runs at 9,600 8N1.
TEST(SerialPrinters, SerialPrintersGoOutThroughTheirUart) {
  for (int setting : {4, 6}) {
    bool ready = false;
    HarnessOptions o;
    o.entry = [&](Program& p) {
      p.link.port = 2;  // the terminal unit
      p.cfg.working.printer_port = static_cast<uint16_t>(setting);
      p.term.printer_echo = true;
      ready = printer_ready(p);
      for (char c : std::string("OK\r\n")) print_char(p, static_cast<uint8_t>(c));
      printer_job_end(p);
    };
    Harness h(o);
    h.run_seconds(1);
    ASSERT_TRUE(h.finished()) << setting;
    EXPECT_TRUE(ready) << setting;
    EXPECT_TRUE(h.program().term.printer_echo) << setting;
    SimSerial& line = h.serial(setting - 3);
    EXPECT_EQ(line.sent_codes(), (std::vector<uint8_t>{'O', 'K', '\r', '\n'})) << setting;
    for (const SimSerial::Sent& s : line.sent()) {
      EXPECT_EQ(s.mcr & (kMcrDtr | kMcrRts), kMcrDtr | kMcrRts);
      EXPECT_EQ(s.line, line_params(12, 0x03));  // 9,600 baud, 8N1
    }
    EXPECT_EQ(line.modem_changes().back().mcr & (kMcrDtr | kMcrRts), 0);  // dropped at the job's end
    EXPECT_TRUE(h.serial(2).sent_codes().empty());
  }
}

// Not ready: the tone, echo off, and once on row 17 the host's reason.
TEST(SerialPrinters, NotReadySoundsTheToneEndsEchoAndSaysWhyOnce) {
  struct Case {
    int setting;
    std::string why;
  } cases[] = {
      {2, " LPT2 NOT READY: no printer set (--lpt2 or lpt2 = in zephtron.conf)"},
      {5, " COM2 NOT READY: COM2 is the terminal unit's port"},
      {4, " COM1 NOT READY: the printer is not clear to send"},
      {6, " COM3 NOT READY: /dev/ttyS2: no such device"},
  };
  for (const Case& c : cases) {
    bool ready = true, echo_after_print = true, again = true;
    std::string said;
    HarnessOptions o;
    o.entry = [&](Program& p) {
      p.link.port = 2;
      p.cfg.working.printer_port = static_cast<uint16_t>(c.setting);
      p.term.printer_echo = true;
      ready = printer_ready(p);
      for (int col = 1; col <= 80; ++col) said.push_back(static_cast<char>(cell_char(p, 17, col)));
      p.term.printer_echo = true;
      print_char(p, 'X');
      echo_after_print = p.term.printer_echo;
      fill_cells(p, 17, 1, 80, 7, 0, 0, 0, ' ');
      again = printer_ready(p);  // said already: the row stays blank
    };
    o.start = false;
    Harness h(o);
    h.serial(1).set_modem_status(0);  // COM1's printer holds CTS low
    h.wiring().release(3);
    h.wiring().refuse(3, "/dev/ttyS2: no such device");
    h.start();
    h.run_seconds(3);
    ASSERT_TRUE(h.finished()) << c.setting;
    EXPECT_FALSE(ready) << c.setting;
    EXPECT_FALSE(again) << c.setting;
    EXPECT_FALSE(echo_after_print) << c.setting;
    EXPECT_EQ(said, c.why + std::string(80 - c.why.size(), ' '));
    EXPECT_EQ(h.row(17), std::string(80, ' ')) << c.setting;
    // One tone for the failure: the second ready test and the byte that
    // ended echo sound none of their own.
    ASSERT_EQ(h.tones().size(), 1u) << c.setting;
    EXPECT_NEAR(h.tones()[0].hz, 704, 1);
    EXPECT_EQ(h.tones()[0].ticks(), 5);
    EXPECT_TRUE(h.serial(1).sent_codes().empty());
    EXPECT_TRUE(h.serial(2).sent_codes().empty());
  }
}

// The reason on row 17 goes when a ready test passes, and what the row
// held comes back (the sent-text ticker in its colours); a key pressed
// takes it away too, and the next failure sounds the tone and says it
// again. A row written over meanwhile is left as it is.
TEST(SerialPrinters, TheReasonGoesWhenThePrinterIsReadyOrAKeyIsPressed) {
  TempDir dir;
  const std::string folder = dir.path + "/spool";
  struct Row17 {
    std::string text;
    uint8_t attr;
  };
  std::vector<Row17> seen;
  HarnessOptions o;
  o.entry = [&](Program& p) {
    auto look = [&] {
      std::string r;
      for (int col = 1; col <= 80; ++col) r.push_back(static_cast<char>(cell_char(p, 17, col)));
      seen.push_back({r, cell_attr(p, 17, 40)});
    };
    p.pf.printers.set_parallel(0, folder + "/lpt1.out");
    p.cfg.working.printer_port = 1;
    fill_cells(p, 17, 1, 80, 7, 1, 0, 0, ' ');
    write_text(p, 17, 1, 7, 1, 0, 0, "SENT TEXT");
    look();                    // 0: the ticker
    printer_ready(p);
    look();                    // 1: the reason
    std::filesystem::create_directory(folder);
    printer_job_end(p);        // a failure sticks until the job ends
    printer_ready(p);
    look();                    // 2: ready: the ticker back
    printer_job_end(p);
    std::filesystem::remove_all(folder);
    printer_new_attempt(p);
    printer_ready(p);
    printer_key_pressed(p);
    look();                    // 3: a key: the ticker back
    printer_ready(p);
    look();                    // 4: the reason again
    write_text(p, 17, 1, 7, 0, 0, 0, " OTHER WORDS");
    look();                    // 5: written over
    printer_key_pressed(p);
    look();                    // 6: left as it was written
  };
  o.start = false;
  Harness h(o);
  h.start();
  h.run_seconds(3);
  ASSERT_TRUE(h.finished());
  ASSERT_EQ(seen.size(), 7u);
  const std::string ticker = padded("SENT TEXT");
  const std::string why = padded(" LPT1 NOT READY: " + folder + "/lpt1.out: no such folder").substr(0, 80);
  const uint8_t notice = seen[1].attr;  // the notice set's
  const Row17 want[] = {{ticker, 0x17}, {why, notice}, {ticker, 0x17}, {ticker, 0x17},
                        {why, notice},  {seen[5].text, seen[5].attr}, {seen[5].text, seen[5].attr}};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].text, want[i].text) << i;
    EXPECT_EQ(seen[i].attr, want[i].attr) << i;
  }
  EXPECT_EQ(seen[5].text.substr(0, 12), " OTHER WORDS");
  // The first failure, the one after the new attempt, the one after the key.
  EXPECT_EQ(h.tones_at(704), 3);
}

// ---------------------------------------------------------------------------
// A lost line on row 17.

TEST(SerialProblem, LostLineIsShownAndClearedOnRow17) {
  Harness h(station(1));
  Program& p = h.program();
  show_line_problem(p);
  const std::string blank(80, ' ');
  EXPECT_EQ(h.row(17), blank);
  h.serial().set_problem("/dev/ttyUSB0: device lost, retrying");
  EXPECT_EQ(line_problem(p), "/dev/ttyUSB0: device lost, retrying");
  show_line_problem(p);
  std::string shown = " /dev/ttyUSB0: device lost, retrying";
  EXPECT_EQ(h.row(17), shown + std::string(80 - shown.size(), ' '));
  EXPECT_EQ(h.attr(17, 2), p.disp.notice.byte());
  h.serial().set_problem("");
  show_line_problem(p);
  EXPECT_EQ(h.row(17), blank);
  EXPECT_EQ(h.attr(17, 2), 0x07);
}

}  // namespace
}  // namespace zt
