/*
 * Prepares JSON text for the framework's parser and then parses it. parseUserJson first rejects
 * text that nests too deeply, then passes it through withWideIntegersAsDoubles. That function
 * copies the text character by character, keeping quoted strings as they are. It replaces each
 * number whose integer digits exceed the signed 64-bit range with the text asJsonDouble formats,
 * or with null. Every other number is copied unchanged.
 */
#include "foundation/core/JsonText.h"

#include "foundation/core/NestingDepth.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace norva::foundation::core {
namespace {

bool isDigit(juce::juce_wchar c) {
  return c >= '0' && c <= '9';
}

// A digit or minus after one of these characters belongs to a longer word or number, such as the
// exponent sign in 1e-5, so it does not start a new number.
bool continuesWord(juce::juce_wchar c) {
  return juce::CharacterFunctions::isLetterOrDigit(c) || c == '.' || c == '_' || c == '+' ||
         c == '-';
}

// True when the decimal digits are a magnitude above 9223372036854775807.
bool beyondInt64(std::string_view digits) {
  // All-zero digits mean zero, which is in range; leading zeros are stripped so only significant
  // digits are compared.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string_view::npos)
    return false;
  digits.remove_prefix(first);
  constexpr std::string_view largest = "9223372036854775807";
  // Decimal strings of equal length compare in numeric order, so "9223372036854775808" is beyond
  // and "9223372036854775807" is not.
  return digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest);
}

std::string asJsonDouble(const std::string& token) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // from_chars reports values beyond double range as out of range.
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
    return "null";
  // Shortest round-trip scientific form of any finite double, with sign, point and exponent, fits
  // well within 32 bytes.
  char buffer[32];
  // Scientific form, so the integer part is a single digit the parser reads safely.
  const auto written =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
  // For example, 10000000000000000000 becomes "1e+19".
  return std::string(buffer, written.ptr);
}

} // namespace

juce::String withWideIntegersAsDoubles(const juce::String& text) {
  const std::string source = text.toStdString();
  std::string result;
  result.reserve(source.size());
  // Remembers which quote opened the string, so the other kind can appear inside it without ending
  // it.
  bool inString = false;
  char quote = 0;
  size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (inString) {
      result += c;
      // A backslash copies the next character too, so an escaped quote does not end the string.
      if (c == '\\' && i + 1 < source.size())
        result += source[++i];
      else if (c == quote)
        inString = false;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      inString = true;
      quote = c;
      result += c;
      ++i;
      continue;
    }
    const bool startsNumber =
        (isDigit(static_cast<juce::juce_wchar>(c)) || c == '-') &&
        (i == 0 || !continuesWord(static_cast<juce::juce_wchar>(source[i - 1])));
    if (!startsNumber) {
      result += c;
      ++i;
      continue;
    }

    // A number: optional minus (the framework allows blanks after it), integer digits,
    // optional fraction and exponent.
    size_t end = i;
    std::string token;
    // Blanks after the minus are skipped but not put into token, so "- 99999999999999999999"
    // becomes one negative double.
    if (source[end] == '-') {
      token += '-';
      ++end;
      while (end < source.size() && (source[end] == ' ' || source[end] == '\t' ||
                                     source[end] == '\r' || source[end] == '\n'))
        ++end;
    }
    const size_t digitsStart = end;
    while (end < source.size() && isDigit(static_cast<juce::juce_wchar>(source[end])))
      ++end;
    const std::string_view digits(source.data() + digitsStart, end - digitsStart);
    // A lone minus or an in-range number is copied unchanged, blanks included. Any fraction or
    // exponent after it is then copied on later passes, since '.' and letters continue a word.
    if (digits.empty() || !beyondInt64(digits)) {
      result.append(source, i, end - i);
      i = end;
      continue;
    }
    token += digits;
    if (end < source.size() && source[end] == '.') {
      token += source[end++];
      while (end < source.size() && isDigit(static_cast<juce::juce_wchar>(source[end])))
        token += source[end++];
    }
    // The exponent is taken only when digits follow the e and its optional sign; otherwise the e
    // is left in the text after the replacement.
    if (end < source.size() && (source[end] == 'e' || source[end] == 'E')) {
      size_t exponent = end + 1;
      if (exponent < source.size() && (source[exponent] == '+' || source[exponent] == '-'))
        ++exponent;
      if (exponent < source.size() && isDigit(static_cast<juce::juce_wchar>(source[exponent]))) {
        while (exponent < source.size() && isDigit(static_cast<juce::juce_wchar>(source[exponent])))
          ++exponent;
        token.append(source, end, exponent - end);
        end = exponent;
      }
    }
    // A point with no fraction digits is dropped so the token ends in a digit.
    if (token.back() == '.')
      token.pop_back();
    result += asJsonDouble(token);
    i = end;
  }
  // Only ASCII characters are ever matched, so multi-byte UTF-8 sequences pass through byte for
  // byte.
  return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

juce::var parseUserJson(const juce::String& text) {
  // Text that nests too deeply gives a void var, the same as text that does not parse.
  if (!jsonNestingWithin(text))
    return {};
  juce::var parsed;
  if (juce::JSON::parse(withWideIntegersAsDoubles(text), parsed).failed())
    return {};
  return parsed;
}

} // namespace norva::foundation::core
