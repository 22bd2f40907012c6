/*
 * Composes a product's name, version and credits into text and shows it in a call-out bubble. The
 * text goes in a read-only text field above a link to the website. The overloads taking a
 * processor only build the text with text() and pass it on, so a panel can also be made straight
 * from a string. show() creates a new panel for every call and hands it to the bubble.
 */
#include "products/AboutPanel.h"

#include "foundation/JuceCompat.h"
#include "foundation/i18n/Text.h"

#include <algorithm>

namespace norva::products {
namespace {

constexpr int panelWidth = 460;
constexpr int kPanelHeight = 300;
constexpr int kInnerMargin = 10;
constexpr int kLinkHeight = 22;
constexpr int kLinkGap = 6;
constexpr float kTextHeight = 13.0f;
// The window background behind the text.
const juce::Colour textBackground{0xff1a1b1e};

} // namespace

// The build passes the project's version, the one the plug-ins report to their hosts.
const juce::String AboutPanel::version{NORVA_PRODUCT_VERSION};

AboutPanel::AboutPanel(const ProductProcessor& processor) : AboutPanel(text(processor)) {}

AboutPanel::AboutPanel(const juce::String& details)
    : link(juce::URL(website).getDomain(), juce::URL(website)) {
  // Multi-line with word wrap, and scroll bars for long credits.
  textField.setMultiLine(true, true);
  textField.setReadOnly(true);
  textField.setCaretVisible(false);
  textField.setScrollbarsShown(true);
  textField.setFont(foundation::compat::font(kTextHeight));
  textField.setColour(juce::TextEditor::backgroundColourId, textBackground);
  textField.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
  // The false sends no change notification.
  textField.setText(details, false);
  addAndMakeVisible(textField);

  link.setTooltip(juce::translate("Opens the website in your browser"));
  addAndMakeVisible(link);

  setSize(panelWidth, kPanelHeight);
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::show(const ProductProcessor& processor, juce::Component& anchor) {
  show(text(processor), anchor);
}

void AboutPanel::show(const juce::String& details, juce::Component& anchor) {
  auto* top = anchor.getTopLevelComponent();
  // The anchor's bounds are converted into the top-level component's coordinates, because the
  // bubble is placed inside that component.
  const auto area = top->getLocalArea(&anchor, anchor.getLocalBounds());
  // The call-out box takes ownership of the new panel.
  juce::CallOutBox::launchAsynchronously(std::make_unique<AboutPanel>(details), area, top);
}

juce::String AboutPanel::text(const ProductProcessor& processor) {
  juce::StringArray lines;
  lines.add(processor.getName());
  // The placeholder is filled after translating, so a translation can move {version} within its
  // sentence.
  lines.add(foundation::i18n::format(juce::translate("Version {version}"), {{"version", version}}));
  lines.add({});
  lines.addArray(processor.getCredits());
  lines.add({});
  return lines.joinIntoString("\n");
}

void AboutPanel::resized() {
  auto inner = getLocalBounds().reduced(kInnerMargin);
  // At 300 pixels high, the inner area is 280: the link takes the bottom 22, the gap 6 and the
  // text field 252. The min() calls keep each cut within what is left on very small sizes.
  link.setBounds(inner.removeFromBottom(std::min(kLinkHeight, inner.getHeight())));
  inner.removeFromBottom(std::min(kLinkGap, inner.getHeight()));
  textField.setBounds(inner);
}

} // namespace norva::products
