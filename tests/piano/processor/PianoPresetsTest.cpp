/*
 * Checks the factory presets that registerFactoryPresets adds to a PresetManager over a test
 * parameter tree. The tests cover their order, names, categories and stored XML, that loading one
 * sets every parameter, that user presets come after them, where user presets live on disk, and
 * that texts taken from data have German translations. Each test gets a fresh fixture, and SetUp
 * registers the presets before the body runs, so indices 0 to 10 are always the factory set when a
 * test starts.
 */
#include "piano/processor/PianoPresets.h"
#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/Translator.h"
#include "piano/processor/PianoParameters.h"
#include "tests/foundation/TestSupport.h"

#include <NorvaCorvelTranslations.h>

#include <gtest/gtest.h>

#include <map>

namespace norva::piano {
namespace {

using foundation::presets::PresetManager;

class PianoPresetsTest : public ::testing::Test {
protected:
  // Declared first because members are built in declaration order, so scratch and processor
  // already exist when manager takes processor.tree and a child path of scratch.
  testing::ScratchFolder scratch;
  // Built from createParameterLayout, the layout the presets are checked against, so its parameter
  // IDs and count match kParameterCount.
  testing::TreeProcessor processor{createParameterLayout()};
  PresetManager manager{processor.tree, scratch.child("presets")};

