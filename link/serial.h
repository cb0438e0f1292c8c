#pragma once
// The serial driver: programs the UART of the port in use for speed and
// character format, receives every byte through the receive interrupt into
// the 16,384-byte ring, hands received characters to the foreground, sends
// one code at a time (running the terminal loop while the UART is busy),
// keys the transmitter (RTS) and the Morse line (DTR), and reaches the
// printers. Also the keyboard, Ctrl-Break, Ctrl-C and critical-error hooks.
#include <cstdint>
#include <string>

namespace zt {

struct Program;

// Returns the divisor for a speed (115,200 / speed, rounded down).
uint16_t divisor_for(uint16_t speed);

// Programs the UART of the port in use from the divisor, code and ASCII
// line-control byte.
void uart_setup(Program& p);
// BIOS INT 0x14 function 0 for a port (1 COM1, 2 COM2).
void bios_serial_init(Program& p, int port, uint8_t params);
// Installs the receive handler for the port in use and unmasks its line
// (remembering whether it was masked); removes it again.
void install_receive_handler(Program& p);
void remove_receive_handler(Program& p);
// The receive handler's store: the byte at the ring's write index, the
// index advanced, and the oldest byte dropped when the ring is full.
void ring_store(Program& p, uint8_t byte);
// Returns the next received character (Baudot translated), or 0 when the
// ring is empty (or the code gave nothing).
uint8_t read_received(Program& p);
// Returns true when the ring holds a byte.
bool ring_has_data(const Program& p);
// Sends one code; returns when the UART has accepted it.
void transmit_code(Program& p, uint8_t code);
void transmitter_on(Program& p);
void transmitter_off(Program& p);
// Transmits the code 0 fifty times.
void send_blanks(Program& p);
// Flips DTR (the Morse key line).
void flip_dtr(Program& p);
// The speed key, the code key and the ASCII8/ASCII7 toggle.
void step_speed(Program& p);
void toggle_code(Program& p);
void toggle_ascii_bits(Program& p);
// Takes the working speed and code as the line to use: the divisor, the
// code and the shown mode name (ASCII as ASCII8). The UART is set up
// separately.
void take_working_line(Program& p);
// Moves the terminal unit to another port (1 or 2): opens the new port's
// far end, moves the receive handler there and lets the old port's far end
// go, its UART left as nobody had set it up. Returns an empty string, or
// the host's reason when the new port cannot be opened; the program then
// stays on the old port untouched.
std::string change_port(Program& p, int new_port);
// Exit: 2,400 baud 8N1 through the BIOS, then modem control 0.
void serial_shutdown(Program& p);
// Printer ready: returns true when the configured printer can take a byte
// (a busy one is given a second); that also takes a reason shown on row 17
// away. False also sounds the not-ready tone (once for a failure), ends
// echo and says once on row 17 why (printer_new_attempt() lets the next
// failure say it again).
bool printer_ready(Program& p);
// Prints one character, waiting while the printer is busy (running
// p.link.printer_wait meanwhile when it is set); a failed printer drops it
// and ends echo.
void print_char(Program& p, uint8_t ch);
// Returns true while the printer is there but takes nothing for now.
bool printer_busy(Program& p);
// Waits at most a tick for a busy printer.
void wait_for_printer(Program& p);
// Ends the print job: a printer command gets end of file (the spooler
// queues one job), a serial printer's port drops DTR and RTS and is let
// go.
void printer_job_end(Program& p);
// Ends the print job as printer_job_end() does and waits, about 3 s at
// most (running p.link.printer_wait between looks when it is set, which
// may end the wait), for a printer command to hand the job on. Returns
// false when the command failed: a lost print, said on row 17 with the
// command's own words; the printer is then not ready until a new attempt.
bool printer_job_finish(Program& p);
// Once a second: reaps the printer commands of ended jobs; one that failed
// (a print job lost after its end, an echo session's) is said on row 17
// with the error tone, unless a print that waits for it says it itself.
void printer_watch(Program& p);
// A new print or echo session: the printer's trouble is said again, and a
// printer command that failed is tried afresh.
void printer_new_attempt(Program& p);
// The operator pressed a key: the reason why the printer is not ready
// leaves row 17 (what the row held comes back, unless something else has
// written there), and the next failure sounds the tone and is said again.
void printer_key_pressed(Program& p);
// Sounds the printer's not-ready tone, unless it has sounded for this
// failure already (since the printer was last ready, the last key or the
// last new attempt).
void printer_failure_tone(Program& p);
// The keyboard, Ctrl-Break, Ctrl-C and critical-error vectors.
void take_vectors(Program& p);
void give_back_vectors(Program& p);

// Returns what the far end of the port in use reports wrong with the line
// (a device lost, and so on), or an empty string while it works.
std::string line_problem(Program& p);
// Shows a change of line_problem() on row 17 in the notice set, and
// blanks the row once the line works again. Cheap when nothing changed:
// meant to run from the clock update.
void show_line_problem(Program& p);
// Writes a host's words (a reason, a device path) on row 17 in the notice
// set, as they are, blank-padded to the whole row.
void show_host_words(Program& p, const std::string& words);

}  // namespace zt
