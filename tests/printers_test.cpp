// The parallel printers on host targets: files, spooler commands (one job
// each until the job ends), devices, and targets that cannot be used, each
// with the host's reason.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/child_processes.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

class PrintersTest : public ::testing::Test {
 protected:
  void print(Printers& p, int index, const std::string& text) {
    for (char c : text) EXPECT_EQ(p.parallel_print(index, static_cast<uint8_t>(c)), kPrnReady);
  }
  // Returns the status once the printer's command has ended.
  uint8_t status_after_the_end(Printers& p, int index) {
    wait_for_a_child_end();
    return p.parallel_status(index);
  }

  TempDir m_tmp{"/tmp/zt-prn-XXXXXX"};
  std::string m_dir = m_tmp.path;
};

TEST_F(PrintersTest, FileTargetIsAppendedTo) {
  const std::string path = m_dir + "/lpt1.txt";
  std::ofstream(path) << "OLD\n";
  Printers p;
  p.set_parallel(0, path);
  EXPECT_EQ(p.parallel_status(0), kPrnReady);
  print(p, 0, "RYRY\r\n");
  EXPECT_EQ(file_text(path), "OLD\nRYRY\r\n");  // written at once, not held back
  p.end_job(0);
  print(p, 0, "DE W1AW");  // opened again on use
  EXPECT_EQ(file_text(path), "OLD\nRYRY\r\nDE W1AW");
  EXPECT_EQ(p.problem(0), "");
}

// Each job is one run of the command: what the spooler would queue as one
// print job.
TEST_F(PrintersTest, EachJobIsOneRunOfTheCommand) {
  Printers p;
  p.set_parallel(1, "|cat > " + m_dir + "/job.$$");
  EXPECT_EQ(p.parallel_status(1), kPrnReady);
  EXPECT_TRUE(fs::is_empty(m_dir));  // not started before the first byte
  print(p, 1, "QST QST\r\n");
  p.end_job(1);
  print(p, 1, "SECOND");
  p.close_all();
  std::vector<std::string> jobs;
  for (const auto& e : fs::directory_iterator(m_dir)) jobs.push_back(file_text(e.path()));
  std::sort(jobs.begin(), jobs.end());
  EXPECT_EQ(jobs, (std::vector<std::string>{"QST QST\r\n", "SECOND"}));
}

TEST_F(PrintersTest, UnusableTargetsAreNotReadyWithTheirReason) {
  fs::create_directory(m_dir + "/folder");
  struct Case {
    std::string target;
    std::string reason;
  } cases[] = {
      {m_dir + "/no/such/folder/out.txt", m_dir + "/no/such/folder/out.txt: no such folder"},
      {m_dir + "/folder", m_dir + "/folder: is a folder, not a printer"},
      {"/dev/zt-no-such-printer", "/dev/zt-no-such-printer: no such device"},
      // Terminal units behind a COM port are never printers.
      {"air:default", "air:default: a terminal unit's line, not a printer"},
      {"audio:default", "audio:default: a terminal unit's line, not a printer"},
      {"wav:in.wav,out.wav", "wav:in.wav,out.wav: a terminal unit's line, not a printer"},
  };
  for (const Case& c : cases) {
    Printers p;
    p.set_parallel(0, c.target);
    EXPECT_EQ(p.parallel_status(0), kPrnFailed) << c.target;
    EXPECT_EQ(p.parallel_print(0, 'X'), kPrnFailed) << c.target;
    EXPECT_EQ(p.problem(0), c.reason);
  }
  for (const char* never : {"/dev/zt-no-such-printer", "audio:default", "wav:in.wav,out.wav"})
    EXPECT_FALSE(fs::exists(never)) << never;  // never created
  Printers p;
  EXPECT_EQ(p.parallel_status(2), kPrnNone);  // no target at all
  EXPECT_EQ(p.parallel_print(2, 'X'), kPrnNone);
  EXPECT_EQ(p.problem(2), "no printer set");
  EXPECT_EQ(p.parallel_status(3), kPrnNone);  // out of range
}

