#include "platform/linux/ptt_hamlib.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/linux/serial_release.h"
#include "platform/linux/serial_take.h"

namespace zt {

namespace {

// Hamlib writes its tracing to stderr, over the screen: keep it quiet.
int quiet(enum rig_debug_level_e, rig_ptr_t, const char*, va_list) { return 0; }

std::string hamlib_error(int code) {
  const char* text = rigerror(code);
  std::string s = text ? text : "error";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  // rigerror may carry a trace of lines; its last line says what failed.
  if (size_t nl = s.rfind('\n'); nl != std::string::npos) s = s.substr(nl + 1);
  return s;
}

// Returns whether a TCP connection to the port on the loopback is refused:
// nothing listens there.
bool nothing_listens(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool refused = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

}  // namespace

// Hamlib's own words are its error codes' ("IO error", "Invalid
// parameter"), which name neither the cause nor a way out; where the cause
// can be found out, it is said instead. `full`: at start (a line on stderr,
// with what to do); otherwise the short form for row 17.
std::string HamlibPtt::explain(int code, bool full) const {
  const bool daemon = m_config.kind == PushToTalkConfig::Kind::kRigctld;
  if (daemon && nothing_listens(m_config.port)) {
    if (!full) return "nothing listens there";
    const std::string port = m_config.port == 4532 ? "" : " -t " + std::to_string(m_config.port);
    return "nothing listens on 127.0.0.1:" + std::to_string(m_config.port) +
           "; start Hamlib's rig daemon first, e.g. rigctld -m MODEL -r DEVICE -T 127.0.0.1" + port;
  }
  if (!daemon && code == -RIG_EIO && !m_config.device.empty() && m_config.device[0] == '/') {
    // A control line that cannot be opened (Hamlib says "IO error" for all).
    struct stat st;
    if (stat(m_config.device.c_str(), &st) != 0) return tty_error_reason(errno);
    if (access(m_config.device.c_str(), R_OK | W_OK) != 0) return tty_error_reason(errno);
  }
  if (code == -RIG_EINVAL && daemon)
    return full ? "the daemon keys no PTT (Invalid parameter): start rigctld with -P RIG, the rig's own command"
                : "the daemon keys no PTT (-P RIG)";
  if (code == -RIG_EINVAL && m_rig && m_rig->caps->ptt_type == RIG_PTT_NONE) {
    const std::string model = std::to_string(m_config.model);
    if (!m_rig->caps->set_ptt)
      return full ? "Hamlib's model " + model + " has no PTT command; key by --ptt rts:DEVICE or dtr:DEVICE, or by VOX"
                  : "the model has no PTT command";
    return full ? "Hamlib's model " + model + " keys no PTT unless told (Invalid parameter): run rigctld -m " + model +
                      " -r " + m_config.device + " -P RIG and use --ptt rigctld"
                : "the model keys no PTT (-P RIG)";
  }
  return hamlib_error(code);
}

HamlibPtt::HamlibPtt(const PushToTalkConfig& config) : m_config(config) {
  if (config.kind == PushToTalkConfig::Kind::kRigctld) {
    m_label = "push-to-talk rigctld on port " + std::to_string(config.port);
  } else {
    m_label = "push-to-talk hamlib:" + std::to_string(config.model) + " on " + config.device;
  }
}

std::string HamlibPtt::open() {
  if (m_rig) return "";
  rig_set_debug(RIG_DEBUG_NONE);
  rig_set_debug_callback(quiet, nullptr);
  bool daemon = m_config.kind == PushToTalkConfig::Kind::kRigctld;
  rig_model_t model = daemon ? RIG_MODEL_NETRIGCTL : static_cast<rig_model_t>(m_config.model);
  RIG* rig = rig_init(model);
  if (!rig) return m_label + ": Hamlib knows no rig model " + std::to_string(model);
  // The daemon only on this machine: its port carries no authentication.
  std::string path = daemon ? "127.0.0.1:" + std::to_string(m_config.port) : m_config.device;
  int r = rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), path.c_str());
  if (r == RIG_OK && m_config.speed > 0)
    r = rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), std::to_string(m_config.speed).c_str());
  if (r == RIG_OK) r = rig_open(rig);
  if (r == RIG_OK) r = rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF);  // never keyed at start
  if (r != RIG_OK) {
    m_rig = rig;  // for explain()
    std::string why = explain(r, true);
    m_rig = nullptr;
    rig_close(rig);
    rig_cleanup(rig);
    return m_label + ": " + why;
  }
  m_rig = rig;
  m_rig_open = true;
  m_wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake_fd < 0 || pipe2(m_done_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return m_label + ": out of descriptors";
  m_thread = std::thread([this] { run(); });
  m_unkey_slot = serial_release::add_unkey(unkey_at_exit, this);
  return "";
}

