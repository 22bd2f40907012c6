/*
 * Reads a Scala scale text and an optional keyboard mapping text into the cents of all 128 MIDI
 * notes above a reference note. readScala first rejects oversized or binary input. It then walks
 * the scale's non-comment lines through Lines: a description, a note count and that many pitches,
 * each converted by pitchOf. readMapping fills a Mapping the same way, or the defaults stand when
 * the mapping text is empty. Each note is then resolved through centsOfNote and centsOfDegree. The
 * first problem found goes through fail and ends the reading with ok false.
 */
#include "piano/model/ScalaScale.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace norva::piano {

namespace {

// Largest magnitude of a pitch in cents and of a ratio's terms that a scale may hold.
constexpr double kMostCents = 100000.0;
// 2^32; integerOf has already limited terms to long long, so this only narrows them further.
constexpr double kMostRatioTerm = 4294967296.0;

// The non-comment lines of a Scala text with their line numbers (1-based).
class Lines {
public:
  explicit Lines(std::string_view text) : rest(text) {}

  // The next line that is not a comment, without its line ending; false at the end.
  bool next(std::string_view& line, int& number) {
    // Only a '!' in the first column marks a comment, so an indented '!' line is returned as data.
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      line = rest.substr(0, end);
      // A last line without a newline empties rest, so the following call returns false.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // Comment lines are counted too, so the numbers reported match the lines of the file.
      ++count;
      // Accepts CRLF endings by dropping the '\r' that find('\n') leaves behind.
      if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
      if (!line.empty() && line.front() == '!')
        continue;
      number = count;
      return true;
    }
    return false;
  }

private:
  std::string_view rest;
  int count = 0;
};

std::string_view trim(std::string_view s) {
  // Newlines are absent here because Lines has already split on them.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && space(s.back()))
    s.remove_suffix(1);
  return s;
}

// The first whitespace-separated word of a line.
std::string_view firstWord(std::string_view line) {
  line = trim(line);
  // With no separator, npos takes the whole word, so "3/2 fifth" gives "3/2" and trailing text on
  // a line is ignored.
  const std::size_t end = line.find_first_of(" \t\f\v");
  return line.substr(0, end);
}

std::optional<long long> integerOf(std::string_view word) {
  long long value = 0;
  const auto* end = word.data() + word.size();
  const auto [where, error] = std::from_chars(word.data(), end, value);
  // The word must be consumed entirely, so "12x" and "" fail; an overflowing value returns an
  // error from from_chars and fails too; a '+' sign is rejected.
  if (error != std::errc() || where != end || word.empty())
    return std::nullopt;
  return value;
}

std::optional<double> decimalOf(std::string_view word) {
  // std::from_chars for doubles needs a newer library than every build has: the digits are
  // read by hand (sign, digits, one point, digits).
  bool negative = false;
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  // Example "701.955": the whole part builds 701, then each fractional digit adds 0.9, 0.05 and
  // 0.005 at shrinking scale. Exponents are not accepted, and "." alone fails for want of digits.
  double value = 0.0, scale = 1.0;
  bool point = false, digits = false;
  for (const char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        scale /= 10.0;
        value += (c - '0') * scale;
      } else {
        value = value * 10.0 + (c - '0');
      }
      // Stops once the magnitude passes ten times kMostCents, so long digit strings cannot grow
      // without bound; the callers apply their own tighter ranges.
      if (value > kMostCents * 10.0)
        return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!digits)
    return std::nullopt;
  return negative ? -value : value;
}

// A pitch line: cents when it has a point, else a ratio "a/b" or a whole number "a".
std::optional<double> pitchOf(std::string_view line) {
  const std::string_view word = firstWord(line);
  // Any point means cents, so "100." is 100 cents and not a ratio.
  if (word.find('.') != std::string_view::npos) {
    const auto cents = decimalOf(word);
    if (!cents || std::abs(*cents) > kMostCents)
      return std::nullopt;
    return *cents;
  }
  const std::size_t slash = word.find('/');
  const auto numerator = integerOf(word.substr(0, slash));
  // A bare whole number is a ratio over 1: "2" gives 1200 cents.
  const auto denominator = slash == std::string_view::npos ? std::optional<long long>(1)
                                                           : integerOf(word.substr(slash + 1));
  // Zero or negative terms such as "-3/2" or "3/0" are refused before log2 would see them.
  if (!numerator || !denominator || *numerator <= 0 || *denominator <= 0 ||
      static_cast<double>(*numerator) > kMostRatioTerm ||
      static_cast<double>(*denominator) > kMostRatioTerm)
    return std::nullopt;
  // Example 3/2: 1200 * log2(1.5) is about 701.955 cents.
  const double cents =
      1200.0 * std::log2(static_cast<double>(*numerator) / static_cast<double>(*denominator));
  if (std::abs(cents) > kMostCents)
    return std::nullopt;
  return cents;
}

