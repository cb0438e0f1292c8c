// Temporary stand-in: the owner of type mode replaces this file.
#include "transmit/typemode.h"

#include "frame/program.h"

namespace zt {

void type_mode(Program&) {}
void send_marked_block(Program&, int) {}
void send_pix_buffer(Program&, bool) {}

}  // namespace zt
