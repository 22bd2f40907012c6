#include "tools/stress/PlayingGenerator.h"

#include "piano/processor/PianoParameters.h"
#include "piano/processor/PianoProcessor.h"

#include <algorithm>
#include <cstring>

namespace norva::piano::stress {
namespace {

constexpr int kLowestKey = 21;   // A0
constexpr int kHighestKey = 108; // C8

} // namespace

PlayingGenerator::PlayingGenerator(Character kind, std::uint32_t seed, double sampleRate,
                                   const char* lockedParameter)
    : character(kind), random(seed), rate(sampleRate), locked(lockedParameter) {}

int PlayingGenerator::uniform(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

bool PlayingGenerator::chance(double probability) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(random) < probability;
}

int PlayingGenerator::heldKeys() const noexcept {
  return static_cast<int>(std::count(held.begin(), held.end(), true));
}

void PlayingGenerator::noteOn(juce::MidiBuffer& midi, int key, int velocity, int at) {
  midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(velocity)), at);
  held[static_cast<std::size_t>(key)] = true;
}

void PlayingGenerator::noteOff(juce::MidiBuffer& midi, int key, int at) {
  midi.addEvent(juce::MidiMessage::noteOff(1, key, static_cast<juce::uint8>(uniform(0, 127))), at);
  held[static_cast<std::size_t>(key)] = false;
}

void PlayingGenerator::releaseEverything(juce::MidiBuffer& midi) {
  for (int key = 0; key < 128; ++key)
    if (held[static_cast<std::size_t>(key)])
      noteOff(midi, key, 0);
  pendingOffs.clear();
  glissandoKey = -1;
  for (int controller : {64, 66, 67})
    midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, 0), 0);
}

void PlayingGenerator::moveParameters(PianoProcessor& processor) {
  auto& tree = processor.getParameterState();
  // A storm moves a third of the parameters, each to an end or anywhere; music moves one
  // voicing or body parameter a little, and rarely the model.
  for (const auto& spec : kParameterTable) {
    if (locked != nullptr && std::strcmp(spec.id, locked) == 0)
      continue;
    auto* parameter = tree.getParameter(spec.id);
    if (character == Character::storm) {
      if (!chance(0.33))
        continue;
      const int where = uniform(0, 2);
      const float normalised = where == 0   ? 0.0f
                               : where == 1 ? 1.0f
                                            : std::uniform_real_distribution<float>(0, 1)(random);
      parameter->setValueNotifyingHost(normalised);
    } else {
      const bool isModel = std::strcmp(spec.id, paramId::model) == 0;
      if (!chance(isModel ? 0.02 : 0.05))
        continue;
      const float moved =
          parameter->getValue() + std::uniform_real_distribution<float>(-0.1f, 0.1f)(random);
      parameter->setValueNotifyingHost(isModel ? static_cast<float>(uniform(0, 2)) / 2.0f
                                               : std::clamp(moved, 0.0f, 1.0f));
    }
  }
}

