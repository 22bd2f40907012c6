// The sample rates the command-line tools render at: the rates hosts run.
#pragma once

#include <array>

namespace norva::tools {

// 44.1, 48, 88.2, 96, 176.4 and 192 kHz.
inline constexpr std::array<double, 6> kSampleRates{44100.0, 48000.0,  88200.0,
                                                    96000.0, 176400.0, 192000.0};

// Whether the tools render at this rate.
inline bool isSupportedRate(double rate) {
  for (const double supported : kSampleRates)
    if (rate == supported)
      return true;
  return false;
}

} // namespace norva::tools