  // Runs before every test body; without it getPresets would hold no presets and every index-based
  // check below would fail.
  void SetUp() override { registerFactoryPresets(manager, processor.tree); }
};

TEST_F(PianoPresetsTest, TheFactoryPresetsInIndexOrder) {
  // Index order is registration order, and categories are not grouped: Baroque 415 at index 9 is
  // Grand again after the two Upright presets at 7 and 8.
  const std::pair<const char*, const char*> expected[] = {
      {"Studio Grand", "Grand"},
      {"Close and Bright", "Grand"},
      {"Soft Felt", "Grand"},
      {"Pop Piano", "Grand"},
      {"Concert Hall", "Concert"},
      {"Ballad Grand", "Concert"},
      {"Cinematic Distance", "Concert"},
      {"Parlour Upright", "Upright"},
      {"Honky-Tonk", "Upright"},
      {"Baroque 415", "Grand"},
      {"Meantone Upright", "Upright"},
  };
  const auto& presets = manager.getPresets();
  // ASSERT rather than EXPECT, because the loop indexes expected by i and expected has exactly 11
  // entries, so a longer list would read past its end.
  ASSERT_EQ(presets.size(), 11u);
  for (size_t i = 0; i < presets.size(); ++i) {
    EXPECT_EQ(presets[i].name, expected[i].first);
    EXPECT_EQ(presets[i].category, expected[i].second);
    EXPECT_TRUE(presets[i].isFactory);
    // Factory presets are held in memory, so their file is a default-constructed juce::File rather
    // than a path on disk.
    EXPECT_EQ(presets[i].file, juce::File());
    // Every preset holds the complete state: header, CR LF, one PARAM per parameter.
    EXPECT_TRUE(presets[i].stateXml.startsWith("<?xml"));
    EXPECT_TRUE(presets[i].stateXml.contains("\r\n"));
    // juce::parseXML returns a null pointer on malformed text; the ASSERT stops this test before
    // the pointer is dereferenced below.
    const auto xml = juce::parseXML(presets[i].stateXml);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PARAMETERS"));
    // Comparing with kParameterCount ties each preset to the whole layout, so a parameter added to
    // the layout but not to the presets fails here.
    EXPECT_EQ(xml->getNumChildElements(), kParameterCount);
    // The id is streamed into the failure message so a missing value attribute names its
    // parameter.
    for (auto* param : xml->getChildIterator())
      EXPECT_TRUE(param->hasAttribute("value")) << param->getStringAttribute("id");
  }
}

TEST_F(PianoPresetsTest, LoadingSetsThePresetsValuesAndEveryOtherParameterToItsDefault) {
  // Each preset lists only the values that differ from the defaults, in the parameter's own units
  // rather than 0..1, because they are compared with processor.value; every parameter not listed
  // must end up at its default.
  const std::map<juce::String, std::map<juce::String, float>> expected = {
      {"Studio Grand", {{"model", 0}}},
      {"Close and Bright",
       {{"model", 0},
        {"hardness", 0.35f},
        {"micDistance", 0.12f},
        {"warmth", 0.38f},
        {"roomAmount", 0.12f},
        {"width", 0.85f}}},
      {"Soft Felt",
       {{"model", 0},
        {"hardness", -0.55f},
        {"trebleDamping", 1.8f},
        {"warmth", 0.7f},
        {"micDistance", 0.3f},
        {"roomAmount", 0.3f}}},
      {"Pop Piano",
       {{"model", 0},
        {"hardness", 0.25f},
        {"bassLevel", -3.0f},
        {"micDistance", 0.2f},
        {"width", 0.9f},
        {"roomAmount", 0.15f},
        {"velocityCurve", 0.85f}}},
      {"Concert Hall",
       {{"model", 2},
        {"micDistance", 0.6f},
        {"roomSize", 0.75f},
        {"roomAmount", 0.42f},
        {"width", 0.8f}}},
      {"Ballad Grand",
       {{"model", 2},
        {"hardness", -0.25f},
        {"sustain", 1.25f},
        {"micDistance", 0.45f},
        {"roomSize", 0.6f},
        {"roomAmount", 0.35f},
        {"warmth", 0.6f}}},
      {"Cinematic Distance",
       {{"model", 2},
        {"hardness", -0.15f},
        {"micDistance", 0.9f},
        {"roomSize", 0.85f},
        {"roomAmount", 0.6f},
        {"warmth", 0.65f}}},
      {"Parlour Upright",
       {{"model", 1}, {"micDistance", 0.3f}, {"roomSize", 0.25f}, {"roomAmount", 0.2f}}},
      {"Honky-Tonk",
       {{"model", 1},
        {"unison", 2.2f},
        {"hardness", 0.45f},
        {"micDistance", 0.2f},
        {"roomSize", 0.3f},
        {"roomAmount", 0.18f}}},
      {"Baroque 415",
       {{"model", 0},
        {"concertPitch", 415.0f},
        {"temperament", 1},
        {"hardness", -0.2f},
        {"micDistance", 0.3f},
        {"roomSize", 0.5f},
        {"roomAmount", 0.3f}}},
      {"Meantone Upright",
       {{"model", 1},
        {"temperament", 5},
        {"hardness", -0.2f},
        {"micDistance", 0.3f},
        {"roomSize", 0.35f},
        {"roomAmount", 0.25f}}},
  };

  // The 11 matches the count asserted in the first test; expected.at throws if a registered name
  // has no entry in the map.
  for (int index = 0; index < 11; ++index) {
    const auto& name = manager.getPresets()[static_cast<size_t>(index)].name;
    SCOPED_TRACE(name);
    // Disturb every parameter first so that defaults must come from the preset.
    for (auto* p : processor.getParameters())
      p->setValueNotifyingHost(0.77f);
    // ASSERT because every check below would otherwise look at the disturbed values.
    ASSERT_TRUE(manager.load(index).ok());
    EXPECT_EQ(manager.getCurrentName(), name);
    EXPECT_EQ(manager.getCurrentIndex(), index);

    const auto& values = expected.at(name);
    for (auto* p : processor.getParameters()) {
      // getDefaultValue is normalised, so convertFrom0to1 maps it back into real units before it
      // is compared with processor.value.
      auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
      const auto found = values.find(ranged->paramID);
      // For a parameter the preset leaves out, the expectation is its default, so any leftover
      // 0.77 position from the disturbance shows as a mismatch.
      const float wanted = found != values.end()
                               ? found->second
                               : ranged->convertFrom0to1(ranged->getDefaultValue());
      // The 1e-5 tolerance absorbs float rounding from converting between normalised and real
      // values.
      EXPECT_NEAR(processor.value(ranged->paramID.toRawUTF8()), wanted, 1e-5) << ranged->paramID;
    }
  }
}

TEST_F(PianoPresetsTest, StudioGrandResetsAChangedVolume) {
  // Volume is not listed for Studio Grand, so reaching 0 after the load shows that the preset
  // carries the full state, not only its listed values.
  processor.set(paramId::volume, -12.0f);
  ASSERT_TRUE(manager.load(0).ok());
  EXPECT_FLOAT_EQ(processor.value(paramId::volume), 0.0f);
}

TEST_F(PianoPresetsTest, UserPresetsFollowTheFactoryPresets) {
  // Saving also makes the new preset current, which is why the current index is 11 right after.
  ASSERT_TRUE(manager.saveUserPreset("Mine").ok());
  ASSERT_EQ(manager.getPresets().size(), 12u);
  EXPECT_EQ(manager.getPresets()[11].name, "Mine");
  EXPECT_EQ(manager.getCurrentIndex(), 11);
  // loadNext from the last index wraps round to index 0, Studio Grand.
  ASSERT_TRUE(manager.loadNext().ok());
  EXPECT_EQ(manager.getCurrentName(), "Studio Grand");
}

TEST(PianoPresetFolder, IsNorvaCorvelPresetsInNorvaKelm) {
  // Each check below walks one directory level further up from the returned folder.
  const auto folder = userPresetDirectory();
  EXPECT_EQ(folder.getFileName(), "presets");
  EXPECT_EQ(folder.getParentDirectory().getFileName(), "Norva Corvel");
  EXPECT_EQ(folder.getParentDirectory().getParentDirectory().getFileName(), "NorvaKelm");
  EXPECT_EQ(folder.getParentDirectory().getParentDirectory().getParentDirectory(),
            juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
}

// Texts that reach the screen from data rather than from a literal in the code: the preset
// groups, the choice texts of every choice parameter and the switch texts.
TEST_F(PianoPresetsTest, TextsFromDataHaveGermanTranslations) {
  // Starts from the shared foundation tables and adds the product's German table, so translations
  // from either source count.
  auto tables = foundation::i18n::foundationTranslations();
  int size = 0;
  // getNamedResource fills in size; the ASSERT stops the test if the resource is absent.
  const char* data = NorvaCorvelTranslations::getNamedResource("de_txt", size);
  ASSERT_NE(data, nullptr);
  tables.push_back({foundation::i18n::Language::german, size, data});
  const auto german =
      foundation::i18n::Translator::build(foundation::i18n::Language::german, tables);
  ASSERT_NE(german, nullptr);

  // On and Off are switch labels that appear in no preset or choice list, so they are added by
  // hand.
  juce::StringArray texts{"On", "Off"};
  for (const auto& preset : manager.getPresets())
    texts.addIfNotAlreadyThere(preset.category);
  for (auto* p : processor.getParameters())
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p))
      for (const auto& text : choice->choices)
        texts.addIfNotAlreadyThere(text);
  // The lower bound guards against the collected list quietly shrinking, for example if no
  // parameter matched the AudioParameterChoice cast.
  ASSERT_GE(texts.size(), 10);
  for (const auto& text : texts)
    EXPECT_NE(german->translate(text, {}), "") << "no German text for \"" << text << "\"";
}

} // namespace
} // namespace norva::piano
