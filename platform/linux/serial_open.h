#pragma once
// Turns a device-map entry into the far end of a UART. Each kind of far
// end has a prefix: "air:NAME" joins the simulated radio channel NAME;
// "audio:DEVICE" and "wav:IN[,OUT]" are the sound-card terminal unit on a
// sound device or on sound files, with the modem's host settings;
// "rfc2217://HOST:PORT" and "tcp://HOST:PORT" a terminal unit on the
// network (net_line.h); an entry without a known prefix is the path of a tty (e.g. /dev/ttyUSB0,
// /dev/pts/3). A new kind joins by a line in the table of kinds
// (serial_open.cpp); nothing else changes for it.
#include <memory>
#include <string>

#include "config/modem_options.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace zt {

struct SerialOpenResult {
  std::unique_ptr<SerialHost> host;  // opened and attached; null on failure
  std::string error;                 // e.g. "COM2: /dev/ttyUSB0: no such device"
};

// Opens the entry for the port named `port` (e.g. "COM2", used in the error
// text) and attaches it to the UART. Returns the host, or a null host and
// one line saying what failed.
SerialOpenResult open_serial(const std::string& port, const std::string& entry, Uart8250& uart,
                             Machine& machine, const ModemHostConfig& modem = {});

}  // namespace zt
