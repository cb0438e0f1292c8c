// Temporary stand-in: the owner of the Morse identification replaces this file.
#include "link/cwid.h"

#include "frame/program.h"

namespace zt {

void build_cw_table(Program&) {}
void send_identification(Program&) {}
void identify_if_due(Program&) {}
void identify_on_demand(Program&) {}
void show_cw_banner(Program&) {}
void remove_cw_banner(Program&) {}

}  // namespace zt
