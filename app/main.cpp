// The zephtron program on Linux: reads the host configuration, opens the
// terminal unit's serial line before the screen is taken, builds the
// platform from the Linux backends and runs the program on it.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "config/host_options.h"
#include "config/settings.h"
#include "frame/startup.h"
#include "platform/cp437.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/host_wiring.h"
#include "platform/linux/psf_font.h"
#include "platform/linux/shell_linux.h"
#include "platform/linux/signal_default.h"
#include "platform/linux/speaker_out.h"
#include "platform/linux/term_ui.h"
#include "platform/linux/window_module.h"

extern char** environ;

namespace {

std::map<std::string, std::string> environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  return env;
}

// Returns the serial port (1 or 2) that RTYCONFG.DAT in the start directory
// chooses, or 2 (the default) when the file is missing or says otherwise.
int configured_port(const std::string& start_dir) {
  for (const char* name : {"RTYCONFG.DAT", "rtyconfg.dat"}) {
    std::ifstream in(start_dir + "/" + name, std::ios::binary);
    if (!in) continue;
    // Read as the program reads it, so that both choose the same port.
    uint8_t image[zt::kSettingsFileSize] = {};
    in.read(reinterpret_cast<char*>(image), sizeof image);
    zt::Settings settings;
    zt::settings_from_image(settings, image, static_cast<int>(in.gcount()));
    return zt::com_port_for(settings.stored.serial_port);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zt::ParseResult r = zt::parse_host_options(argc, argv, environment());
  if (r.help) {
    std::cout << zt::host_help_text();
    return 0;
  }
  if (r.version) {
    std::cout << zt::host_version_text();  // one line, newline included
    return 0;
  }
  if (!r.error.empty()) {
    std::cerr << r.error << "\n";  // the line starts with "zephtron: " already
    return 2;
  }
  zt::HostConfig& config = r.config;

  // The terminal front end needs a terminal on standard input and output;
  // without one (a pipe, /dev/null, a service) the program stops before it
  // touches a port, rather than drawing into the pipe. The window needs none.
  if (std::string why = config.display.window ? std::string() : zt::TerminalUi::unusable(); !why.empty()) {
    std::cerr << "zephtron: " << why << "\n";
    return 2;
  }

  zt::LinuxMachine machine;
  machine.set_utc(config.utc);  // the clock, and with it every stamp
  zt::BiosClock clock(machine);
  zt::BiosKeyboard keyboard(machine);
  zt::VideoAdapter video;

  // The terminal unit's port (the one RTYCONFG.DAT chooses) must open
  // before the screen is taken. The other COM ports are not touched: opening
  // a tty changes its settings and raises its modem lines, and the default
  // COM1 may be a port that something else uses. The program opens one when
  // the terminal unit moves there; until then they serve as serial
  // printers, opened only when printed to.
  zt::Uart8250 com[3] = {zt::Uart8250(0x3F8), zt::Uart8250(0x2F8), zt::Uart8250(0x3E8)};
  // The sound-card terminal unit's tuning display, shown below row 25 (in
  // the window, the panel below the text screen).
  zt::tuning::TuningModel tuning({config.modem.tuning_low_hz, config.modem.tuning_high_hz});
  zt::HostWiring wiring({config.ports[0], config.ports[1], config.ports[2]}, {&com[0], &com[1], &com[2]}, machine,
                         config.modem);
  wiring.set_tuning(&tuning);
  int used = configured_port(config.start_dir);
  if (!config.ports[used - 1].empty()) {
    if (std::string error = wiring.open(used); !error.empty()) {
      std::cerr << "zephtron: " << error << "\n";
      return 2;
    }
  }

  // The window's module and font and the speaker's output, before the
  // screen is taken. Only the window loads SDL.
  zt::WindowModule window_module;
  zt::CellFont font;
  if (config.display.window) {
    if (std::string error = window_module.load(); !error.empty()) {
      std::cerr << "zephtron: " << error << "\n";
      return 2;
    }
    const std::string path = config.display.font.empty() ? zt::kDefaultConsoleFont : config.display.font;
    if (std::string error = zt::load_cp437_font(path, font); !error.empty()) {
      std::cerr << "zephtron: " << error << " (name a PSF font of 8 x 16 with --font FILE"
                << (config.display.font.empty() ? "; Debian's console-setup-linux has this one)" : ")") << "\n";
      return 2;
    }
  }
  zt::SpeakerOut speaker_out;
  std::string sound_notice;
  if (std::string error = speaker_out.open(config.display, &sound_notice, &window_module); !error.empty()) {
    std::cerr << "zephtron: " << error << "\n";
    return 2;
  }

  zt::Dos dos(config.start_dir, config.drives);
  dos.set_utc(config.utc);  // the files' times as the clock gives them
  zt::Printers printers;
  for (int i = 0; i < 3; ++i) printers.set_parallel(i, config.ports[3 + i]);

  int code = 0;
  std::string farewell;
  {
    std::unique_ptr<zt::Ui> front_end;
    if (config.display.window) {
      zt::WindowOptions window_options;
      window_options.tuning = &tuning;
      std::string error;
      std::unique_ptr<zt::Ui> window = window_module.open_window(font, window_options, &error);
      if (!window) {
        std::cerr << "zephtron: " << error << "\n";
        return 2;
      }
      if (!sound_notice.empty()) std::cerr << "zephtron: " << sound_notice << "\n";
      front_end = std::move(window);
    } else {
      zt::TerminalUi::Options ui_options;
      ui_options.eight_bit_alt = config.eight_bit_alt;
      ui_options.tuning = &tuning;
      front_end = std::make_unique<zt::TerminalUi>(ui_options);
    }
    zt::Ui& ui = *front_end;
    machine.attach(ui, video, keyboard);
    speaker_out.attach(ui);
    zt::Speaker speaker(speaker_out.sink());
    zt::LinuxShell shell(ui, config.start_dir);
    // The shell's greeting is written to video memory, which the operator
    // does not see once the terminal is handed back: say it there too.
    shell.set_greeting("enter:  EXIT<RETURN>  to return to program..\n\n");
    zt::Platform platform{machine, clock, video, keyboard, speaker, dos, printers, shell, ui,
                          {&com[0], &com[1], &com[2]}, wiring};

    zt::ProgramArgs args;
    args.args = r.args;
    args.call_sign = config.call_sign;
    args.call_hint = zt::kCallSignHint;
    // The host's own case: the upper-cased DOS form could name a sibling
    // folder that differs only in case.
    args.start_dir = dos.current_path();
    code = zt::program_main(platform, args);

    // The farewell is on rows 2 and 3; show it on the normal screen too.
    for (int row = 1; row <= 2; ++row) {
      std::string line;
      const uint8_t* cells = video.page(video.active_page()) + row * 160;
      for (int c = 0; c < 80; ++c) line.push_back(static_cast<char>(cells[c * 2]));
      line.erase(line.find_last_not_of(' ') + 1);
      farewell += zt::cp437_to_utf8(line) + "\n";
    }
    for (int port = 1; port <= 3; ++port) wiring.release(port);  // unkeys and gives the lines back
  }
  // Ended by a terminating signal: the program has closed its files and
  // given everything back; the process now ends by the signal, as it would
  // have without the program's handling.
  if (int sig = machine.quit_signal()) zt::raise_with_default_action(sig);
  std::cout << farewell << std::flush;
  return code;
}
