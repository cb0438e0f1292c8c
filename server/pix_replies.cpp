// Stand-ins until the pix load and send are there.
#include "server/replies.h"

namespace zt {
void reply_read(Program&, bool) {}
void reply_dir(Program&) {}
void reply_fill(Program&) {}
}  // namespace zt
