// Disk commands on the simulated platform with real files: F4 of a full
// receive buffer, the listing of a directory of 200 entries and the
// auto-save's block writes, each timed from the key or the text that starts
// the work to the program waiting again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness.h"
#include "tests/operator_keys.h"

namespace {

using zt::Harness;

double wall_s(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// F4 with the receive buffer wrapped (65,500 characters, its oldest in the
// middle of the ring), timed from the Enter that names the file.
void BM_SaveFullReceiveBuffer(benchmark::State& state) {
  Harness h;
  zt::OperatorKeys op{h};
  zt::on_program(h, [](zt::Program& p) {
    zt::RecvBuffer& r = p.buf.recv;
    for (int i = 0; i <= zt::kRecvLast; ++i) r.data[i] = static_cast<uint8_t>(i % 79 == 78 ? '\n' : 'A' + i % 26);
    r.wrapped = true;
    r.oldest_pos = 30001;
    r.write_pos = 30000;
  });
  int n = 0;
  for (auto _ : state) {
    std::string name = "SAVE" + std::to_string(n++ % 2);
    std::filesystem::remove(h.dir() + "/" + name);
    op.ext(zt::scan::kF4);
    op.keys(name);
    auto start = std::chrono::steady_clock::now();
    h.type("\r");
    state.SetIterationTime(wall_s(start));
    if (std::filesystem::file_size(h.dir() + "/" + name) != 65500) state.SkipWithError("not 65,500 bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65500);
}
BENCHMARK(BM_SaveFullReceiveBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Edit/View D on a folder of 200 files: from the Enter on the path to the
// first page drawn (every entry read, sorted, the page shown).
void BM_ListDirectoryOf200(benchmark::State& state) {
  Harness h(zt::HarnessOptions{.prepare = [](const std::string& dir) {
    std::filesystem::create_directories(dir + "/MANY");
    for (int i = 0; i < 200; ++i) std::ofstream(dir + "/MANY/PIX" + std::to_string(1000 + (i * 37) % 200) + ".PIX") << i;
  }});
  zt::OperatorKeys op{h};
  op.ext(zt::scan::kF5);
  for (auto _ : state) {
    op.keys("D");
    op.keys("MANY");
    auto start = std::chrono::steady_clock::now();
    h.type("\r");
    state.SetIterationTime(wall_s(start));
    if (h.cells(2, 1, 10) != "DIR: MANY\\") state.SkipWithError("no listing");
    op.esc();
  }
}
BENCHMARK(BM_ListDirectoryOf200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The auto-save file's 512-byte block writes with a real file on the
// disk: 512 received characters, timed from the text handed in to the
// program waiting again. Arg 0: no auto-save (the receive path alone, to
// subtract); arg 1: auto-save, blocks in a burst (what arrived during the
// shell, a fast line), flushed at most every 5 s, so here none; arg 2: the
// flush due at every block (5 s of virtual time between blocks, as at
// teleprinter speeds, where a block takes 17 s or more).
void BM_AutoSaveBlock(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Harness h;
  zt::OperatorKeys op{h};
  op.ctrl('v');  // ASCII: the bytes handed in are the text
  if (mode > 0) {
    op.ext(zt::scan::kCtrlF1 + 8);
    op.keys("AUTO.TXT\r");
  }
  std::string block;
  for (int i = 0; i < 512; ++i) block += i % 64 == 62 ? '\r' : i % 64 == 63 ? '\n' : static_cast<char>('A' + i % 26);
  h.receive(block);  // the first flush is behind
  for (auto _ : state) {
    if (mode == 2) h.run_seconds(5.1);
    auto start = std::chrono::steady_clock::now();
    h.receive(block);
    state.SetIterationTime(wall_s(start));
  }
  if (mode > 0 && std::filesystem::file_size(h.dir() + "/AUTO.TXT") < 512u * static_cast<uintmax_t>(state.iterations()))
    state.SkipWithError("blocks missing");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_AutoSaveBlock)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
