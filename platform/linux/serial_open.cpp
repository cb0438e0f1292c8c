#include "platform/linux/serial_open.h"

#include "platform/linux/air_channel.h"
#include "platform/linux/net_line.h"
#include "platform/linux/serial_device.h"
#include "platform/linux/sound_open.h"

namespace zt {

namespace {

// Opens a far end of type Host, built from (target, uart, machine) and
// opened by open(), which returns an empty string or the reason. Returns
// the host, or null with the reason in *error.
template <typename Host>
std::unique_ptr<SerialHost> open_host(const std::string& target, Uart8250& uart, Machine& machine,
                                      const ModemHostConfig&, std::string* error) {
  auto host = std::make_unique<Host>(target, uart, machine);
  *error = host->open();
  if (!error->empty()) return nullptr;
  return host;
}

std::unique_ptr<SerialHost> open_rfc2217(const std::string& target, Uart8250& uart, Machine& machine,
                                         const ModemHostConfig&, std::string* error) {
  return open_net_line("rfc2217://" + target, uart, machine, error);
}
std::unique_ptr<SerialHost> open_tcp(const std::string& target, Uart8250& uart, Machine& machine,
                                     const ModemHostConfig&, std::string* error) {
  return open_net_line("tcp://" + target, uart, machine, error);
}

// The kinds of far end, by the prefix of the entry; the target handed on
// is the entry without its prefix. The tty's empty prefix matches every
// entry, so it stays last.
struct SerialKind {
  const char* prefix;
  std::unique_ptr<SerialHost> (*open)(const std::string& target, Uart8250& uart, Machine& machine,
                                      const ModemHostConfig& modem, std::string* error);
};
const SerialKind kKinds[] = {
    {"air:", open_host<AirChannel>},
    {"audio:", open_audio_line},
    {"wav:", open_wav_line},
    {"rfc2217://", open_rfc2217},
    {"tcp://", open_tcp},
    {"", open_host<SerialDevice>},
};

}  // namespace

SerialOpenResult open_serial(const std::string& port, const std::string& entry, Uart8250& uart,
                             Machine& machine, const ModemHostConfig& modem) {
  SerialOpenResult r;
  if (entry.empty()) {
    r.error = port + ": no device given";
    return r;
  }
  for (const SerialKind& kind : kKinds) {
    std::string prefix = kind.prefix;
    if (entry.rfind(prefix, 0) != 0) continue;
    std::string error;
    r.host = kind.open(entry.substr(prefix.size()), uart, machine, modem, &error);
    if (!r.host) {
      r.error = port + ": " + error;
      return r;
    }
    break;
  }
  uart.attach(r.host.get());
  return r;
}

}  // namespace zt
