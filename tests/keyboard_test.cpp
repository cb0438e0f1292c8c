// The BIOS keyboard: Caps Lock, the 15-key buffer with the host's backlog
// behind it, stuffing and flushing.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/sim/sim_machine.h"

namespace zt {
namespace {

TEST(BiosKeyboard, CapsLockSwapsTheCaseOfLettersOnly) {
  SimMachine m(0);
  BiosKeyboard k(m);
  k.set_shift_flags(kShiftCaps);
  k.press(0x1E61);  // a
  k.press(0x1E41);  // Shift-A
  k.press(0x0231);  // 1
  EXPECT_EQ(k.read(), 0x1E41);
  EXPECT_EQ(k.read(), 0x1E61);
  EXPECT_EQ(k.read(), 0x0231);
}

TEST(BiosKeyboard, ABurstBeyondTheBufferWaitsInOrderAndFlushDiscardsIt) {
  SimMachine m(0);
  BiosKeyboard k(m);
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(k.press(static_cast<uint16_t>(0x1E00 | (0x20 + i))));
  EXPECT_EQ(k.pending(), 15);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(k.read() & 0xFF, 0x20 + i);
  for (int i = 0; i < 20; ++i) k.press(0x1E41);
  k.flush();
  EXPECT_EQ(k.pending(), 0);
  k.press(0x1E42);
  EXPECT_EQ(k.read(), 0x1E42);
}

}  // namespace
}  // namespace zt
