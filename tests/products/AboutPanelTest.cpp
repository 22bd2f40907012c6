// The about panel: its text for products with and without credits, in English and German,
// its link, its layout at every size and the call-out bubble it opens in. A picture of it
// stays in build/test-output/ui/about.png.
#include "products/AboutPanel.h"
#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/Translator.h"
#include "tests/foundation/TestPlugin.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <NorvaProductsCommonTranslations.h>

#include <gtest/gtest.h>

namespace norva::products {
namespace {

// A product with the test tone's parameters and the given credits.
class CreditedProduct : public ProductProcessor {
public:
  // The product's info and parameters come from the test plugin's helpers under the id
  // "test-tone"; only the credits vary between products.
  explicit CreditedProduct(juce::StringArray lines)
      : ProductProcessor(testing::testInfo(), "test-tone", testing::testLayout()),
        credits(std::move(lines)) {}

  juce::StringArray getCredits() const override { return credits; }
  void prepareToPlay(double, int) override {}
  void releaseResources() override {}
  // The output is silence, because these tests only build the panel and never run audio.
  void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override {
    buffer.clear();
  }

private:
  juce::StringArray credits;
};

// The GUI initialiser has to exist before any component is made or any message is pumped.
class About : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(About, TextIsNameVersionAndCredits) {
  // The text is the name line, the version line and a blank line, which stays even with no
  // credits; each credit then ends with its own newline, so {"One.", "Two."} adds "One.\nTwo.\n".
  const struct {
    juce::StringArray credits;
    const char* text;
  } cases[] = {
      {{}, "Test Tone\nVersion 1.0.0\n\n"},
      {{"Made of sines."}, "Test Tone\nVersion 1.0.0\n\nMade of sines.\n"},
      {{"One.", "Two."}, "Test Tone\nVersion 1.0.0\n\nOne.\nTwo.\n"},
  };
  for (const auto& c : cases) {
    CreditedProduct product(c.credits);
    // The static text and the field of a panel built from the same product must match.
    EXPECT_EQ(AboutPanel::text(product), c.text);
    AboutPanel panel(product);
    EXPECT_EQ(panel.getTextField().getText(), c.text);
  }
}

TEST_F(About, GermanVersionLineAndLinkTooltip) {
  // The destructor clears the process-wide mappings even when an assertion returns early, so later
  // tests start in English again.
  struct Restore {
    ~Restore() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
  } restore;
  auto tables = foundation::i18n::foundationTranslations();
  int size = 0;
  // The products-common German table is read from the embedded resource by name, and the call
  // fills in its size.
  const char* data = NorvaProductsCommonTranslations::getNamedResource("de_txt", size);
  tables.push_back({foundation::i18n::Language::german, size, data});
  foundation::i18n::Translator::apply(foundation::i18n::Language::german, tables);

  CreditedProduct product({});
  AboutPanel panel(product);
  // The expected text is the same as in English, while the tooltip checked next is German.
  EXPECT_EQ(panel.getTextField().getText(), "Test Tone\nVersion 1.0.0\n\n");
  EXPECT_EQ(panel.getLink().getTooltip(),
            juce::String::fromUTF8("\xc3\x96"
                                   "ffnet die Website in Ihrem Browser"));
}

TEST_F(About, AReadOnlyTextAboveALinkToTheWebsite) {
  CreditedProduct product({"Made of sines."});
  AboutPanel panel(product);
  EXPECT_EQ(panel.getWidth(), 460);
  EXPECT_EQ(panel.getHeight(), 300);

  auto& field = panel.getTextField();
  EXPECT_TRUE(field.isMultiLine());
  EXPECT_TRUE(field.isReadOnly());
  EXPECT_FALSE(field.isCaretVisible());
  // The field's background colour is compared exactly, because the picture test counts pixels of
  // this same colour.
  EXPECT_EQ(field.findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xff1a1b1e));
  EXPECT_EQ(field.findColour(juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);

  auto& link = panel.getLink();
  EXPECT_EQ(link.getURL().toString(false), AboutPanel::website);
  // The button shows only the domain of the website, which has no slash, while the link opens the
  // full address.
  EXPECT_EQ(link.getButtonText(), juce::URL(AboutPanel::website).getDomain());
  EXPECT_FALSE(link.getButtonText().contains("/"));
  EXPECT_EQ(link.getTooltip(), "Opens the website in your browser");
}

TEST_F(About, LayoutAtEverySize) {
  CreditedProduct product({});
  AboutPanel panel(product);
  // At 460x300 a 10-pixel margin leaves 440 by 280: the link takes the bottom 22 (y 268), a
  // 6-pixel gap follows, and the text gets 252. At 100x48 the text is 28 - 22 - 6 = 0 high. At
  // 100x40 the link shrinks to the 20 left, and at 15x15 every size drops to 0.
  const struct {
    int width, height;
    juce::Rectangle<int> text, link;
  } cases[] = {
      {460, 300, {10, 10, 440, 252}, {10, 268, 440, 22}},
      {100, 40, {10, 10, 80, 0}, {10, 10, 80, 20}},
      {100, 48, {10, 10, 80, 0}, {10, 16, 80, 22}},
      {100, 50, {10, 10, 80, 2}, {10, 18, 80, 22}},
      {15, 15, {10, 10, 0, 0}, {10, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(juce::String(c.width) + "x" + juce::String(c.height));
    panel.setSize(c.width, c.height);
    EXPECT_EQ(panel.getTextField().getBounds(), c.text);
    EXPECT_EQ(panel.getLink().getBounds(), c.link);
  }
}

// The anchor sits at (150, 10) inside a holder at (500, 20), so in window coordinates it is at
// (650, 30).
TEST_F(About, OpensInABubbleThatOwnsIt) {
  CreditedProduct product({"Made of sines."});
  juce::Component window;
  window.setBounds(0, 0, 800, 600);
  juce::Component holder;
  holder.setBounds(500, 20, 200, 60);
  window.addAndMakeVisible(holder);
  juce::TextButton anchor("About");
  anchor.setBounds(150, 10, 40, 24);
  holder.addAndMakeVisible(anchor);

  // Messages are pumped before the window's children are searched for the call-out box.
  AboutPanel::show(product, anchor);
  testing::pumpMessages();
  juce::CallOutBox* bubble = nullptr;
  for (auto* child : window.getChildren())
    if (auto* box = dynamic_cast<juce::CallOutBox*>(child))
      bubble = box;
  ASSERT_NE(bubble, nullptr);
  AboutPanel* shown = nullptr;
  for (auto* child : bubble->getChildren())
    if (auto* panel = dynamic_cast<AboutPanel*>(child))
      shown = panel;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->getTextField().getText(), AboutPanel::text(product));
  // The bubble points at the anchor: it sits just below or above it, overlapping it across.
  const auto target = juce::Rectangle<int>(650, 30, 40, 24);
  EXPECT_TRUE(bubble->getBounds().getHorizontalRange().intersects(target.getHorizontalRange()))
      << bubble->getBounds().toString().toStdString();

  // The safe pointer becomes null once the box is deleted. After the dismissal and a pump, the
  // holder is the window's only child.
  juce::Component::SafePointer<juce::CallOutBox> watched(bubble);
  bubble->dismiss();
  testing::pumpMessages();
  EXPECT_EQ(watched.getComponent(), nullptr);
  EXPECT_EQ(window.getNumChildComponents(), 1);
}

TEST_F(About, Picture) {
  CreditedProduct product({"Physically modelled piano: hammers, strings, soundboard, case and "
                           "room computed sample by sample, without recorded samples."});
  AboutPanel panel(product);
  testing::Stage stage(panel, 460, 300);
  for (float scale : {1.0f, 2.0f}) {
    // A snapshot at scale 2 has four times the pixels, so the threshold grows with the square of
    // the scale: 82,800 pixels at 1x and 331,200 at 2x.
    const auto image = stage.snapshot("about", scale);
    // The text field's background fills most of the panel.
    EXPECT_GT(testing::countPixels(image, juce::Colour(0xff1a1b1e)),
              juce::roundToInt(0.6f * 460 * 300 * scale * scale));
  }
}

} // namespace
} // namespace norva::products
