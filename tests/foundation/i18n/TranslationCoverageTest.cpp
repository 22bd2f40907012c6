// Every English text that the code passes to the translation layer has a German entry, and
// the German tables themselves are well-formed.
#include "tests/foundation/TestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Resolved once and used both to find the translation tables and to walk the source folders.
const juce::File repository = norva::testing::repositoryRoot();

// Letters, digits and underscore; used to reject matches that are part of a longer identifier.
bool isIdentifierChar(juce::juce_wchar c) {
  return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_';
}

// Reads one or more adjacent C++ string literals starting at `pos` (which must be a quote);
// returns the joined, unescaped text and moves `pos` past them. Empty optional on failure.
std::optional<juce::String> readLiterals(const juce::String& code, int& pos) {
  juce::String text;
  bool any = false;
  // Adjacent literals are joined, just as C++ concatenates "Two " "parts" into one string.
  for (;;) {
    while (pos < code.length() && juce::CharacterFunctions::isWhitespace(code[pos]))
      ++pos;
    if (pos >= code.length() || code[pos] != '"')
      break;
    ++pos;
    any = true;
    while (pos < code.length() && code[pos] != '"') {
      auto c = code[pos++];
      // A backslash takes the next character. \n and \t become control characters, and any other
      // escaped character, such as \" or \\, stands for itself. So \"quoted\" yields "quoted" with
      // its quotes.
      if (c == '\\' && pos < code.length()) {
        c = code[pos++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
      }
      text += juce::String::charToString(c);
    }
    // The end of the code came inside a literal, so it is unterminated.
    if (pos >= code.length())
      return std::nullopt;
    ++pos;
  }
  // pos did not start at a quote, so there is no literal to return.
  if (!any)
    return std::nullopt;
  return text;
}

// Returns the first non-whitespace position at or after pos, or the code length.
int skipWhitespace(const juce::String& code, int pos) {
  while (pos < code.length() && juce::CharacterFunctions::isWhitespace(code[pos]))
    ++pos;
  return pos;
}

// Positions just after "name(" for every whole-word call of `name`.
std::vector<int> callsOf(const juce::String& code, const juce::String& name) {
  std::vector<int> result;
  // Searching again from at + 1 visits each occurrence, including those inside comments, which are
  // then dropped because no '(' follows.
  for (int at = code.indexOf(name); at >= 0; at = code.indexOf(at + 1, name)) {
    // Preceded by an identifier character, as in mytranslate. A "::" prefix, as in
    // juce::translate, still matches.
    if (at > 0 && isIdentifierChar(code[at - 1]))
      continue;
    const int after = at + name.length();
    if (after < code.length() && isIdentifierChar(code[after]))
      continue;
    // Whitespace may sit between the name and the parenthesis, as in TRANS ("...").
    const int open = skipWhitespace(code, after);
    if (open < code.length() && code[open] == '(')
      result.push_back(open + 1);
  }
  return result;
}

// The literal texts handed to translate(), TRANS(), NEEDS_TRANS() and plural().
std::set<juce::String> translatedTexts(const juce::String& code) {
  std::set<juce::String> texts;
  for (const char* function : {"translate", "TRANS", "NEEDS_TRANS"}) {
    for (int pos : callsOf(code, function)) {
      // Only calls whose first argument starts with a literal are considered; translate(variable)
      // is skipped.
      pos = skipWhitespace(code, pos);
      if (pos >= code.length() || code[pos] != '"')
        continue;
      const auto text = readLiterals(code, pos);
      pos = skipWhitespace(code, pos);
      // The literals must form the whole first argument, so they must be followed by ')' or ','.
      // For translate("Four", "fallback") only "Four" is recorded.
      if (text && pos < code.length() && (code[pos] == ')' || code[pos] == ','))
        texts.insert(*text);
    }
  }
  for (int pos : callsOf(code, "plural")) {
    // Skip the count argument, then read the singular and plural literals.
    int depth = 0;
    while (pos < code.length() && !(depth == 0 && code[pos] == ',')) {
      if (code[pos] == '(')
        ++depth;
      else if (code[pos] == ')' && --depth < 0)
        break;
      ++pos;
    }
    if (pos >= code.length() || code[pos] != ',')
      continue;
    ++pos;
    pos = skipWhitespace(code, pos);
    if (pos >= code.length() || code[pos] != '"')
      continue;
    const auto singular = readLiterals(code, pos);
    pos = skipWhitespace(code, pos);
    if (!singular || pos >= code.length() || code[pos] != ',')
      continue;
    pos = skipWhitespace(code, pos + 1);
    if (pos >= code.length() || code[pos] != '"')
      continue;
    // The singular is recorded even when the plural literal cannot be read.
    const auto pluralText = readLiterals(code, pos);
    texts.insert(*singular);
    if (pluralText)
      texts.insert(*pluralText);
  }
  return texts;
}

juce::String tableText(const char* folder) {
  // Each layer keeps its German table at <folder>/translations/de.txt.
  const auto file = repository.getChildFile(folder).getChildFile("translations/de.txt");
  juce::MemoryBlock bytes;
  // EXPECT rather than ASSERT: a missing table is reported and the test goes on with empty text.
  EXPECT_TRUE(file.loadFileAsData(bytes)) << file.getFullPathName();
  return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()),
                                static_cast<int>(bytes.getSize()));
}