TEST_F(PrintersTest, AFailureSticksUntilTheJobEnds) {
  Printers p;
  p.set_parallel(0, "/dev/full");  // a device whose writes fail (ENOSPC)
  EXPECT_EQ(p.parallel_status(0), kPrnReady);
  EXPECT_EQ(p.parallel_print(0, 'X'), kPrnFailed);
  EXPECT_EQ(p.parallel_status(0), kPrnFailed);
  EXPECT_EQ(p.parallel_status(0), kPrnFailed);
  EXPECT_EQ(p.problem(0), "/dev/full: disk or device full");
  p.end_job(0);
  EXPECT_EQ(p.parallel_status(0), kPrnReady);  // opened afresh
}

// A command that ends while its job runs is not ready and says how it
// ended; a write to it never ends the program with SIGPIPE.
TEST_F(PrintersTest, AnEndedCommandIsNotReadyAndSaysHowItEnded) {
  struct Case {
    std::string command;
    std::string reason;
  } cases[] = {
      {"|exit 3", "|exit 3: command ended (status 3)"},
      {"|kill -9 $$", "|kill -9 $$: command killed (SIGKILL)"},
      {"|echo 'zt: queue gone' >&2; exit 4", "|echo 'zt: queue gone' >&2; exit 4: zt: queue gone"},
  };
  for (const Case& c : cases) {
    Printers p;
    p.set_parallel(0, c.command);
    EXPECT_EQ(p.parallel_status(0), kPrnReady);  // not started by a look
    p.parallel_print(0, 'X');                    // started: the byte may still fit the pipe
    EXPECT_EQ(status_after_the_end(p, 0), kPrnFailed) << c.command;
    EXPECT_EQ(p.parallel_print(0, 'X'), kPrnFailed) << c.command;
    EXPECT_EQ(p.problem(0), c.reason);
    // The job that failed keeps the printer off line until a new attempt.
    p.end_job(0);
    EXPECT_EQ(p.wait_job(0, 0), JobState::kFailed);
    EXPECT_EQ(p.parallel_status(0), kPrnFailed) << c.command;
    EXPECT_EQ(p.problem(0), c.reason);
    p.retry(0);
    EXPECT_EQ(p.parallel_status(0), kPrnReady) << c.command;
  }
  // Dying while bytes are written.
  Printers p;
  p.set_parallel(0, "|head -c 10 >/dev/null");
  uint8_t r = kPrnReady;
  for (int i = 0; i < 1000000 && r != kPrnFailed; ++i) {
    r = p.parallel_print(0, 'X');
    if (r != kPrnReady) p.wait_ready(0, 10);
  }
  EXPECT_EQ(r, kPrnFailed);
  EXPECT_NE(p.problem(0), "");
}

// A command the shell cannot find is not ready before the job is begun:
// nothing is started to learn it, and a new attempt looks again.
TEST_F(PrintersTest, ACommandThatIsNotThereIsNotReadyAtOnce) {
  const std::string bin = m_dir + "/bin";
  fs::create_directory(bin);
  Printers p;
  p.set_parallel(0, "|" + bin + "/zt-spooler -d shack");
  EXPECT_EQ(p.parallel_status(0), kPrnFailed);
  EXPECT_EQ(p.problem(0), "|" + bin + "/zt-spooler -d shack: command not found");
  EXPECT_EQ(p.parallel_print(0, 'X'), kPrnFailed);
  EXPECT_FALSE(any_child());
  std::ofstream(bin + "/zt-spooler") << "#!/bin/sh\ncat >/dev/null\n";
  fs::permissions(bin + "/zt-spooler", fs::perms::owner_all);
  EXPECT_EQ(p.parallel_status(0), kPrnFailed);  // until the operator tries again
  p.retry(0);
  EXPECT_EQ(p.parallel_status(0), kPrnReady);
  EXPECT_EQ(p.problem(0), "");
  // Names the shell has of its own, and commands only a run can judge.
  for (const char* command : {"|exit 0", "|cd /tmp && cat", "|\"zt-spooler\"", "|$ZT_SPOOLER", "|PATH=/x zt-spooler"}) {
    Printers q;
    q.set_parallel(0, command);
    EXPECT_EQ(q.parallel_status(0), kPrnReady) << command;
  }
}

