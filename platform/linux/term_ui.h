#pragma once
// The terminal front end: shows the active page of the VideoAdapter in a
// UTF-8, xterm-compatible terminal (xterm, tmux, the Linux console, the
// common desktop terminals) and presses the keys typed there into the
// BiosKeyboard.
//
// Why a layer of its own over raw termios rather than ncursesw: the keys
// the program lives on (Shift/Ctrl/Alt with F1-F10, Ctrl-Home and the
// like, Alt-letters, a bare Esc) reach ncurses as terminfo-dependent codes
// assigned at run time that differ between xterm-256color, tmux-256color
// and linux, and ncurses knows neither modifyOtherKeys nor the kitty
// keyboard protocol. The terminals all send the same few families of
// escape sequences, which KeyDecoder (term_keys.h) reads directly and
// which its tests pin down byte for byte. On output the layer keeps its
// own shadow of the screen, sends only changed cells and uses the
// terminal's scroll region for the receive window's scrolling; terminfo is
// only asked whether erasing fills with the background colour (bce) and
// how many colours it has (term_colour.h: the PC's own colours where the
// terminal can show them).
//
// Which keys work in which terminal: see the table in term_keys.h.
//
// Construction (from main), once unusable() has found nothing against it:
//   zt::TerminalUi ui;                 // fd 0 / fd 1, TERM from the environment
//   zt::TerminalUi ui(options);        // TerminalUi::Options, e.g. a pty pair
// The constructor takes the terminal at once: raw mode (no signals, no
// flow control, no echo), the alternate screen, autowrap off, and (not on
// the Linux console) modifyOtherKeys, Alt as Esc before the key (xterm's
// metaSendsEscape and altSendsEscape, asked whether it took them), a
// probe for the kitty keyboard protocol and, where terminfo gives only 16
// colours, a question for palette entry 255 (a terminal that has it is
// drawn in 256 colours).
// Every way out gives the terminal back as it was: the destructor, exit(),
// std::terminate, and SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT,
// SIGBUS and SIGFPE (restored, then raised again with the default action;
// a signal that already had a handler or was ignored when the Ui was built
// is left alone: such a handler should call TerminalUi::emergency_restore()).
// SIGTSTP hands the terminal back before the process stops and it is taken
// again on SIGCONT; SIGWINCH leads to a full repaint. Only one TerminalUi
// handles signals at a time (the first one alive).
//
// input_fd() is an epoll descriptor that becomes readable for typed input,
// for a window size change or continue signal, and when a lone Esc has
// waited out its time-out, so the machine needs no other timer for it.
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/term_caps.h"
#include "platform/linux/term_keys.h"
#include "platform/linux/term_motion.h"
#include "platform/linux/term_tuning.h"
#include "platform/ui.h"
#include "platform/video.h"

namespace zt {

class TerminalUi : public Ui {
 public:
  struct Options {
    int in_fd = 0;              // read keys from here
    int out_fd = 1;             // draw here
    const char* term = nullptr;  // terminal type; nullptr: the TERM variable
    const char* colorterm = nullptr;  // what COLORTERM says; nullptr: the variable
    bool handle_signals = true;  // restore the terminal on signals and exit()
    bool probe_kitty = true;     // ask for the kitty keyboard protocol
    // Alt comes as an 8-bit character (KeyDecoder::set_eight_bit_alt),
    // unless the terminal reports that it sends Esc before Alt.
    bool eight_bit_alt = false;
    // The sound-card terminal unit's tuning display, shown below row 25
    // while it has a source (term_tuning.h); mouse reports are asked for
    // only then. Null: none.
    tuning::TuningModel* tuning = nullptr;
  };

  TerminalUi();
  explicit TerminalUi(const Options& options);
  ~TerminalUi() override;
  TerminalUi(const TerminalUi&) = delete;
  TerminalUi& operator=(const TerminalUi&) = delete;

  void present(const VideoAdapter& video) override;
  int input_fd() const override { return m_epoll; }
  void pump(BiosKeyboard& kbd) override;
  void suspend() override;
  void resume() override;
  void bell() override;

  // Returns whether the terminal answered the kitty keyboard protocol
  // query (and the protocol is now in use).
  bool kitty_protocol() const { return m_kitty == Kitty::Active; }

  // Returns the colours the terminal can show (term_colour.h): what its
  // terminfo entry and COLORTERM say, or 256 once a terminal whose entry
  // says 16 has described palette entry 255.
  ColourDepth colour_depth() const { return m_caps.colours; }