// Collects each span from '{' to the next '}', inclusive; "{count} files" gives {"{count}"}. A '{'
// with no later '}' is ignored.
juce::StringArray placeholdersOf(const juce::String& text) {
  juce::StringArray names;
  for (int open = text.indexOfChar('{'); open >= 0; open = text.indexOfChar(open + 1, '{')) {
    const int close = text.indexOfChar(open, '}');
    if (close > open)
      names.add(text.substring(open, close + 1));
  }
  // Sorting makes the order of placeholders irrelevant. Duplicates are kept, so a placeholder used
  // a different number of times still differs.
  names.sort(false);
  return names;
}

TEST(TranslationCoverage, TheTablesAreWellFormed) {
  for (const char* folder : {"foundation", "products", "piano"}) {
    SCOPED_TRACE(folder);
    const auto text = tableText(folder);
    juce::StringArray lines;
    lines.addLines(text);
    EXPECT_EQ(lines[0], "language: German");
    EXPECT_EQ(lines[1], "countries: de at ch li lu");
    EXPECT_FALSE(text.contains("\r")) << "LF line ends only";

    std::set<juce::String> keys;
    const juce::LocalisedStrings strings(text, false);
    for (const auto& line : lines) {
      if (line.isEmpty() || line.startsWith("//") || line.startsWith("language:") ||
          line.startsWith("countries:"))
        continue;
      // A malformed line ends the test, because the splitting below assumes exactly this shape.
      ASSERT_TRUE(line.startsWith("\"") && line.endsWith("\"") && line.contains("\" = \""))
          << "malformed line: " << line;
      // For "\"Lid\" = \"Deckel\"" the key is Lid (up to the first " = ") and the value is Deckel
      // (the rest without its closing quote).
      const auto key = line.substring(1).upToFirstOccurrenceOf("\" = \"", false, false);
      const auto value = line.fromFirstOccurrenceOf("\" = \"", false, false).dropLastCharacters(1);
      // insert reports false for a key already seen, which marks a duplicate.
      EXPECT_TRUE(keys.insert(key).second) << "duplicate entry: " << key;
      EXPECT_FALSE(value.isEmpty()) << key;
      EXPECT_EQ(strings.translate(key, {}), value) << key;
      // A translation keeps exactly the placeholders of its English text.
      EXPECT_EQ(placeholdersOf(key), placeholdersOf(value)) << key;
    }
    // More than five entries, so an empty or truncated table fails.
    EXPECT_GT(keys.size(), 5u);
  }
}

TEST(TranslationCoverage, EveryTranslatedTextInTheCodeHasAGermanEntry) {
  const juce::LocalisedStrings foundation(tableText("foundation"), false);
  const juce::LocalisedStrings products(tableText("products"), false);
  const juce::LocalisedStrings piano(tableText("piano"), false);
  // translate with an empty fallback returns empty only when the table has no entry for the text.
  const auto has = [](const juce::LocalisedStrings& table, const juce::String& text) {
    return table.translate(text, {}).isNotEmpty();
  };

  size_t found = 0;
  for (const char* folder : {"foundation", "products", "piano"}) {
    // Only piano sources may rely on the piano table.
    const bool isPiano = juce::String(folder) == "piano";
    for (const auto& file :
         repository.getChildFile(folder).findChildFiles(juce::File::findFiles, true, "*.cpp;*.h")) {
      for (const auto& text : translatedTexts(file.loadFileAsString())) {
        ++found;
        // The foundation and product-layer code can rely on the foundation and
        // products-common tables only; the piano has all three.
        const bool covered =
            has(foundation, text) || has(products, text) || (isPiano && has(piano, text));
        EXPECT_TRUE(covered) << "no German entry for \"" << text << "\" used in "
                             << file.getRelativePathFrom(repository);
      }
    }
  }
  // The scan itself works: the parameter names and the preset messages alone are more.
  EXPECT_GT(found, 30u);
}

TEST(TranslationCoverage, TheScannerFindsEveryFormOfTranslatedText) {
  // Each line shows one form of call. translate(variable), mytranslate, the word in the comment
  // and "fallback" must all be left out of the result.
  const auto texts =
      translatedTexts("auto a = juce::translate(\"One\");\n"
                      "auto b = TRANS (\"Two \" \"parts\");\n"
                      "const char* c = NEEDS_TRANS(\"Three \\\"quoted\\\"\");\n"
                      "auto d = plural(count(x, y), \"{count} file\",\n \"{count} files\");\n"
                      "auto e = translate(variable); auto f = mytranslate(\"No\"); // translate\n"
                      "auto g = juce::translate(\"Four\", \"fallback\");\n");
  EXPECT_EQ(texts, (std::set<juce::String>{"One", "Two parts", "Three \"quoted\"", "{count} file",
                                           "{count} files", "Four"}));
}

} // namespace
