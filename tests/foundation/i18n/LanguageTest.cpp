/*
 * Checks the two languages' codes and native names, and how fromCode reads locale-like text. It
 * also checks how format fills named placeholders and how plural picks a form by count.
 */
#include "foundation/i18n/Language.h"
#include "foundation/i18n/Text.h"

#include <gtest/gtest.h>

namespace norva::foundation::i18n {
namespace {

TEST(Language, CodesAndNames) {
  EXPECT_EQ(toCode(Language::english), "en");
  EXPECT_EQ(toCode(Language::german), "de");
  EXPECT_EQ(nativeName(Language::english), "English");
  EXPECT_EQ(nativeName(Language::german), "Deutsch");
  // Exactly two languages, English first and German second.
  ASSERT_EQ(kAllLanguages.size(), 2u);
  EXPECT_EQ(kAllLanguages[0], Language::english);
  EXPECT_EQ(kAllLanguages[1], Language::german);
  // Each code read back gives its own language.
  for (const auto language : kAllLanguages)
    EXPECT_EQ(fromCode(toCode(language)), language);
}

TEST(Language, FromCodeReadsTheFirstTwoLettersOfTheTrimmedLowerCaseText) {
  const struct {
    const char* text;
    // fromCode trims and lower-cases the text, then reads the first two letters. "deutsch"
    // therefore counts as German. "e n" fails because its first two characters are "e " and not
    // "en". "d" fails because it is too short.
    std::optional<Language> expected;
  } cases[] = {
      {"en", Language::english},     {"EN", Language::english},   {"en_GB", Language::english},
      {"de", Language::german},      {"DE", Language::german},    {"de_AT", Language::german},
      {" de-ch ", Language::german}, {"DE-at", Language::german}, {"deutsch", Language::german},
      {"fr", std::nullopt},          {"", std::nullopt},          {"d", std::nullopt},
      {"  ", std::nullopt},          {"e n", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fromCode(c.text), c.expected) << "'" << c.text << "'";
}

TEST(Text, FormatReplacesNamedPlaceholders) {
  EXPECT_EQ(format("Cannot write preset: {file}", {{"file", "/x/y"}}), "Cannot write preset: /x/y");
  // A value with no matching placeholder is ignored.
  EXPECT_EQ(format("No placeholder here", {{"file", "/x/y"}}), "No placeholder here");
  // Every occurrence, case-sensitively; placeholders without a value stay.
  EXPECT_EQ(format("{a}+{a}={B} {b}", {{"a", "1"}, {"b", "2"}}), "1+1={B} 2");
  EXPECT_EQ(format("{name} in {folder}", {}), "{name} in {folder}");
}

TEST(Text, PluralChoosesByCountAndFillsTheCount) {
  // Only a count of exactly 1 takes the singular. 0 and negative counts take the plural.
  EXPECT_EQ(plural(1, "{count} file", "{count} files"), "1 file");
  EXPECT_EQ(plural(0, "{count} file", "{count} files"), "0 files");
  EXPECT_EQ(plural(2, "{count} file", "{count} files"), "2 files");
  EXPECT_EQ(plural(-1, "{count} file", "{count} files"), "-1 files");
}

} // namespace
} // namespace norva::foundation::i18n
