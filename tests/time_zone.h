#pragma once
// A time zone for a test: TZ set (and tzset() called) while the object
// lives, TZ as it was again at its end, however the test ends.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace zt {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = getenv("TZ")) m_saved = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_saved) setenv("TZ", m_saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> m_saved;
};

}  // namespace zt
