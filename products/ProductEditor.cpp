#include "products/ProductEditor.h"

namespace norva::products {

ProductEditor::ProductEditor(juce::AudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), genericEditor(owner) {
  addAndMakeVisible(genericEditor);
  setSize(defaultWidth, defaultHeight);
}

ProductEditor::~ProductEditor() = default;

void ProductEditor::resized() {
  genericEditor.setBounds(getLocalBounds());
}

} // namespace norva::products
