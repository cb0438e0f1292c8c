#include "transmit/msgport_file.h"

#include <cstring>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "link/dosio.h"

namespace zt {

namespace {

constexpr const char* kPortsName = "MSG-PORT.DAT";

}  // namespace

void load_message_ports(Program& p) {
  Dos& dos = p.pf.dos;
  std::string name = start_file(p, kPortsName);
  PortRecord* ports = p.buf.ports.get();
  int h = dos.open(name, kOpenRead);
  if (h >= 0) {
    for (int i = 0; i < kPortCount; ++i)
      if (dos.read(h, ports[i].bytes, kPortRecord) < kPortRecord) break;
    dos.close(h);
    // A length above the record's 1,024 text bytes would send memory beyond
    // the port: it is held to 1,024 here.
    for (int i = 0; i < kPortCount; ++i) ports[i].set_length(ports[i].length());
  } else {
    h = dos.create(name);
    if (h >= 0) {
      for (int i = 0; i < kPortCount; ++i) {
        ports[i].set_length(0);
        std::memset(ports[i].text(), ' ', kPortText);
        dos.write(h, ports[i].bytes, kPortRecord);
      }
      dos.commit(h);
      dos.close(h);
    } else {
      clear_screen(p);
      write_text(p, 12, 1, 7, 0, 0, 0,
                 "ERROR TRYING TO CREATE 'MSG-PORT.DAT' DISKFILE -- PRESS ANY KEY TO ENTER PROGRAM");
      read_key_word(p);
      clear_screen(p);
    }
  }
  // Port 0: "RY" twenty times, CR, LF.
  PortRecord& test = ports[0];
  for (int i = 0; i < 20; ++i) test.text()[i * 2] = 'R', test.text()[i * 2 + 1] = 'Y';
  test.text()[40] = '\r';
  test.text()[41] = '\n';
  test.set_length(42);
}

bool save_message_port(Program& p, int n) {
  Dos& dos = p.pf.dos;
  int h = dos.open(start_file(p, kPortsName), kOpenWrite);
  if (h < 0) return false;
  dos.seek(h, static_cast<long>(n) * kPortRecord, kSeekSet);
  dos.write(h, p.buf.ports[n].bytes, kPortRecord);
  // Departure: the record is flushed to the disk (DOS's commit file)
  // before the save counts as done; a power cut could lose it otherwise.
  dos.commit(h);
  dos.close(h);
  return true;
}

}  // namespace zt
