#include "platform/linux/serial_open.h"

#include "platform/linux/air_channel.h"
#include "platform/linux/serial_device.h"

namespace zt {

SerialOpenResult open_serial(const std::string& port, const std::string& entry, Uart8250& uart,
                             Machine& machine) {
  SerialOpenResult r;
  std::string error;
  if (entry.empty()) {
    r.error = port + ": no device given";
    return r;
  }
  if (entry.rfind("air:", 0) == 0) {
    auto air = std::make_unique<AirChannel>(entry.substr(4), uart, machine);
    error = air->open();
    if (error.empty()) r.host = std::move(air);
  } else {
    auto dev = std::make_unique<SerialDevice>(entry, uart, machine);
    error = dev->open();
    if (error.empty()) r.host = std::move(dev);
  }
  if (!r.host) {
    r.error = port + ": " + error;
    return r;
  }
  uart.attach(r.host.get());
  return r;
}

}  // namespace zt
