/*
 * Measures nesting depth in JSON or XML text with one forward scan and no recursion, returning
 * false as soon as the limit is passed. The JSON scan tracks only whether it is inside a
 * double-quoted string. The XML scan uses startsWith and skipPast to step over comments, CDATA,
 * processing instructions and declarations as wholes. It counts only opening tags that do not
 * close themselves.
 */
#include "foundation/core/NestingDepth.h"

namespace norva::foundation::core {
namespace {

using Pointer = juce::String::CharPointerType;

// The end of p reads as zero, which differs from any remaining prefix character, so text shorter
// than the prefix never matches.
bool startsWith(Pointer p, const char* prefix) {
  for (; *prefix != 0; ++prefix, ++p)
    if (*p != static_cast<juce::juce_wchar>(*prefix))
      return false;
  return true;
}

// Advances past the first occurrence of terminator; to the end when there is none.
Pointer skipPast(Pointer p, const char* terminator) {
  while (!p.isEmpty() && !startsWith(p, terminator))
    ++p;
  // Steps over the terminator's characters, stopping at the end when no terminator was found.
  for (const char* t = terminator; *t != 0 && !p.isEmpty(); ++t)
    ++p;
  return p;
}

} // namespace

bool jsonNestingWithin(const juce::String& text, int maximumDepth) {
  int depth = 0;
  bool inString = false;
  for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
    const auto c = *p;
    if (inString) {
      // Skips the escaped character so \" does not end the string; a backslash at the very end
      // ends the scan.
      if (c == '\\') {
        ++p;
        if (p.isEmpty())
          break;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maximumDepth)
        return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

bool xmlNestingWithin(const juce::String& text, int maximumDepth) {
  int depth = 0;
  auto p = text.getCharPointer();
  while (!p.isEmpty()) {
    if (*p != '<') {
      ++p;
      continue;
    }
    // Longer forms are tested before "<!", so a comment or CDATA section is skipped to its own
    // terminator and not to its first >.
    if (startsWith(p, "<!--")) {
      p = skipPast(p, "-->");
    } else if (startsWith(p, "<![CDATA[")) {
      p = skipPast(p, "]]>");
    } else if (startsWith(p, "<?")) {
      p = skipPast(p, "?>");
    } else if (startsWith(p, "<!")) {
      p = skipPast(p, ">");
    } else if (startsWith(p, "</")) {
      if (depth > 0)
        --depth;
      p = skipPast(p, ">");
    } else {
      // An opening tag: read to its end, skipping quoted attribute values.
      ++p;
      // previous ends as the last character before >, so both <a/> and <a x='1' /> count as
      // closing themselves.
      juce::juce_wchar quote = 0, previous = 0;
      while (!p.isEmpty()) {
        const auto c = *p;
        if (quote != 0) {
          if (c == quote)
            quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
        previous = c;
        ++p;
      }
      const bool selfClosing = previous == '/';
      // A tag left open at the end of the text still counts one level.
      if (!p.isEmpty())
        ++p;
      if (!selfClosing && ++depth > maximumDepth)
        return false;
    }
  }
  return true;
}

} // namespace norva::foundation::core