  // Returns the terminal size last read.
  int rows() const { return m_rows; }
  int cols() const { return m_cols; }

  // Returns why the front end cannot run on these descriptors (one of them
  // is no terminal: a pipe, a file, /dev/null, a service without a tty),
  // as one line for the operator; empty when it can.
  static std::string unusable(int in_fd = 0, int out_fd = 1);

  // Gives the terminal back at once (async-signal-safe); for a program's
  // own signal handlers. The Ui takes it again only through resume().
  static void emergency_restore();

 private:
  enum class Kitty { Off, Waiting, Active, Absent };

  void take_terminal(bool first);
  void release_terminal();
  void update_leave_sequence();
  void read_size();
  void handle_event(const InputEvent& e, BiosKeyboard& kbd);
  void arm_timer(int64_t now_us);
  void flush();

  void full_clear();
  void show_too_small();
  bool try_scroll(const VideoAdapter::ScrollRecord& rec, uint64_t count, const uint8_t* page);
  void paint_border(uint8_t border);
  void draw_row(int row, const uint8_t* page);
  MotionOptions motion_options() const;
  void move_to(int row, int col);
  // Brings the cursor to (row, col), by restoring the saved cursor where
  // that is shorter with the colours it brings (attr < 0: any colours).
  void bring_cursor(int row, int col, int attr);
  // The cursor to the first cell of a run of changed cells, in its colours.
  void start_run(int row, int col, uint8_t attr);
  void forget_saved_cursor();
  // The SGR sequence from attribute `from` (-1: unknown) to attr.
  void append_attr(std::string& o, int from, uint8_t attr) const;
  int attr_bytes(int from, uint8_t attr);
  void set_attr(uint8_t attr);
  void invalidate();
  // Shows or hides the tuning display below row 25 and asks for mouse
  // reports while it is shown; draws it.
  void present_tuning();
  void set_mouse(bool on);

  Options m_opt;
  TermCaps m_caps;
  bool m_xterm_keys = false;  // modifyOtherKeys and Esc before Alt asked for
  termios m_saved{};
  termios m_raw{};
  bool m_have_termios = false;
  bool m_active = false;  // the terminal is ours (not suspended)
  bool m_signals = false;  // this instance owns the signal handlers
  Kitty m_kitty = Kitty::Off;

  int m_epoll = -1;
  int m_pipe[2] = {-1, -1};  // self-pipe: SIGWINCH and SIGCONT
  int m_timer = -1;          // timerfd: the Esc time-out
  bool m_in_watched = false;

  KeyDecoder m_decoder;
  std::vector<InputEvent> m_events;
  bool m_rang = false;  // the bell rang for a full key buffer in this pump()

  // What the terminal shows: character | attribute << 8 per cell, or
  // kUnknown where it is not known.
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  std::array<uint32_t, VideoAdapter::kRows * VideoAdapter::kCols> m_shadow{};
  int m_shadow_page = -1;
  uint64_t m_scroll_serial = 0;
  bool m_blink_mode = true;

  // Terminal state as far as it is known (-1 unknown).
  int m_row = -1, m_col = -1;
  int m_attr = -1;
  int m_cursor_visible = -1;
  int m_cursor_shape = -1;  // 0 block, 1 underline
  int m_border = -1;
  bool m_plain_controls = false;  // CR and BS reach the terminal as they are

  // The terminal's saved cursor (DECSC), once this Ui has saved it: a spot
  // of the screen and the attribute it was saved in (-1: none of ours).
  int m_saved_row = -1, m_saved_col = -1, m_saved_attr = -1;
  bool m_saved_now = false;  // saved in this present
  // Where runs of changed cells began: the number of the present (counting
  // those that drew anything) and the attribute, for each cell.
  std::array<uint32_t, VideoAdapter::kRows * VideoAdapter::kCols> m_run_present{};
  std::array<uint8_t, VideoAdapter::kRows * VideoAdapter::kCols> m_run_attr{};
  uint32_t m_drawn_presents = 1;
  bool m_runs_now = false;  // this present drew something

  int m_rows = VideoAdapter::kRows, m_cols = VideoAdapter::kCols;
  bool m_too_small = false;
  std::unique_ptr<TermTuning> m_tuning;
  bool m_tuning_shown = false;  // the rows below 25 are the display's
  bool m_mouse = false;         // mouse reports asked for
  bool m_need_full = true;

  std::string m_out;    // output gathered for one write
  std::string m_scratch;  // an SGR sequence being measured
  std::string m_leave;  // the bytes that give the terminal back
};

}  // namespace zt
