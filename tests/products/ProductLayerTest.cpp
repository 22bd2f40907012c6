// The product layer: start-up in the shared language, re-applying it when a window opens,
// choosing a language, and the generic product editor.
#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/SharedSettings.h"
#include "foundation/i18n/Translator.h"
#include "products/ProductEditor.h"
#include "products/ProductLanguage.h"
#include "products/ProductProcessor.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace norva::products {
namespace {

using foundation::i18n::Language;
using foundation::i18n::TranslationTable;
using foundation::i18n::TranslationTables;

// A product table that translates the test parameter's name and overrides a foundation text.
constexpr const char* productTableText = "language: German\n"
                                         "countries: de at ch li lu\n"
                                         "\n"
                                         "\"Test gain\" = \"Testpegel\"\n"
                                         "\"Parameters\" = \"Produktparameter\"\n";

TranslationTables productTables() {
  return {TranslationTable{Language::german, static_cast<int32_t>(std::strlen(productTableText)),
                           productTableText}};
}

foundation::InternalPlugin::Info productInfo() {
  foundation::InternalPlugin::Info info;
  info.name = "Test Product";
  info.category = "Instrument";
  info.uniqueId = 0x4E560002;
  info.isInstrument = true;
  return info;
}

// A product whose single parameter name goes through the translation layer when it is made.
class TestProduct : public ProductProcessor {
public:
  TestProduct() : ProductProcessor(productInfo(), "test-product", layout()) {}

  static juce::AudioProcessorValueTreeState::ParameterLayout layout() {
    juce::AudioProcessorValueTreeState::ParameterLayout result;
    result.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"gain", 1}, juce::translate("Test gain"),
        juce::NormalisableRange<float>(-24, 12), 0));
    return result;
  }

  void prepareToPlay(double, int) override {}
  void releaseResources() override {}
  void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

  juce::String parameterName() { return getParameters()[0]->getName(64); }
};

// Gives the test its own home folder (the shared settings live below it) and resets the
// process-wide translations afterwards.
class ProductLayer : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME"))
      previousHome = home;
    ::setenv("HOME", scratch.get().getFullPathName().toRawUTF8(), 1);
  }
  void TearDown() override {
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    if (previousHome.isNotEmpty())
      ::setenv("HOME", previousHome.toRawUTF8(), 1);
    else
      ::unsetenv("HOME");
  }

  juce::File settingsFile() const {
    return scratch.get().getChildFile(".config/NorvaKelm/common.json");
  }
  void writeSettings(const juce::String& json) const {
    ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(settingsFile().replaceWithText(json));
  }

  juce::ScopedJuceInitialiser_GUI gui;
  testing::ScratchFolder scratch;
  juce::String previousHome;
};

TEST_F(ProductLayer, SharedSettingsFileIsBelowTheTestHome) {
  EXPECT_EQ(foundation::i18n::SharedSettings::defaultFile(), settingsFile());
}

TEST_F(ProductLayer, StartUpInstallsTheSharedLanguageBeforeTheProcessorExists) {
  writeSettings("{\"language\": \"de\"}");
  std::unique_ptr<TestProduct> product(createFollowingSharedLanguage<TestProduct>(productTables()));
  ASSERT_NE(product, nullptr);

  EXPECT_EQ(product->parameterName(), "Testpegel");
  EXPECT_TRUE(product->followsSharedLanguage());
  EXPECT_EQ(product->getProductId(), "test-product");
  EXPECT_TRUE(product->getCredits().isEmpty());

  // Foundation table, products-common table, then the product's table; the last one wins.
  const auto& tables = product->getTranslationTables();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].data, foundation::i18n::foundationTranslations()[0].data);
  EXPECT_EQ(tables[2].data, productTableText);
  EXPECT_EQ(productTranslations(productTables()).size(), 3u);
  EXPECT_EQ(juce::translate("Parameters"), "Produktparameter");
  // A text only the products-common table has is German too.
  EXPECT_EQ(juce::translate("No presets"), "Keine Presets");
}

TEST_F(ProductLayer, WindowOpenedAfterAnotherProgramChangedTheLanguageShowsTheNewOne) {
  writeSettings("{\"language\": \"de\"}");
  std::unique_ptr<TestProduct> product(createFollowingSharedLanguage<TestProduct>(productTables()));
  EXPECT_EQ(juce::translate("Test gain"), "Testpegel");

  // Another Norva program stores English; the next window of this one follows.
  writeSettings("{\"language\": \"en\"}");
  EXPECT_EQ(juce::translate("Test gain"), "Testpegel") << "nothing changes before a window opens";
  std::unique_ptr<juce::AudioProcessorEditor> editor(product->createEditor());
  EXPECT_EQ(juce::translate("Test gain"), "Test gain");
  // Parameter names keep the language of start-up.
  EXPECT_EQ(product->parameterName(), "Testpegel");

  writeSettings("{\"language\": \"de\"}");
  editor.reset(product->createEditor());
  EXPECT_EQ(juce::translate("Test gain"), "Testpegel");
}

