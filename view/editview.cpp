// Temporary stand-in: the owner of the Edit/View menu replaces this file.
#include "view/editview.h"

#include "frame/program.h"

namespace zt {

void edit_view_menu(Program&) {}

}  // namespace zt