void PlayingGenerator::stormEvents(juce::MidiBuffer& midi, int length) {
  // About 40 events a second of each kind, placed anywhere in the block.
  const double perSample = 40.0 / rate;
  const int events = std::max(1, static_cast<int>(perSample * length + 0.5));
  for (int e = 0; e < events; ++e) {
    const int at = uniform(0, length - 1);
    switch (uniform(0, 9)) {
    case 0:
    case 1:
    case 2: // any key, any velocity
      noteOn(midi, uniform(kLowestKey, kHighestKey), uniform(1, 127), at);
      break;
    case 3: { // a repeated note: struck again while still down
      const int key = uniform(kLowestKey, kHighestKey);
      noteOn(midi, key, uniform(1, 127), at);
      noteOn(midi, key, uniform(1, 127), std::min(length - 1, at + uniform(0, 64)));
      break;
    }
    case 4: // a glissando starts (or goes on)
      if (glissandoKey < 0) {
        glissandoKey = uniform(kLowestKey, kHighestKey);
        glissandoStep = chance(0.5) ? 1 : -1;
      }
      break;
    case 5: // let a key go
      for (int tries = 0; tries < 8; ++tries) {
        const int key = uniform(kLowestKey, kHighestKey);
        if (held[static_cast<std::size_t>(key)]) {
          noteOff(midi, key, at);
          break;
        }
      }
      break;
    case 6: // the sustain pedal anywhere in its travel
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, uniform(0, 127)), at);
      break;
    case 7:
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 67, chance(0.5) ? 127 : 0), at);
      break;
    case 8:
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 66, chance(0.5) ? 127 : 0), at);
      break;
    default: // a chord of up to ten keys, released a little later
      for (int k = uniform(2, 10); k > 0; --k) {
        const int key = uniform(kLowestKey, kHighestKey);
        noteOn(midi, key, uniform(40, 127), at);
        pendingOffs.emplace_back(clock + at + uniform(100, static_cast<int>(rate)), key);
      }
      break;
    }
  }
  // The glissando: a key every 15 ms, each let go after 30 ms.
  if (glissandoKey >= 0) {
    const int step = std::max(1, static_cast<int>(rate * 0.015));
    for (int at = static_cast<int>((step - clock % step) % step); at < length; at += step) {
      noteOn(midi, glissandoKey, uniform(60, 120), at);
      pendingOffs.emplace_back(clock + at + 2 * step, glissandoKey);
      glissandoKey += glissandoStep;
      if (glissandoKey < kLowestKey || glissandoKey > kHighestKey) {
        glissandoKey = -1;
        break;
      }
    }
  }
  // Too many keys down for too long is not a storm but a wall: let most of them go.
  if (heldKeys() > 40)
    for (int key = kLowestKey; key <= kHighestKey; ++key)
      if (held[static_cast<std::size_t>(key)] && chance(0.7))
        noteOff(midi, key, length - 1);
}

void PlayingGenerator::musicEvents(juce::MidiBuffer& midi, int length) {
  // A phrase every 0.2 to 1.5 s: a chord or a run of a few notes, pedalled now and then.
  while (nextPhrase < clock + length) {
    const int at = static_cast<int>(std::max<std::int64_t>(0, nextPhrase - clock));
    const int root = uniform(28, 88);
    const int velocity = uniform(30, 115);
    const auto hold = static_cast<std::int64_t>(rate * (0.15 + 1.2 * chance(0.3)));
    if (chance(0.4)) {
      for (int interval : {0, 4, 7, 12})
        if (root + interval <= kHighestKey) {
          noteOn(midi, root + interval, velocity, at);
          pendingOffs.emplace_back(nextPhrase + hold, root + interval);
        }
    } else {
      const auto spacing = static_cast<std::int64_t>(rate * 0.12);
      for (int n = 0; n < 4; ++n) {
        const int key = std::min(kHighestKey, root + 2 * n);
        pendingOffs.emplace_back(nextPhrase + n * spacing, -key - 1000); // a delayed note-on
        pendingOffs.emplace_back(nextPhrase + n * spacing + hold, key);
      }
    }
    if (chance(0.3))
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, chance(0.6) ? 127 : 0), at);
    if (chance(0.05))
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 67, chance(0.5) ? 127 : 0), at);
    nextPhrase += static_cast<std::int64_t>(rate * (0.2 + 1.3 * uniform(0, 100) / 100.0));
  }
}

void PlayingGenerator::next(PianoProcessor& processor, juce::MidiBuffer& midi, int length) {
  if (clock >= nextParameterMove) {
    moveParameters(processor);
    const double seconds = character == Character::storm ? 0.05 + 0.3 * uniform(0, 100) / 100.0
                                                         : 2.0 + 8.0 * uniform(0, 100) / 100.0;
    nextParameterMove = clock + static_cast<std::int64_t>(rate * seconds);
  }
  if (character == Character::storm)
    stormEvents(midi, length);
  else
    musicEvents(midi, length);

  // Delayed events due in this block (note-offs; music's delayed note-ons as -key-1000).
  for (auto it = pendingOffs.begin(); it != pendingOffs.end();) {
    if (it->first >= clock + length) {
      ++it;
      continue;
    }
    const int at = static_cast<int>(std::max<std::int64_t>(0, it->first - clock));
    if (it->second <= -1000)
      noteOn(midi, -it->second - 1000, uniform(40, 100), at);
    else
      noteOff(midi, it->second, at);
    it = pendingOffs.erase(it);
  }
  clock += length;
}

} // namespace norva::piano::stress
