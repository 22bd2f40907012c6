/*
 * Screens XML text before the framework parses it, checking nesting depth, DOCTYPE or ENTITY in
 * any letter case, and processing instructions.
 */
#include "foundation/core/XmlText.h"

#include "foundation/core/NestingDepth.h"

namespace norva::foundation::core {

bool xmlWithinSafeSubset(const juce::String& text) {
  if (!xmlNestingWithin(text))
    return false;
  if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"))
    return false;
  // Only a declaration at the very start (after a byte-order mark or blanks) may use "<?".
  const auto start = text.trimStart().trimCharactersAtStart(juce::String::charToString(0xfeff));
  // For "<?xml version='1.0'?><a/>" the first "<?" is the declaration at 0, its "?>" follows, and
  // any later "<?" fails the check.
  const int firstInstruction = text.indexOf("<?");
  if (firstInstruction < 0)
    return true;
  const bool leadingDeclaration = start.startsWith("<?xml");
  const int declarationEnd = leadingDeclaration ? text.indexOf(firstInstruction, "?>") : -1;
  if (!leadingDeclaration || declarationEnd < 0)
    return false;
  return text.indexOf(declarationEnd + 2, "<?") < 0;
}

std::unique_ptr<juce::XmlElement> parseUserXml(const juce::String& text) {
  // Empty text gives null before any check runs.
  if (text.isEmpty() || !xmlWithinSafeSubset(text))
    return nullptr;
  return juce::XmlDocument::parse(text);
}

} // namespace norva::foundation::core