// Fails the reading with one line: the file, the line (0: none) and the reason.
void fail(ScalaReading& reading, const char* file, int line, const char* reason) {
  // Every caller returns right after fail, so only the first error is kept.
  reading.ok = false;
  reading.errorFile = file;
  reading.errorLine = line;
  reading.errorReason = reason;
  reading.error =
      std::string(file) + (line > 0 ? ", line " + std::to_string(line) : "") + ": " + reason;
}

constexpr const char* kScale = "Scale";
constexpr const char* kMapping = "Keyboard mapping";

// The keyboard mapping of a .kbm text.
struct Mapping {
  // When it is nonzero, it is the length of degrees, and the pattern repeats every size notes from
  // the middle note.
  int size = 0; // 0: every note its own degree, counted from the middle note
  // Notes outside first..last get NaN.
  int first = 0, last = 127;
  // The note that sits on degree 0.
  int middle = 60;
  int reference = 69;
  // 0 in the default mapping; the header reads 0 as the concert pitch.
  double frequency = 0.0;
  int octaveDegree = 0;     // 0: the scale's own period
  std::vector<int> degrees; // -1 where a note is left out
};

// The header is read as five integers in a fixed order: size, first, last, middle, reference;
// names gives the error for each position. Then come the frequency, the octave degree, and up to
// size key entries.
bool readMapping(std::string_view text, Mapping& mapping, ScalaReading& reading) {
  Lines lines(text);
  std::string_view line;
  int number = 0;
  std::array<long long, 5> header{};
  const std::array<const char*, 5> names = {"the map size is not a whole number from 0 to 128",
                                            "the first note is not a MIDI note (0 to 127)",
                                            "the last note is not a MIDI note (0 to 127)",
                                            "the middle note is not a MIDI note (0 to 127)",
                                            "the reference note is not a MIDI note (0 to 127)"};
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!lines.next(line, number)) {
      fail(reading, kMapping, 0, "it ends before its header is complete");
      return false;
    }
    const auto value = integerOf(firstWord(line));
    // The map size alone may reach 128; the note numbers stop at 127.
    if (!value || *value < 0 || *value > (i == 0 ? 128 : 127)) {
      fail(reading, kMapping, number, names[i]);
      return false;
    }
    header[i] = *value;
  }
  mapping.size = static_cast<int>(header[0]);
  mapping.first = static_cast<int>(header[1]);
  mapping.last = static_cast<int>(header[2]);
  mapping.middle = static_cast<int>(header[3]);
  mapping.reference = static_cast<int>(header[4]);
  if (!lines.next(line, number)) {
    fail(reading, kMapping, 0, "it ends before its reference frequency");
    return false;
  }
  const auto frequency = decimalOf(firstWord(line));
  if (!frequency || !(*frequency >= 1.0 && *frequency <= 20000.0)) {
    fail(reading, kMapping, number, "the reference frequency is not 1 to 20000 Hz");
    return false;
  }
  mapping.frequency = *frequency;
  if (!lines.next(line, number)) {
    fail(reading, kMapping, 0, "it ends before its octave degree");
    return false;
  }
  const auto octave = integerOf(firstWord(line));
  if (!octave || *octave < 0 || *octave > static_cast<long long>(kMostScaleDegrees)) {
    fail(reading, kMapping, number, "the octave degree is not a whole number");
    return false;
  }
  mapping.octaveDegree = static_cast<int>(*octave);
  // Entries the file leaves out at the end are notes left out.
  mapping.degrees.assign(static_cast<std::size_t>(mapping.size), -1);
  // The loop stops at the end of the text as well as at size, so lines beyond size are ignored.
  for (int i = 0; i < mapping.size && lines.next(line, number); ++i) {
    const std::string_view word = firstWord(line);
    if (word == "x" || word == "X")
      continue;
    const auto degree = integerOf(word);
    // A degree may exceed the scale's note count; centsOfDegree wraps it into later periods.
    if (!degree || *degree < 0 || *degree > static_cast<long long>(kMostScaleDegrees)) {
      fail(reading, kMapping, number, "a key's entry is neither a scale degree nor x");
      return false;
    }
    mapping.degrees[static_cast<std::size_t>(i)] = static_cast<int>(*degree);
  }
  return true;
}

