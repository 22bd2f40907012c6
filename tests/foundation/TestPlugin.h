// A tiny processor on the plug-in base for the foundation's tests: a few parameters of every
// kind and a sine tone per held note, so hosts have something to compare.
#pragma once

#include "foundation/InternalPlugin.h"

#include <cmath>
#include <numbers>

namespace norva::testing {

// The parameters of the test processor: a float with a step, a skewed float, a choice, a
// switch and an integer.
inline juce::AudioProcessorValueTreeState::ParameterLayout testLayout(int extraFloats = 0) {
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"gain", 1}, "Gain", juce::NormalisableRange<float>(-24, 12, 0.1f), 0));
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"tone", 1}, "Tone", juce::NormalisableRange<float>(0.25f, 4, 0, 0.5f), 1));
  layout.add(std::make_unique<juce::AudioParameterChoice>(
      juce::ParameterID{"shape", 1}, "Shape", juce::StringArray{"Sine", "Square", "Saw"}, 0));
  layout.add(
      std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"mute", 1}, "Mute", false));
  layout.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"transpose", 1},
                                                       "Transpose", -24, 24, 0));
  for (int i = 0; i < extraFloats; ++i)
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"extra" + juce::String(i), 1}, "Extra " + juce::String(i),
        juce::NormalisableRange<float>(0, 1), 0.5f));
  return layout;
}

// The Info of an instrument with one stereo output.
inline foundation::InternalPlugin::Info testInfo() {
  foundation::InternalPlugin::Info info;
  info.name = "Test Tone";
  info.category = "Instrument";
  info.uniqueId = 0x4E560001;
  info.isInstrument = true;
  return info;
}

// A processor that plays a sine per held MIDI note at the "gain" level.
class TestPlugin : public foundation::InternalPlugin {
public:
  explicit TestPlugin(Info info = testInfo(), int extraFloats = 0)
      : InternalPlugin(std::move(info), testLayout(extraFloats)) {
    gain = parameter("gain");
  }

  void prepareToPlay(double newSampleRate, int) override { sampleRate = newSampleRate; }
  void releaseResources() override {}
  void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override {
    buffer.clear();
    const float level = juce::Decibels::decibelsToGain(gain->load());
    int start = 0;
    for (const auto event : midi) {
      render(buffer, start, event.samplePosition, level);
      start = event.samplePosition;
      const auto message = event.getMessage();
      if (message.isNoteOn())
        note = message.getNoteNumber();
      else if (message.isNoteOff() && message.getNoteNumber() == note)
        note = -1;
    }
    render(buffer, start, buffer.getNumSamples(), level);
  }

  // Updates the host with the current parameter values (used after setting them directly).
  void set(const char* id, float plain) {
    auto* each = getParameterState().getParameter(id);
    each->setValueNotifyingHost(each->convertTo0to1(plain));
  }
  // A parameter's plain value.
  float value(const char* id) const { return parameter(id)->load(); }

private:
  void render(juce::AudioBuffer<float>& buffer, int from, int to, float level) {
    if (note < 0)
      return;
    const double step = 2.0 * std::numbers::pi * 440.0 * std::exp2((note - 69) / 12.0) / sampleRate;
    for (int i = from; i < to; ++i) {
      const auto sample = static_cast<float>(std::sin(phase)) * level * 0.25f;
      for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.setSample(channel, i, sample);
      phase += step;
    }
  }

  std::atomic<float>* gain = nullptr;
  double sampleRate = 48000.0;
  double phase = 0.0;
  int note = -1;
};

} // namespace norva::testing
