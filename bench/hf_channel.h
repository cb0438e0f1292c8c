#pragma once
// An HF channel for the modem benchmarks: the two-path model of
// ionospheric propagation (Watterson), each path a Rayleigh-fading tap
// whose gain is complex Gaussian noise with a Gaussian Doppler spectrum,
// the second path a fixed delay after the first, the two of equal mean
// power. The conditions are those usually quoted for HF modems (CCIR
// Rec. 520): the delay between the paths and the Doppler spread (twice
// the standard deviation of each tap's spectrum).
//
// The signal is real audio; each path's gain acts on its analytic signal,
// so that the fading turns phase as well as amplitude, and the real part
// is what comes out. The mean power of what comes out is that of what
// went in.
#include <complex>
#include <cstdint>
#include <vector>

namespace zt::bench {

struct FadingProfile {
  const char* name;
  double delay_ms;   // between the two paths
  double spread_hz;  // Doppler spread of each path, 2 sigma
};

inline constexpr FadingProfile kGoodChannel{"good", 0.5, 0.1};
inline constexpr FadingProfile kModerateChannel{"moderate", 1.0, 0.5};
inline constexpr FadingProfile kPoorChannel{"poor", 2.0, 1.0};
inline constexpr FadingProfile kFlutterChannel{"flutter", 0.5, 10.0};
inline constexpr FadingProfile kSelectiveChannel{"selective", 3.0, 1.0};
inline constexpr FadingProfile kFadingProfiles[] = {kGoodChannel, kModerateChannel, kPoorChannel, kFlutterChannel,
                                                    kSelectiveChannel};

// Returns the analytic signal of real samples (the real part is the
// signal, the imaginary part its Hilbert transform), for audio well inside
// 0 .. rate / 2.
std::vector<std::complex<float>> analytic_signal(const std::vector<float>& s);

// Returns n samples at the given rate of one Rayleigh tap's gain: complex
// Gaussian with mean power 1 and a Gaussian power spectrum of standard
// deviation spread_hz / 2.
std::vector<std::complex<float>> rayleigh_tap(size_t n, double rate, double spread_hz, uint64_t seed);

// Passes the signal through the two-path channel, in place.
void watterson(std::vector<float>& s, double rate, const FadingProfile& profile, uint64_t seed);

}  // namespace zt::bench
