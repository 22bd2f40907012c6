// Checks of raw MIDI bytes from files and hosts before anything indexes a table with them.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace norva::piano {

// False for a channel voice message (status 0x80 to 0xEF) that is shorter than its kind or
// whose data bytes are not all below 128; true for everything else. The framework's file
// reader and host wrappers pass data bytes on unmasked, so a damaged file turns `9F FF 40`
// into "note 255", which would index past every per-note table.
inline bool hasIntactChannelData(const std::uint8_t* data, int size) noexcept {
  if (data == nullptr || size < 1)
    return true;
  const std::uint8_t status = data[0];
  if (status < 0x80 || status >= 0xf0)
    return true;
  // Program change and channel pressure carry one data byte, the other kinds two.
  const int kind = status & 0xf0;
  const int length = kind == 0xc0 || kind == 0xd0 ? 2 : 3;
  if (size < length)
    return false;
  for (int i = 1; i < length; ++i)
    if (data[i] >= 0x80)
      return false;
  return true;
}

// The same check on a framework message.
inline bool hasIntactChannelData(const juce::MidiMessage& message) noexcept {
  return hasIntactChannelData(message.getRawData(), message.getRawDataSize());
}

} // namespace norva::piano
