#include "frame/startup.h"

#include <cctype>
#include <cstring>

#include "config/settings.h"
#include "console/screen.h"
#include "files/autosave.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/cwid.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "transmit/msgport_file.h"

namespace zt {

namespace {

// Allocation failure messages, in allocation order: column and text.
struct AllocFailure {
  int column;
  const char* text;
};
constexpr AllocFailure kAllocFailures[] = {
    {9, "\aERROR IN BLOCK-BAK BUFFER ALLOCATE -- PRESS ANY KEY TO CONTINUE"},
    {24, "\aERROR IN MSG PORT BUFFER ALLOCATE"},
    {24, "\aERROR IN LWINDOW BUFFER ALLOCATE"},
    {24, "\aERROR IN SWINDOW BUFFER ALLOCATE"},
    {20, "\aERROR IN XMIT_SENT_PTR BUFFER ALLOCATE"},
    {26, "\aERROR IN RECV BUFFER ALLOCATE"},
    {26, "ERROR IN XMIT BUFFER ALLOCATE"},
};

bool is_option(const std::string& arg, const char* option) {
  if (arg.size() != std::strlen(option)) return false;
  for (size_t i = 0; i < arg.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(arg[i])) != option[i]) return false;
  return true;
}

// Writes a message through DOS character output at a screen position: the
// text cells take it, a BEL sounds the terminal bell.
void dos_message(Program& p, int row, int col, const char* text) {
  if (*text == '\a') {
    p.pf.ui.bell();
    ++text;
  }
  write_text(p, row, col, 7, 0, 0, 0, text);
}

void draw_banner(Program& p) {
  clear_screen(p);
  const AttrSet& a = p.disp.frame;
  std::string bar;
  for (int i = 0; i < 58; ++i) bar += "═";
  std::string top = "╔" + bar + "╗";
  std::string mid = "║" + std::string(58, ' ') + "║";
  std::string bottom = "╚" + bar + "╝";
  write_text(p, 9, 10, a, cp437(top).c_str());
  for (int r = 10; r <= 14; ++r) write_text(p, r, 10, a, cp437(mid).c_str());
  write_text(p, 15, 10, a, cp437(bottom).c_str());
  auto centred = [&](int row, const char* text) {
    int len = static_cast<int>(std::strlen(text));
    write_text(p, row, 10 + 1 + (58 - len) / 2, a, text);
  };
  centred(11, "ZEPHTRON  RADIO-TELETYPE TERMINAL FOR THE AMATEUR STATION");
  centred(12, "VERSION 1.2A");
  centred(13, "WRITTEN FOR THE STATION BY QXQX");
}

// Resets the working state of the other subsystems.
void reset_working_state(Program& p) {
  init_type_texts(p.buf);
  clear_recv_buffer(p.buf);
  p.rx = RecvState{};
  p.term.tx_state = kTxReceive;
  p.term.kbd_state = kKbdReceive;
  p.term.printer_echo = false;
  p.term.server_on = false;
  p.files = FilesState{};
}

}  // namespace

void prepare_station(Program& p) {
  std::string call;
  for (char c : p.start.call_sign) {
    if (call.size() == 12) break;
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/') call += c;
  }
  p.call_sign = call;
  build_cw_table(p);
  std::strcpy(p.link.mode_name, "ASCII8");
  p.link.ascii_lcr = 0x07;
  p.codes.rx_figures = false;
}