TEST_F(ProductLayer, ProcessorNotFollowingTheSharedLanguageLeavesTheMappingsAlone) {
  writeSettings("{\"language\": \"de\"}");
  TestProduct product;
  EXPECT_FALSE(product.followsSharedLanguage());
  EXPECT_TRUE(product.getTranslationTables().empty());
  EXPECT_EQ(product.parameterName(), "Test gain");
  std::unique_ptr<juce::AudioProcessorEditor> editor(product.createEditor());
  EXPECT_EQ(juce::translate("Test gain"), "Test gain");

  // Choosing still stores the language for the other programs.
  ASSERT_TRUE(product.chooseLanguage(Language::english).ok());
  EXPECT_TRUE(settingsFile().loadFileAsString().contains("\"en\""));
}

TEST_F(ProductLayer, ChoosingALanguageStoresItKeepsOtherMembersAndAppliesIt) {
  writeSettings("{\"language\": \"en\", \"theme\": \"dark\"}");
  std::unique_ptr<TestProduct> product(createFollowingSharedLanguage<TestProduct>(productTables()));
  EXPECT_EQ(juce::translate("Test gain"), "Test gain");

  ASSERT_TRUE(product->chooseLanguage(Language::german).ok());
  EXPECT_EQ(juce::translate("Test gain"), "Testpegel");
  const auto stored = juce::JSON::parse(settingsFile());
  EXPECT_EQ(stored["language"].toString(), "de");
  EXPECT_EQ(stored["theme"].toString(), "dark");

  ASSERT_TRUE(product->chooseLanguage(Language::english).ok());
  EXPECT_EQ(juce::translate("Test gain"), "Test gain");
}

TEST_F(ProductLayer, ALanguageThatCannotBeSavedChangesNothing) {
  writeSettings("{\"language\": \"de\"}");
  std::unique_ptr<TestProduct> product(createFollowingSharedLanguage<TestProduct>(productTables()));
  // The settings folder becomes a plain file: nothing can be written below it.
  ASSERT_TRUE(settingsFile().getParentDirectory().deleteRecursively());
  ASSERT_TRUE(settingsFile().getParentDirectory().replaceWithText("in the way"));

  const auto result = product->chooseLanguage(Language::english);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 3);
  EXPECT_EQ(result.error().message,
            "Einstellungen konnten nicht gespeichert werden: " + settingsFile().getFullPathName());
  EXPECT_EQ(juce::translate("Test gain"), "Testpegel");
}

TEST_F(ProductLayer, ProductWithoutItsOwnEditorGetsTheGenericPanel) {
  TestProduct product;
  std::unique_ptr<juce::AudioProcessorEditor> editor(product.createEditor());
  auto* generic = dynamic_cast<ProductEditor*>(editor.get());
  ASSERT_NE(generic, nullptr);
  // One section of one knob: the panel's 616 x 140 plus its 32-pixel header, no scrolling.
  auto& panel = generic->getPanel();
  EXPECT_EQ(panel.getNumControls(), 1u);
  EXPECT_EQ(panel.getNumUnresolvedControls(), 0);
  EXPECT_NE(panel.findControl("gain"), nullptr);
  EXPECT_EQ(panel.getTitleText(), "Test Product");
  EXPECT_EQ(editor->getWidth(), 616);
  EXPECT_EQ(editor->getHeight(), 172);
  EXPECT_EQ(generic->getViewport().getBounds(), editor->getLocalBounds());
  EXPECT_EQ(generic->getViewport().getViewedComponent(), &panel);

  editor->setSize(700, 300);
  EXPECT_EQ(generic->getViewport().getBounds(), juce::Rectangle<int>(0, 0, 700, 300));
}

TEST_F(ProductLayer, ATallGenericPanelScrollsInAWindowThatFitsASmallScreen) {
  // Thirty-seven knobs: six sections of six, each on a row of its own, and one of one that
  // joins the last row.
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  for (int i = 0; i < 37; ++i)
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"p" + juce::String(i), 1}, "P" + juce::String(i),
        juce::NormalisableRange<float>(0, 1), 0.5f));
  struct Tall : ProductProcessor {
    explicit Tall(juce::AudioProcessorValueTreeState::ParameterLayout parameters)
        : ProductProcessor(productInfo(), "tall", std::move(parameters)) {}
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
  } product(std::move(layout));

  std::unique_ptr<juce::AudioProcessorEditor> editor(product.createEditor());
  auto* generic = dynamic_cast<ProductEditor*>(editor.get());
  ASSERT_NE(generic, nullptr);
  // Six rows of 124 with 8 between them, the margins and the header.
  EXPECT_EQ(generic->getPanel().getHeight(), 6 * 124 + 5 * 8 + 16 + 32);
  EXPECT_EQ(editor->getHeight(), ProductEditor::maximumHeight);
  EXPECT_EQ(editor->getWidth(),
            generic->getPanel().getWidth() + generic->getViewport().getScrollBarThickness());
  EXPECT_TRUE(generic->getViewport().canScrollVertically());
}

} // namespace
} // namespace norva::products