HamlibPtt::~HamlibPtt() {
  serial_release::remove_unkey(m_unkey_slot);
  if (m_thread.joinable()) {
    {
      std::lock_guard g(m_lock);
      m_want = false;
      m_stop = true;
    }
    wake();
    m_thread.join();
  }
  if (m_rig) {
    if (m_rig_open) rig_close(m_rig);
    rig_cleanup(m_rig);
  }
  for (int fd : {m_wake_fd, m_done_pipe[0], m_done_pipe[1]})
    if (fd >= 0) ::close(fd);
}

void HamlibPtt::wake() {
  uint64_t one = 1;
  if (m_wake_fd >= 0) (void)!::write(m_wake_fd, &one, sizeof one);
}

void HamlibPtt::set(bool keyed) {
  {
    std::lock_guard g(m_lock);
    m_want = keyed;
  }
  wake();
}

std::string HamlibPtt::problem() const {
  std::lock_guard g(m_lock);
  return m_problem;
}

void HamlibPtt::unkey_at_exit(void* self) {
  // Async-signal-safe: an atomic, a write and a poll.
  auto* me = static_cast<HamlibPtt*>(self);
  me->m_last_call.store(true);
  me->wake();
  pollfd p{me->m_done_pipe[0], POLLIN, 0};
  poll(&p, 1, 2000);
}

void HamlibPtt::run() {
  // Signals are served by the other threads, which may wait for this one.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  bool keyed = false;  // as the rig was last told
  bool failing = false;
  while (true) {
    bool want, stop;
    {
      std::lock_guard g(m_lock);
      want = m_want;
      stop = m_stop;
    }
    bool last = m_last_call.load();
    if (last) want = false;
    if (want != keyed || failing) {  // after a failure the rig's state is not known
      // A rig that failed is closed, and opened again for the next try:
      // a daemon started again or a control line plugged in again is a
      // new connection.
      int r = m_rig_open ? RIG_OK : rig_open(m_rig);
      m_rig_open = r == RIG_OK;
      if (r == RIG_OK) r = rig_set_ptt(m_rig, RIG_VFO_CURR, want ? RIG_PTT_ON : RIG_PTT_OFF);
      if (r != RIG_OK && m_rig_open) {
        rig_close(m_rig);
        m_rig_open = false;
      }
      failing = r != RIG_OK;
      if (!failing) keyed = want;
      // Outside the lock: finding out the cause may take a connection.
      std::string problem = failing ? m_label + ": " + explain(r, false) + "; retrying" : std::string();
      std::lock_guard g(m_lock);
      m_problem = std::move(problem);
    }
    if (last) {
      char b = 1;
      (void)!::write(m_done_pipe[1], &b, 1);
      return;
    }
    if (stop) return;  // unkeyed above, or tried once
    pollfd p{m_wake_fd, POLLIN, 0};
    if (poll(&p, 1, failing ? 1000 : -1) > 0) {
      uint64_t n;
      (void)!::read(m_wake_fd, &n, sizeof n);
    }
  }
}

}  // namespace zt