[[noreturn]] void program_run(Program& p) {
  // Caps Lock on, so that typed letters come out in capitals.
  BiosKeyboard& kbd = p.pf.keyboard;
  kbd.set_shift_flags(kbd.shift_flags() | kShiftCaps);

  // Display kind.
  VideoAdapter& v = p.pf.video;
  v.set_mode(3);
  uint8_t mode = v.mode();
  v.set_mode(3);
  uint16_t equipment = v.equipment_word();
  bool colour = mode == 3 || ((equipment >> 4) & 3) != 3;
  p.disp.video_segment = colour ? 0xB800 : 0xB000;

  // Command line: only one or two arguments are looked at.
  const auto& args = p.start.args;
  if (args.size() == 1 || args.size() == 2) {
    for (const auto& a : args) {
      if (is_option(a, "/snow")) p.disp.snow = 1;
      if (is_option(a, "/comp")) p.disp.comp = true;
    }
  }
  p.disp.colour = colour && !p.disp.comp;
  choose_attribute_sets(p.disp);

  // A Linux start directory may be longer than the 66 characters a DOS
  // path had; it is kept whole so that the files are found.
  p.start_dir = p.start.start_dir;
  prepare_station(p);

  if (int failed = allocate_buffers(p)) {
    clear_screen(p);
    const AllocFailure& f = kAllocFailures[failed - 1];
    dos_message(p, 12, f.column, f.text);
    throw ProgramExit{0};
  }
  init_speaker_values(p);

  load_settings(p);
  // The host side reads the file the same way to open the right device.
  p.link.port = com_port_for(p.cfg.working.serial_port);
  take_working_line(p);

  load_message_ports(p);

  draw_banner(p);
  set_cursor(p, 26, 82);
  p.pf.ui.present(p.pf.video);
  one_second_wait(p);
  flush_keys(p);

  reset_working_state(p);

  take_vectors(p);

  // The two settle waits below (14 ticks each) stay, so start-up takes the
  // banner's 18 ticks and these 28 more before the terminal screen shows.
  bios_serial_init(p, p.link.port, 0x03);
  settle_wait(p);
  wait_dos_idle(p);
  uart_setup(p);

  // The port's interrupt line is unmasked together with its vector, before
  // the settle wait rather than after it: characters that arrive during the
  // wait then reach the receive ring instead of overrunning the UART.
  install_receive_handler(p);
  settle_wait(p);

  draw_terminal_screen(p);
  if (p.call_sign.empty()) p.term.callsign_notice_pending = true;
  put_entry_cursor(p);
  wait_dos_idle(p);
  flush_keys(p);

  if (p.term.callsign_notice_pending) {
    p.term.callsign_notice_pending = false;
    std::string hint = p.start.call_hint.empty() ? " NO STATION CALL SIGN SET" : p.start.call_hint;
    hint.resize(80, ' ');
    write_text(p, 17, 1, p.disp.notice, hint.c_str());
  }

  // A terminating signal (the terminal window closed, a kill) ends the
  // program through the exit procedure at the next wait of whatever loop
  // runs, as Ctrl-O Y does: the auto-save file gets its pending characters
  // and every file, line and printer job is closed as at a normal exit.
  p.pf.machine.set_quit_handler([&p](int sig) { exit_procedure(p, 128 + sig); });

  for (;;) {
    clock_update(p);
    terminal_receive_step(p);
    terminal_pass(p);
  }
}

int program_main(Platform& pf, const ProgramArgs& args) {
  Program p(pf);
  p.start = args;
  try {
    program_run(p);
  } catch (const ProgramExit& e) {
    pf.machine.set_quit_handler(nullptr);
    return e.code;
  }
}

[[noreturn]] void exit_procedure(Program& p, int code) {
  p.pf.machine.set_quit_handler(nullptr);  // on the way out already
  if (p.files.autosave_open) close_autosave(p);
  remove_receive_handler(p);
  serial_shutdown(p);
  clear_screen(p);
  set_border(p, 0);
  if (p.term.printer_echo && printer_ready(p)) print_char(p, '\r');
  write_text(p, 2, 5, 7, 0, 0, 0, "VY 73,");
  write_text(p, 3, 12, 7, 0, 0, 0, "DE ZEPHTRON -- THE STATION IS OFF THE AIR");
  p.pf.ui.present(p.pf.video);
  p.buf.pix.reset();
  p.buf.recv.data.reset();
  p.buf.sent.data.reset();
  p.buf.swindow.reset();
  p.buf.lwindow.reset();
  p.buf.ports.reset();
  give_back_vectors(p);
  line_wrap(p, true);
  p.pf.printers.close_all();
  throw ProgramExit{code};
}

}  // namespace zt
