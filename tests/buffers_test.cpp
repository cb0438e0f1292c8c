// The receive buffer's ring and the XMIT_SENT_PTR ring.
#include <gtest/gtest.h>

#include "frame/buffers.h"
#include "tests/harness.h"

namespace zt {
namespace {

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
    for (uint16_t i = r.oldest_pos; kept.size() < 65500; i = i == kRecvLast ? 0 : i + 1) kept.push_back(r.data[i]);
    EXPECT_EQ(kept.front(), 'B');
    EXPECT_EQ(kept.back(), '#');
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
    for (int i = 0; i < 1121; ++i) store_sent(p.buf, 'a');
    EXPECT_EQ(s.write_pos, 0);
    EXPECT_EQ(s.oldest_pos, 1);
    store_sent(p.buf, 'z');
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
    EXPECT_EQ(p.buf.autosave_index, 0);
    EXPECT_EQ(p.buf.autosave_block[0], 'y');
  }});
  h.run_to_end();
}

}  // namespace
}  // namespace zt
