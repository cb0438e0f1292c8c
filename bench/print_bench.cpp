// Print mode in the real program: a full pix buffer of 65,500 characters
// printed with F9 to a printer file, each byte with its pass of the
// terminal loop: bytes a second and the CPU it costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "bench/station_process.h"

namespace {

off_t file_size(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

const int kText = 65500;

// Loads a pix buffer of 65,500 characters with F3 and opens the print
// sub-menu for it with F9 T.
void load_and_open_print(zt::StationProcess& s) {
  {
    std::string text;
    for (int i = 0; i < kText; ++i) text.push_back(i % 72 == 71 ? '\n' : static_cast<char>('A' + i % 26));
    std::ofstream(s.dir() + "/BIG.PIX", std::ios::binary) << text;
  }
  zt::load_pix_from_disk(s, "BIG.PIX");
  s.type("\x1b[20~");  // F9
  s.wait_for("PRINT RECEIVE BUFFER", 5);
  s.type("t");
  s.wait_for("AUTO LINEFEED", 5);
  s.drain(200);
}

void BM_PrintFullBufferToAFile(benchmark::State& state) {
  const off_t kPrinted = kText + 3;  // and CR, space, CR at the end
  for (auto _ : state) {
    zt::StationProcess s("air:bench" + std::to_string(getpid()), "printer.txt");
    load_and_open_print(s);
    std::string printer = s.dir() + "/printer.txt";
    double c0 = s.cpu_s(), t0 = zt::monotonic_s();
    s.type("a");
    while (file_size(printer) < kPrinted && zt::monotonic_s() - t0 < 60) s.drain(1);
    double t1 = zt::monotonic_s(), c1 = s.cpu_s();
    state.SetIterationTime(t1 - t0);
    state.counters["bytes_per_s"] = static_cast<double>(file_size(printer)) / (t1 - t0);
    state.counters["cpu_s"] = c1 - c0;
    state.counters["cpu_us_per_byte"] = (c1 - c0) * 1e6 / static_cast<double>(kPrinted);
  }
}
BENCHMARK(BM_PrintFullBufferToAFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A printer that takes nothing (a named pipe whose reader reads nothing):
// CPU over 5 s while the print waits for it.
void BM_PrintWaitingForAStalledPrinter(benchmark::State& state) {
  for (auto _ : state) {
    char tmpl[] = "/tmp/zephtron-fifo-XXXXXX";
    std::string fifo = std::string(mkdtemp(tmpl)) + "/printer";
    mkfifo(fifo.c_str(), 0600);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    zt::StationProcess s("air:bench" + std::to_string(getpid()), fifo);
    load_and_open_print(s);
    s.type("a");
    s.drain(1000);
    double c0 = s.cpu_s(), t0 = zt::monotonic_s();
    s.drain(5000);
    state.counters["cpu_percent"] = (s.cpu_s() - c0) * 100 / (zt::monotonic_s() - t0);
    s.type("\x1b");  // Esc ends the print
    s.drain(200);
    close(reader);
    unlink(fifo.c_str());
    rmdir(fifo.substr(0, fifo.rfind('/')).c_str());
  }
}
BENCHMARK(BM_PrintWaitingForAStalledPrinter)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
