// The editor of a product without one of its own: the framework's generic parameter editor.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace norva::products {

// A window filled by the generic parameter editor of the processor.
class ProductEditor : public juce::AudioProcessorEditor {
public:
  // Window width in pixels: room for the generic editor's sliders and their labels.
  static constexpr int defaultWidth = 520;
  // Window height in pixels: about a dozen parameter rows before the editor scrolls.
  static constexpr int defaultHeight = 464;

  // An editor for the processor, sized 520 x 464.
  explicit ProductEditor(juce::AudioProcessor& owner);
  ~ProductEditor() override;

  // Gives the generic editor the whole area.
  void resized() override;

  // The generic parameter editor inside.
  juce::GenericAudioProcessorEditor& getGenericEditor() noexcept { return genericEditor; }

private:
  juce::GenericAudioProcessorEditor genericEditor;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProductEditor)
};

} // namespace norva::products
