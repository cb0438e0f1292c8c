#pragma once
// The fixed buffers that hold all received, typed, stored and sent text,
// allocated once at start and shared by every mode.
#include <array>
#include <cstdint>
#include <memory>

namespace zt {

struct Program;

constexpr int kRecvAlloc = 65510;
constexpr uint16_t kRecvLast = 65500;    // ring positions 0..65,500
constexpr int kPixAlloc = 65510;
constexpr uint16_t kPixLimit = 65500;
constexpr int kPortCount = 10;
constexpr int kPortRecord = 1026;
constexpr int kPortText = 1024;
constexpr int kXmitSentAlloc = 1125;
constexpr uint16_t kXmitSentLast = 1120; // ring positions 0..1,120
constexpr int kLwindowAlloc = 2250;
constexpr int kSwindowAlloc = 970;
constexpr int kBlockBakAlloc = 10010;
constexpr int kAutoSaveBlock = 512;
constexpr int kTypeAlloc = 3072;
constexpr int kTypeCharLimit = 2990;
constexpr int kTypeLineLimit = 97;
constexpr int kTypeTableEntries = 100;
constexpr int kBreakAlloc = 100;
constexpr int kBreakCharLimit = 95;
constexpr int kBreakLineLimit = 3;
constexpr int kBreakTableEntries = 5;

// The receive buffer: a ring of the last 65,500 received characters.
struct RecvBuffer {
  std::unique_ptr<uint8_t[]> data;  // kRecvAlloc bytes
  uint16_t write_pos = 0;   // where the next character goes
  uint16_t oldest_pos = 0;  // first character kept once wrapped
  bool wrapped = false;
  uint32_t received = 0;    // characters stored before the first wrap
  // Returns the address of position 65,500 (readers that walk by address).
  uint8_t* end_address() const { return data.get() + kRecvLast; }
};

// The last characters transmitted from the keyboard side.
struct XmitSentRing {
  std::unique_ptr<uint8_t[]> data;  // kXmitSentAlloc bytes
  uint16_t write_pos = 0;
  uint16_t oldest_pos = 0;
  uint8_t* end_address() const { return data.get() + kXmitSentLast; }
};

// One message-port record as held in memory and on disk: 16-bit length and
// 1,024 text bytes.
struct PortRecord {
  uint8_t bytes[kPortRecord];
  // Returns the stored length as read (it may exceed 1,024 in a damaged file).
  uint16_t raw_length() const { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
  // Returns the length held to the record's 1,024 text bytes.
  uint16_t length() const { uint16_t n = raw_length(); return n > kPortText ? kPortText : n; }
  void set_length(uint16_t n) { bytes[0] = n & 0xFF; bytes[1] = n >> 8; }
  uint8_t* text() { return bytes + 2; }
  const uint8_t* text() const { return bytes + 2; }
};

// A text that the typing keys edit: the type buffer, the break buffer.
struct TypeText {
  uint8_t* text = nullptr;
  int capacity = 0;
  int count = 0;             // characters in the text
  int line = 1;              // current line, from 1
  int column = 1;            // current column, from 1
  int cursor_row = 24;       // screen row of the cursor
  int char_limit = 0;        // typing stops above these
  int line_limit = 0;
  int table_entries = 0;
  uint16_t* line_start = nullptr;     // offset where each line starts
  uint16_t* line_words = nullptr;     // word ends typed on each line
  uint16_t* line_end_col = nullptr;   // column at which each line ended
  int pending_words = 0;
  int pending_lines = 0;
  bool end_mark = false;
  int open_file_marks = 0;
};

// The text-entry context: which text the typing keys edit, and where it is
// shown. Every mode that points it elsewhere points it back before it returns.
struct TextEntry {
  TypeText* text = nullptr;
  int window_top = 19;     // text window rows
  int window_bottom = 24;
  int status_row = 18;     // count at column 15, line at 67, column at 76
};

struct Buffers {
  RecvBuffer recv;
  XmitSentRing sent;
  std::unique_ptr<PortRecord[]> ports;      // kPortCount records
  std::unique_ptr<uint8_t[]> lwindow;       // kLwindowAlloc
  std::unique_ptr<uint8_t[]> swindow;       // kSwindowAlloc
  std::unique_ptr<uint8_t[]> block_bak;     // kBlockBakAlloc
  std::unique_ptr<uint8_t[]> pix;           // kPixAlloc
  uint16_t pix_length = 0;

  // The type buffer and the break buffer with their line tables.
  std::array<uint8_t, kTypeAlloc> type_text{};
  std::array<uint16_t, kTypeTableEntries> type_start{}, type_words{}, type_end{};
  std::array<uint8_t, kBreakAlloc> break_text{};
  std::array<uint16_t, kBreakTableEntries> break_start{}, break_words{}, break_end{};
  TypeText type, brk;
  TextEntry entry;

  std::array<uint8_t, kAutoSaveBlock> autosave_block{};
  int autosave_index = 0;
};

// Allocates the far buffers in their order. Returns 0 on success, else the
// number (1-7) of the buffer that failed: BLOCK-BAK, message ports,
// LWINDOW, SWINDOW, XMIT_SENT_PTR, receive buffer, pix buffer.
int allocate_buffers(Program& p);

// Points the type and break texts at their arrays and sets their limits.
void init_type_texts(Buffers& b);

// Stores a received character in the receive buffer and the auto-save
// block, then advances both. A chosen block in the receive buffer whose
// first character it overwrites is forgotten.
void store_received(Program& p, uint8_t ch);

// Clears the receive buffer's positions, wrapped flag and count.
void clear_recv_buffer(Buffers& b);

// Stores a transmitted character in the XMIT_SENT_PTR ring (forgetting a
// chosen block there as store_received does).
void store_sent(Program& p, uint8_t ch);

}  // namespace zt
