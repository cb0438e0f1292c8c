#pragma once
// The PC as the program sees it: one reference per facility. The Linux
// front end and the test harness each build one from their own backends.
#include <string>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/serial_wiring.h"
#include "platform/shell.h"
#include "platform/speaker.h"
#include "platform/uart.h"
#include "platform/ui.h"
#include "platform/video.h"

namespace zt {

struct Platform {
  Machine& machine;
  BiosClock& clock;
  VideoAdapter& video;
  BiosKeyboard& keyboard;
  Speaker& speaker;
  Dos& dos;
  Printers& printers;
  CommandProcessor& shell;
  Ui& ui;
  Uart8250* com[3];  // COM1..COM3 (0x3F8, 0x2F8, 0x3E8); a null entry has no port
  SerialWiring& wiring;  // the far ends of the COM ports, opened and let go at run time
};

}  // namespace zt
