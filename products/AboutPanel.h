// The small panel about a product: its name, version and credits, and a link to the maker's
// website. Shown in a call-out bubble.
#pragma once

#include "products/ProductProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::products {

// A read-only text of the product's details above a link to the website.
class AboutPanel : public juce::Component {
public:
  // The maker's website behind the link.
  static constexpr const char* website = "https://norvakelm.com/";
  // The product version shown in the text.
  static const juce::String version;

  // A panel of 460 x 300 pixels about the processor's product.
  explicit AboutPanel(const ProductProcessor& processor);
  // A panel showing `details` (as text() makes them) above the link.
  explicit AboutPanel(const juce::String& details);
  ~AboutPanel() override;

  // Opens a panel in a call-out bubble pointing at `anchor`, inside the anchor's top-level
  // window; the bubble owns the panel and deletes it when dismissed.
  static void show(const ProductProcessor& processor, juce::Component& anchor);
  // The same with the details already made.
  static void show(const juce::String& details, juce::Component& anchor);

  // The product name, the translated version line, an empty line, the credits lines and an
  // empty line, joined with line feeds.
  static juce::String text(const ProductProcessor& processor);

  // The link along the bottom of the inner area, the text above it.
  void resized() override;

  // The text field.
  juce::TextEditor& getTextField() noexcept { return textField; }
  // The link button.
  juce::HyperlinkButton& getLink() noexcept { return link; }

private:
  juce::TextEditor textField;
  juce::HyperlinkButton link;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutPanel)
};

} // namespace norva::products
