// The receive buffer's ring, the XMIT_SENT_PTR ring and the auto-save block.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/autosave.h"
#include "frame/buffers.h"
#include "tests/harness.h"

namespace zt {
namespace {

// The ring has one slot more than the 65,500 characters it counts, slots 0 to 65500. The 65,501st
// character fills slot 65500, so the write position returns to 0 and the oldest position moves to
// 1: slot 0 still holds its 'A' but no longer counts, being the next to be overwritten.
TEST(ReceiveBuffer, The65501stCharacterWrapsTheRing) {
  Harness h(HarnessOptions{.entry = [](Program& p) {
    allocate_buffers(p);
    RecvBuffer& r = p.buf.recv;
    for (int i = 0; i < 65500; ++i) store_received(p, static_cast<uint8_t>('A' + i % 26));
    EXPECT_FALSE(r.wrapped);
    EXPECT_EQ(r.received, 65500u);
    EXPECT_EQ(r.write_pos, 65500);
    store_received(p, '#');  // the 65,501st
    EXPECT_TRUE(r.wrapped);
    EXPECT_EQ(r.write_pos, 0);
    EXPECT_EQ(r.oldest_pos, 1);
    EXPECT_EQ(r.received, 65500u);
    // From the oldest position: the last 65,500 characters.
    std::string kept;
    // Starts at slot 1, which got the second character, 'B', and steps from kRecvLast back to 0,
    // so the walk follows the order of arrival wherever the ring is split.
    for (uint16_t i = r.oldest_pos; kept.size() < 65500; i = i == kRecvLast ? 0 : i + 1) kept.push_back(r.data[i]);
    EXPECT_EQ(kept.front(), 'B');
    EXPECT_EQ(kept.back(), '#');
    // Goes into slot 0. From here on each store pushes the oldest position one further, while the
    // count stays at 65,500.
    store_received(p, '$');
    EXPECT_EQ(r.received, 65500u);
    EXPECT_EQ(r.oldest_pos, 2);
    clear_recv_buffer(p.buf);
    EXPECT_FALSE(r.wrapped);
    EXPECT_EQ(r.received, 0u);
  }});
  h.run_to_end();
}

TEST(XmitSentRing, The1122ndCharacterOverwritesTheFirst) {
  Harness h(HarnessOptions{.entry = [](Program& p) {
    allocate_buffers(p);
    XmitSentRing& s = p.buf.sent;
    // 1121 characters fill every slot and bring the write position back to 0. As in the receive
    // ring, the oldest position already stands one ahead of it, at 1.
    for (int i = 0; i < 1121; ++i) store_sent(p, 'a');
    EXPECT_EQ(s.write_pos, 0);
    EXPECT_EQ(s.oldest_pos, 1);
    store_sent(p, 'z');
    EXPECT_EQ(s.data[0], 'z');
    EXPECT_EQ(s.oldest_pos, 2);
  }});
  h.run_to_end();
}

TEST(AutoSaveBlock, StaysOnOneSlotWhileNoFileIsOpen) {
  Harness h(HarnessOptions{.entry = [](Program& p) {
    allocate_buffers(p);
    store_received(p, 'x');
    store_received(p, 'y');
    // With no file open the index doesn't advance, so 'y' lands on top of 'x' in slot 0.
    EXPECT_EQ(p.buf.autosave_index, 0);
    EXPECT_EQ(p.buf.autosave_block[0], 'y');
  }});
  h.run_to_end();
}

// Size of a file named by a DOS path, or -1.
long file_size(Program& p, const char* dos_path) {
  std::error_code ec;
  // The error_code form reports a missing file as -1 instead of throwing out of the test.
  auto n = std::filesystem::file_size(p.pf.dos.host_path(dos_path), ec);
  return ec ? -1 : static_cast<long>(n);
}

TEST(AutoSaveBlock, TheFileGrowsBy512AndTheLastPartialBlockIsWrittenAtTheEnd) {
  Harness h(HarnessOptions{.entry = [](Program& p) {
    allocate_buffers(p);
    FilesState& f = p.files;
    f.save_handle = p.pf.dos.create("C:\\AUTO.TXT");
    // DOS gives handles 0 to 4 to the standard devices, so a file just opened gets 5 or higher.
    ASSERT_GE(f.save_handle, 5);
    f.autosave_open = true;
    std::strcpy(f.save_field, "C:\\AUTO.TXT");
    // Any value other than 7 would do: it lets the check below see that closing sets 7.
    p.disp.fkey_background = 4;
    std::string sent;
    for (int i = 0; i < 1100; ++i) {
      uint8_t c = static_cast<uint8_t>('A' + i % 26);
      store_received(p, c);
      sent.push_back(static_cast<char>(c));
      // i counts from 0, so this is the 511th character, one short of a block, and nothing is on
      // disk yet.
      if (i == 510) {
        EXPECT_EQ(file_size(p, "C:\\AUTO.TXT"), 0);
      }
      if (i == 511) {
        EXPECT_EQ(file_size(p, "C:\\AUTO.TXT"), 512);
      }
    }
    EXPECT_EQ(file_size(p, "C:\\AUTO.TXT"), 1024);
    // Two blocks of 512 are written and 76 characters wait in the block; only close_autosave
    // brings them to the file.
    EXPECT_EQ(p.buf.autosave_index, 1100 - 1024);
    close_autosave(p);
    EXPECT_FALSE(f.autosave_open);
    EXPECT_EQ(f.save_field[0], 0);
    EXPECT_EQ(p.disp.fkey_background, 7);
    std::ifstream in(p.pf.dos.host_path("C:\\AUTO.TXT"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sent);
  }});
  h.run_to_end();
}

TEST(AutoSaveBlock, AFailedBlockWriteEndsTheAutoSaveQuietly) {
  Harness h(HarnessOptions{.entry = [](Program& p) {
    allocate_buffers(p);
    FilesState& f = p.files;
    // A full disk: every write comes back short.
    f.save_handle = p.pf.dos.open("D:\\DEV\\FULL", kOpenWrite);
    ASSERT_GE(f.save_handle, 5);
    f.autosave_open = true;
    std::strcpy(f.save_field, "D:\\DEV\\FULL");
    p.disp.fkey_background = 4;
    // The 512th character triggers the failing write; the other 88 arrive with auto-save already
    // ended.
    for (int i = 0; i < 600; ++i) store_received(p, 'x');
    EXPECT_FALSE(f.autosave_open);
    EXPECT_EQ(f.save_handle, -1);
    EXPECT_EQ(f.save_field[0], 0);
    EXPECT_EQ(p.disp.fkey_background, 7);
    EXPECT_EQ(p.link.critical_error, 0);
    // Reception goes on into the receive buffer.
    EXPECT_EQ(p.buf.recv.received, 600u);
  }});
  h.run_to_end();
}

}  // namespace
}  // namespace zt
