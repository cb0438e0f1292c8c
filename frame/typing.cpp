// Temporary stand-in: the owner of the typing keys replaces this file.
#include "frame/typing.h"

#include "frame/program.h"

namespace zt {

void typing_append(Program&, uint8_t) {}
void typing_line_end(Program&, uint8_t) {}
void typing_backspace(Program&) {}
void typing_delete_line(Program&) {}
void call_list_add(Program&) {}
void call_list_remove(Program&) {}
void call_list_clear(Program&) {}
void show_entry_status(Program&) {}
void clear_type_buffer(Program&) {}

}  // namespace zt