// Rounds toward negative infinity where C++ division truncates: -1 / 12 gives -1, not 0, so notes
// below the middle fall into the period below. The divisors passed here are never zero.
long long floorDivide(long long a, long long b) {
  const long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

ScalaReading readScala(std::string_view scl, std::string_view kbm) {
  ScalaReading reading;
  // An oversized mapping is also reported under kScale.
  if (scl.size() > kMostScalaBytes || kbm.size() > kMostScalaBytes) {
    fail(reading, kScale, 0, "the file is too large (more than 1 MB)");
    return reading;
  }
  if (scl.find('\0') != std::string_view::npos || kbm.find('\0') != std::string_view::npos) {
    fail(reading, kScale, 0, "this is not a scale file: it holds binary data");
    return reading;
  }
  Lines lines(scl);
  std::string_view line;
  int number = 0;
  if (!lines.next(line, number)) {
    fail(reading, kScale, 0, "the file has no description line");
    return reading;
  }
  ScalaScale& scale = reading.scale;
  // Only '!' lines are skipped, so an empty line is taken as an empty description.
  scale.description = std::string(trim(line));
  if (!lines.next(line, number)) {
    fail(reading, kScale, 0, "the file ends before the number of notes");
    return reading;
  }
  const auto count = integerOf(firstWord(line));
  // The bound of 1024 is kMostScaleDegrees.
  if (!count || *count < 1 || *count > static_cast<long long>(kMostScaleDegrees)) {
    fail(reading, kScale, number, "the number of notes is not a whole number from 1 to 1024");
    return reading;
  }
  // Lines after the counted notes are not read.
  for (long long i = 0; i < *count; ++i) {
    if (!lines.next(line, number)) {
      fail(reading, kScale, 0, "the file ends before all its notes");
      return reading;
    }
    const auto pitch = pitchOf(line);
    if (!pitch) {
      fail(reading, kScale, number, "not a pitch in cents (with a point) or a ratio");
      return reading;
    }
    scale.pitches.push_back(*pitch);
  }
  // Example: a 12-note scale ending in 2/1 has a period of 1200 cents. The negated test also
  // refuses NaN.
  const double period = scale.pitches.back();
  if (!(period > 0.0)) {
    fail(reading, kScale, 0, "its last note (the period) is not above the first");
    return reading;
  }

  Mapping mapping;
  // With an empty mapping text, the defaults hold: each note is its own degree from note 60, notes
  // 0..127, reference 69, frequency 0.
  if (!kbm.empty() && !readMapping(kbm, mapping, reading))
    return reading;
  const auto n = static_cast<long long>(scale.pitches.size());
  // Degree 0 is 0 cents. Example n = 12, period 1200, degree -1: periods is -1 and step 11, giving
  // -1200 + pitches[10].
  const auto centsOfDegree = [&](long long degree) {
    const long long periods = floorDivide(degree, n);
    const long long step = degree - periods * n;
    return static_cast<double>(periods) * period +
           (step == 0 ? 0.0 : scale.pitches[static_cast<std::size_t>(step - 1)]);
  };
  const double formalOctave =
      mapping.octaveDegree == 0 ? period : centsOfDegree(mapping.octaveDegree);
  const double unmapped = std::numeric_limits<double>::quiet_NaN();
  // Example size 12, middle 60, note 59: offset -1, repeats -1, entry 11, giving -formalOctave +
  // centsOfDegree(degrees[11]), or NaN when that entry is x.
  const auto centsOfNote = [&](int note) {
    const long long offset = note - mapping.middle;
    if (mapping.size == 0)
      return centsOfDegree(offset);
    const long long repeats = floorDivide(offset, mapping.size);
    const auto entry = static_cast<std::size_t>(offset - repeats * mapping.size);
    const int degree = mapping.degrees[entry];
    if (degree < 0)
      return unmapped;
    return static_cast<double>(repeats) * formalOctave + centsOfDegree(degree);
  };
  // The reference must map to a degree even when it lies outside first..last, since every other
  // note is measured from it.
  const double referenceCents = centsOfNote(mapping.reference);
  if (std::isnan(referenceCents)) {
    fail(reading, kMapping, 0, "its reference note is left out of the mapping");
    return reading;
  }
  for (int note = 0; note < 128; ++note) {
    const bool inRange = note >= mapping.first && note <= mapping.last;
    const double cents = inRange ? centsOfNote(note) - referenceCents : unmapped;
    scale.centsFromReference[static_cast<std::size_t>(note)] =
        std::isfinite(cents) ? cents : unmapped;
  }
  scale.referenceNote = mapping.reference;
  scale.referenceFrequency = mapping.frequency;
  // Set only here, after every check has passed.
  reading.ok = true;
  return reading;
}

} // namespace norva::piano
