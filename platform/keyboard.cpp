/*
 * Queues key words in a ring buffer, with a backlog behind it for presses that find the ring full.
 * Both are guarded by m_lock, and reading a key moves backlog words into the freed room. The
 * backlog therefore holds words only while the ring is full, which keeps keys in order.
 */
#include "platform/keyboard.h"

#include <cstring>

namespace zt {

bool BiosKeyboard::press(uint16_t word) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    uint8_t ch = word & 0xFF;
    if (m_flags & kShiftCaps) {
      // Only the low byte changes case; the high byte stays: 0x1E61 becomes 0x1E41.
      if (ch >= 'a' && ch <= 'z') word = (word & 0xFF00) | (ch - 32);
      else if (ch >= 'A' && ch <= 'Z') word = (word & 0xFF00) | (ch + 32);
    }
    int next = (m_tail + 1) % kBufferWords;
    // One slot stays unused, since m_head == m_tail means empty.
    if (next == m_head || !m_backlog.empty()) {
      if (m_backlog.size() >= kBacklog) return false;
      m_backlog.push_back(word);
    } else {
      m_buffer[m_tail] = word;
      m_tail = next;
    }
  }
  m_machine.progress();
  m_machine.wake();
  return true;
}

bool BiosKeyboard::status(uint16_t* key) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_head != m_tail) {
        if (key) *key = m_buffer[m_head];
        return true;
      }
    }
    // Idles with the lock released, so another thread can press a key before the second look.
    if (attempt == 0) m_machine.idle();
  }
  return false;
}

uint16_t BiosKeyboard::read() {
  for (;;) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_head != m_tail) {
        uint16_t w = m_buffer[m_head];
        m_head = (m_head + 1) % kBufferWords;
        refill();
        m_machine.progress();
        return w;
      }
    }
    m_machine.idle();
  }
}

// Unlike press, fails on a full ring without using the backlog.
bool BiosKeyboard::stuff(uint16_t word) {
  std::lock_guard<std::mutex> g(m_lock);
  int next = (m_tail + 1) % kBufferWords;
  if (next == m_head) return false;
  m_buffer[m_tail] = word;
  m_tail = next;
  return true;
}

void BiosKeyboard::flush() {
  std::lock_guard<std::mutex> g(m_lock);
  m_head = m_tail = 0;
  m_backlog.clear();
}

// The caller must hold m_lock.
void BiosKeyboard::refill() {
  while (!m_backlog.empty()) {
    int next = (m_tail + 1) % kBufferWords;
    if (next == m_head) return;
    m_buffer[m_tail] = m_backlog.front();
    m_backlog.pop_front();
    m_tail = next;
  }
}

int BiosKeyboard::pending() const {
  std::lock_guard<std::mutex> g(m_lock);
  // Backlog words are not counted. Adding kBufferWords handles a wrapped tail: with 16 slots, head
  // 14 and tail 2 give 4.
  return (m_tail - m_head + kBufferWords) % kBufferWords;
}

void BiosKeyboard::set_held_modifiers(uint8_t bits) {
  std::lock_guard<std::mutex> g(m_lock);
  m_flags = (m_flags & ~0x0F) | (bits & 0x0F);
}

uint8_t scan_code_of(char c) {
  static const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c >= 'a' && c <= 'z') c -= 32;
  for (int r = 0; r < 4; ++r) {
    const char* p = std::strchr(rows[r], c);
    // strchr also matches the terminating zero, hence the test of c. 'e' gives 0x10 + 2 = 0x12.
    if (c && p) return first[r] + (p - rows[r]);
  }
  if (c == ' ') return 0x39;
  return 0;
}

}  // namespace zt
