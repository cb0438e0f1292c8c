/*
 * Sets the attributes of each kind of screen text, from one table for colour and another for
 * monochrome.
 */
#include "frame/display.h"

namespace zt {

void choose_attribute_sets(DisplayState& d) {
  if (d.colour) {
    // The order is foreground, background, intensity, blink: {7, 2, 1, 0} becomes attribute byte
    // 0x2F.
    d.heading = {7, 2, 1, 0};
    d.frame = {7, 6, 1, 0};
    d.type = {7, 1, 1, 0};
    d.port_editor = {7, 3, 1, 0};
    d.notice = {7, 6, 0, 0};
    d.server = {0, 2, 0, 0};
    d.marker = {1, 7, 1, 0};
    d.highlight = {6, 0, 1, 0};
    d.receive = {7, 0, 1, 0};
  } else {
    d.heading = {0, 7, 0, 0};
    d.frame = {7, 0, 0, 0};
    d.type = {7, 0, 1, 0};
    d.port_editor = {0, 7, 0, 0};
    d.notice = {7, 0, 1, 0};
    d.server = {7, 0, 0, 0};
    d.marker = {0, 7, 0, 0};
    d.highlight = {7, 0, 1, 0};
    d.receive = {7, 0, 1, 0};
  }
}

}  // namespace zt
