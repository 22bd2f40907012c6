/*
 * Tests Translator, which merges the TranslationTable entries (language, byte size, text) of one
 * language into a juce::LocalisedStrings and can install it as JUCE's current mappings. Tables
 * tagged with other languages are skipped, later tables override earlier keys, and English, an
 * empty list or no matching table give null. tableOf builds entries from literals, and
 * ScopedMappings clears the global mappings after a test that installs them.
 */
#include "foundation/i18n/Translator.h"
#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/Text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace norva::foundation::i18n {
namespace {

TranslationTable tableOf(Language language, const char* text) {
  // The size is strlen, so it excludes the terminating zero.
  return {language, static_cast<int32_t>(std::strlen(text)), text};
}

// Starts with the same header as the real files; "Empty" maps to an empty translation that build
// must skip.
const char* const firstTable = "language: German\n"
                               "countries: de at ch li lu\n"
                               "// first\n"
                               "\"Model\" = \"Modell\"\n"
                               "\"Lid\" = \"Deckel (alt)\"\n"
                               "\"Empty\" = \"\"\n";
// The last line has no line end: tables are joined with one.
const char* const secondTable = "\"Lid\" = \"Deckel\"\n"
                                "\"Cannot write preset: {file}\" = \"Preset kann nicht "
                                "geschrieben werden: {file}\"";
const char* const frenchTable = "\"Model\" = \"Mod\xc3\xa8le\"\n";

struct ScopedMappings {
  // Clearing in a destructor resets the global mappings even when an assertion ends the test
  // early.
  ~ScopedMappings() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
};

TEST(Translator, LaterTablesOverrideEarlierOnesAndOtherLanguagesAreIgnored) {
  const TranslationTable tables[] = {tableOf(Language::german, firstTable),
                                     tableOf(Language::english, frenchTable),
                                     tableOf(Language::german, secondTable)};
  const auto strings = Translator::build(Language::german, tables);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->translate("Model"), "Modell");
  // "Lid" appears in both German tables; the second table's "Deckel" wins over "Deckel (alt)".
  EXPECT_EQ(strings->translate("Lid"), "Deckel");
  // Keys are case-sensitive; empty translations are skipped.
  EXPECT_EQ(strings->translate("model"), "model");
  EXPECT_EQ(strings->translate("Empty"), "Empty");
  // The name comes from the "language: German" header line of the first table.
  EXPECT_EQ(strings->getLanguageName(), "German");
}

TEST(Translator, EnglishOrNoTableOfTheLanguageGivesNoMappings) {
  const TranslationTable tables[] = {tableOf(Language::german, firstTable)};
  EXPECT_EQ(Translator::build(Language::english, tables), nullptr);
  EXPECT_EQ(Translator::build(Language::german, {}), nullptr);
  const TranslationTable english[] = {tableOf(Language::english, frenchTable)};
  // A list with only English-tagged tables has nothing for German.
  EXPECT_EQ(Translator::build(Language::german, english), nullptr);
}

TEST(Translator, ApplyInstallsTheMappingsAndEnglishRemovesThem) {
  ScopedMappings restore;
  const TranslationTable tables[] = {tableOf(Language::german, firstTable),
                                     tableOf(Language::german, secondTable)};
  // apply installs the mappings globally, so plain juce::translate calls see them.
  Translator::apply(Language::german, tables);
  EXPECT_EQ(juce::translate("Model"), "Modell");
  // Translate first, then format: the translation keeps the placeholder.
  EXPECT_EQ(format(juce::translate("Cannot write preset: {file}"), {{"file", "/x/y"}}),
            "Preset kann nicht geschrieben werden: /x/y");
  // Applying English removes the installed mappings, even though German tables are passed.
  Translator::apply(Language::english, tables);
  EXPECT_EQ(juce::translate("Model"), "Model");
}

TEST(Translator, TheFoundationTableIsEmbeddedAndParses) {
  // The foundation layer's tables are built into the program rather than read from disk.
  const auto tables = foundationTranslations();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].language, Language::german);
  ASSERT_NE(tables[0].data, nullptr);
  EXPECT_GT(tables[0].size, 0);
  EXPECT_EQ(tables[0].data[tables[0].size], '\0'); // stored with one terminating zero
  const auto strings = Translator::build(Language::german, tables);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->translate("Parameters"), "Parameter");
  EXPECT_EQ(strings->translate("Could not save settings: {file}"),
            "Einstellungen konnten nicht gespeichert werden: {file}");
}

} // namespace
} // namespace norva::foundation::i18n