// A command that has all of a job and then fails (a spooler that refuses
// it: no such queue, no scheduler) has lost the print: the end of the job
// shows it, with the first line of the command's error output.
TEST_F(PrintersTest, AJobItsCommandFailsAfterItsEndIsAFailedPrint) {
  const std::string out = m_dir + "/got";
  struct Case {
    std::string command;
    JobState state;
    std::string reason;  // after the target and ": "
  } cases[] = {
      {"cat > " + out + "; exit 0", JobState::kDone, ""},
      {"cat > " + out + "; printf '\\n  lp: Error - The printer\\tor class does not exist.\\nmore\\n' >&2; exit 1",
       JobState::kFailed, "lp: Error - The printer or class does not exist."},
      {"cat > " + out + "; exit 5", JobState::kFailed, "command ended (status 5)"},
      {"cat > " + out + "; echo 'zt: cut off' >&2; kill -TERM $$", JobState::kFailed, "command killed (SIGTERM): zt: cut off"},
      // A flood of error output neither stops the command nor is kept whole.
      {"cat > " + out + "; head -c 300000 /dev/zero | tr '\\0' e >&2; exit 2", JobState::kFailed, std::string(160, 'e')},
  };
  for (const Case& c : cases) {
    Printers p;
    p.set_parallel(0, "|" + c.command);
    print(p, 0, "RYRY");
    p.end_job(0);
    JobState s = p.wait_job(0, 20000);
    EXPECT_EQ(s, c.state) << c.command;
    EXPECT_EQ(file_text(out), "RYRY") << c.command;  // the command had the whole job
    if (c.state == JobState::kDone) {
      EXPECT_EQ(p.problem(0), "");
      EXPECT_EQ(p.parallel_status(0), kPrnReady);
    } else {
      EXPECT_EQ(p.problem(0), "|" + c.command + ": " + c.reason);
      EXPECT_EQ(p.parallel_status(0), kPrnFailed);
    }
  }
}

// A job left to end on its own (an echo session's) is reaped later, and a
// failure found so is told once.
TEST_F(PrintersTest, ALaterFailureIsToldOnceByTheReaping) {
  Printers p;
  p.set_parallel(1, "|cat >/dev/null; echo 'zt: refused' >&2; exit 1");
  print(p, 1, "QST");
  p.end_job(1);
  unsigned told = 0;
  for (int i = 0; i < 2000 && !told; ++i) {
    told = p.reap_ended();
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(told, 2u);  // LPT2
  EXPECT_EQ(p.reap_ended(), 0u);
  EXPECT_EQ(p.problem(1), "|cat >/dev/null; echo 'zt: refused' >&2; exit 1: zt: refused");
  EXPECT_EQ(p.wait_job(1, 0), JobState::kFailed);
}

// A named pipe whose reader goes away: not ready, and said so.
TEST_F(PrintersTest, ANamedPipeWhoseReaderLeavesIsNotReady) {
  const std::string fifo = m_dir + "/printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Printers p;
  p.set_parallel(0, fifo);
  print(p, 0, "QRV");
  close(reader);
  EXPECT_EQ(p.parallel_status(0), kPrnFailed);
  EXPECT_EQ(p.problem(0), fifo + ": nothing reads the pipe");
  p.end_job(0);
  // A byte written after the reader left (EPIPE): the same words.
  reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  print(p, 0, "Q");
  close(reader);
  EXPECT_EQ(p.parallel_print(0, 'X'), kPrnFailed);
  EXPECT_EQ(p.problem(0), fifo + ": nothing reads the pipe");
}

// A command that takes nothing (a stalled spooler) fills its pipe: the
// printer is then busy, without blocking, and refuses bytes as busy.
TEST_F(PrintersTest, AFullPipeIsBusyWithoutBlocking) {
  Printers p;
  p.set_parallel(0, "|sleep 2");
  int taken = 0;
  uint8_t r = kPrnReady;
  while (r == kPrnReady && taken < 10000000) {
    r = p.parallel_print(0, 'X');
    taken += r == kPrnReady;
  }
  EXPECT_EQ(r, kPrnBusy | kPrnTimeout);
  EXPECT_GE(taken, 4096);
  EXPECT_EQ(p.parallel_status(0), kPrnBusy);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.wait_ready(0, 50));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(p.problem(0), "");
}

// A command that never ends does not hold the program's end up.
TEST_F(PrintersTest, ACommandThatHangsIsEndedAtClose) {
  Printers p;
  p.set_parallel(0, "|exec sleep 600");
  EXPECT_EQ(p.parallel_print(0, 'X'), kPrnReady);
  auto t0 = std::chrono::steady_clock::now();
  p.close_all();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

}  // namespace
}  // namespace zt
