/*
 * Builds the board document as JSON text by string concatenation from a `ModelSpec` and its
 * `GeneratedBoard`. Small helpers print numbers with a fixed count of significant digits, and
 * print flat lists, point pairs and one-row-per-line arrays. `ObjectWriter` appends `"key": value`
 * members to a shared string and puts the separating comma before every member but the first.
 * `boardDocument` writes the top-level members in a fixed order; the zones, radiation, calibration
 * and view objects are each built as separate text first and passed in as member values.
 */
#include "tools/boardgen/BoardDocument.h"

#include "tools/boardgen/KeyLevels.h"
#include "tools/boardgen/PartialLevels.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace norva::boardgen {
namespace {

// Significant digits: seven for values the document gives as stated (frequencies, Q,
// distances, calibration), six for the generated shapes, weights and positions (the
// precision of the floats they are read into).
constexpr int kExact = 7;
// Six digits suit values that are read back as float.
constexpr int kGenerated = 6;

// Prints `digits` significant digits with `%g`, so 1234.5678 at six digits becomes "1234.57".
// Non-finite values throw, since JSON has no literal for them. "-0" is turned into "0" so the sign
// of a zero never changes the text.
std::string number(double value, int digits) {
  if (!std::isfinite(value))
    throw std::runtime_error("board value is not finite");
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  const std::string result = text;
  return result == "-0" ? "0" : result;
}

// Items are separated by ", ", and an empty vector gives "[]".
std::string list(const std::vector<double>& values, int digits) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i ? ", " : "") + number(values[i], digits);
  return text + "]";
}

// Integers are printed exactly, with no digit limit.
std::string intList(const std::vector<int>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i ? ", " : "") + std::to_string(values[i]);
  return text + "]";
}

// Each point becomes `[x, y]`, both at the generated precision.
std::string points(const std::vector<Point>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i ? ", [" : "[") + number(values[i].x, kGenerated) + ", " +
            number(values[i].y, kGenerated) + "]";
  return text + "]";
}

// Rows of an array of arrays, one row per line at the given indentation.
std::string rows(const std::vector<std::vector<double>>& values, int digits,
                 const std::string& indent) {
  // Each row goes on its own line, two spaces deeper than `indent`, and the closing bracket goes
  // back at `indent`. Every row but the last ends with a comma.
  std::string text = "[\n";
  for (std::size_t i = 0; i < values.size(); ++i)
    text += indent + "  " + list(values[i], digits) + (i + 1 < values.size() ? ",\n" : "\n");
  return text + indent + "]";
}

// A line `"key": value` inside an object; the last member of an object has no comma.
struct ObjectWriter {
  // Refers to the caller's string, which must outlive the writer.
  std::string& out;
  std::string indent;
  bool first = true;
  // Neither key nor value is escaped, so `value` must already be JSON text. No newline follows the
  // last member; callers add it before their closing brace.
  void member(const std::string& key, const std::string& value) {
    out += (first ? "" : ",\n") + indent + "\"" + key + "\": " + value;
    first = false;
  }
};

// The lid fields are written only for models with a lid. `lidReflection` comes from the spec, so
// it is the same in every entry.
std::string microphoneEntry(const ModelSpec& spec, const MicrophoneDistance& d) {
  std::string text = "{\"distance\": " + number(d.distance, kExact);
  if (spec.hasLid)
    text += ", \"lidDistance\": " + number(d.lidDistance, kExact) +
            ", \"lidReflection\": " + number(spec.lidReflection, kExact);
  return text + "}";
}

// Writes four zones, each with a close and a far set of left and right microphones. Only the last
// zone's closing brace has no comma.
std::string zones(const ModelSpec& spec) {
  std::string text = "[\n";
  const char* const sets[] = {"close", "far"};
  for (std::size_t z = 0; z < 4; ++z) {
    const ZoneSpec& zone = spec.zones[z];
    text += "    {\"centreKey\": " + std::to_string(zone.centreKey);
    for (std::size_t set = 0; set < 2; ++set)
      text += ",\n     \"" + std::string(sets[set]) +
              "\": {\"left\": " + microphoneEntry(spec, zone.microphones[set][0]) +
              ", \"right\": " + microphoneEntry(spec, zone.microphones[set][1]) + "}";
    text += z < 3 ? "},\n" : "}\n";
  }
  return text + "  ]";
}

// Index 0 of each `radiation[set][side]` pair is the real part and index 1 the imaginary part.
std::string radiation(const GeneratedBoard& board) {
  std::string text = "{\n";
  const char* const sets[] = {"close", "far"};
  const char* const sides[] = {"left", "right"};
  for (std::size_t set = 0; set < 2; ++set) {
    text += "    \"" + std::string(sets[set]) + "\": {\n";
    for (std::size_t side = 0; side < 2; ++side) {
      text += "      \"" + std::string(sides[side]) + "\": {\n";
      text += "        \"re\": " + list(board.radiation[set][side][0], kGenerated) + ",\n";
      text += "        \"im\": " + list(board.radiation[set][side][1], kGenerated) + "\n";
      text += side == 0 ? "      },\n" : "      }\n";
    }
    text += set == 0 ? "    },\n" : "    }\n";
  }
  return text + "  }";
}

std::string calibration(const ModelSpec& spec) {
  // The same calibration for every model except the per-key and per-partial levels.
  std::string text = "{\n";
  ObjectWriter c{text, "    "};
  std::vector<double> notes;
  // Notes 21 to 108 give 88 entries, one per key.
  for (int note = 21; note <= 108; ++note)
    notes.push_back(note);
  const auto& table = keyLevelDb(spec.kind);
  // The same key-level table is written as both `modalDb` and `zoneDb`.
  const std::vector<double> levels(table.begin(), table.end());
  // Constant text, the same for every model.
  c.member("bridgeCoupling", "{\n      \"notes\": [21, 33, 45, 57, 69, 81, 93, 108],\n"
                             "      \"factor\": [0.75, 0.65, 0.85, 1.0, 1.1, 1.8, 2.2, 2.0],\n"
                             "      \"fundamental\": [1.0, 1.0, 1.0, 1.5, 2.2, 1.4, 1.0, 1.0],\n"
                             "      \"perPartial\": 0.0,\n      \"partialLimit\": 8.0,\n"
                             "      \"individuality\": 0.35\n    }");
  c.member("keyLevel", "{\n      \"notes\": " + list(notes, kExact) +
                           ",\n      \"modalDb\": " + list(levels, kExact) +
                           ",\n      \"zoneDb\": " + list(levels, kExact) + "\n    }");
  c.member("partials", "{\n      \"notes\": " + list(notes, kExact) + ",\n      \"db\": " +
                           rows(partialLevelsDb(spec.kind), kExact, "      ") + "\n    }");
  c.member("stringLoad", "0.3");
  c.member("surfaceMass", "3.5");
  c.member("zoneDb", "[0, 0, 0, 0]");
  c.member("reverberantShare", "0.5");
  c.member("sympathetic", "0.15");
  c.member("shimmer", "0.2");
  c.member("longitudinalCoupling", "0.0025");
  c.member("dynamics", "{\n      \"notes\": [21, 40, 52, 64, 76, 88, 102],\n"
                       "      \"velocities\": [20, 30, 60, 90, 120],\n"
                       "      \"db\": [\n"
                       "        [-8.5, 0.2, 2.3, 0, -2.1],\n"
                       "        [-10.4, -1.7, 1.3, 0, -0.4],\n"
                       "        [-4.4, -0.8, 2.3, 0, -0.9],\n"
                       "        [-7.8, -5.2, 1.0, 0, -1.7],\n"
                       "        [-6.9, -3.0, 0.3, 0, 1.2],\n"
                       "        [-1.3, -3.4, 0.4, 0, -1.6],\n"
                       "        [-5.8, -5.8, -0.8, 0, 1.3]\n"
                       "      ]\n    }");
  c.member("knock", "1.0");
  c.member("knockByNote", "{\n      \"notes\": [21, 36, 60, 108],\n"
                          "      \"soft\": [0.25, 0.25, 0.16, 0.12],\n"
                          "      \"wood\": [0.02, 0.02, 0.08, 0.08]\n    }");
  c.member("hammerNoise", "1.0");
  c.member("damperNoise", "1.0");
  c.member("pedalNoise", "1.0");
  c.member("frameGain", "1.0");
  c.member("outputDb", "27.7");
  c.member("radiationDb", "[-13.9, -13.9, -13.9, -12.9, 8.1, 4, 2.6, -13.5, -15.6, -7, -6.6, "
                          "-7.6, -6, -3, -4.8, -2.6, 1.2, 4.2, 1.6, 1.1, -0.5, -5.6, -12.1, "
                          "-6.5, -6.5, -6.5, -6.5, -6.5]");
  // The newline ends the last member, and the brace sits at the calibration member's two-space
  // indent.
  return text + "\n  }";
}

} // namespace

// The document starts with `format` and `version`, then follows the order of the `member` calls
// below.
std::string boardDocument(const ModelSpec& spec, const GeneratedBoard& board) {
  std::string out = "{\n";
  ObjectWriter d{out, "  "};
  d.member("format", "\"norva-corvel-board\"");
  d.member("version", "1");
  d.member("id", "\"" + spec.id + "\"");
  d.member("gridMeters", "0.02");
  d.member("shellHz", number(spec.shellHz, kExact));
  d.member("crossoverHz", number(spec.crossoverHz, kExact));
  d.member("frequencyHz", list(board.frequencyHz, kExact));
  d.member("q", list(board.q, kExact));
  // `portKeys` is copied into a vector because `intList` takes one.
  d.member("portKeys", intList(std::vector<int>(spec.portKeys.begin(), spec.portKeys.end())));
  d.member("portShape",
           rows(std::vector<std::vector<double>>(board.portShape.begin(), board.portShape.end()),
                kGenerated, "  "));
  // Each key becomes `[lower, upper, blend]`: the two port indices and the blend fraction, the
  // only part rounded.
  std::string ports = "[";
  for (std::size_t k = 0; k < board.keyPorts.size(); ++k) {
    const KeyPortEntry& e = board.keyPorts[k];
    ports += (k ? ", [" : "[") + std::to_string(e.lower) + ", " + std::to_string(e.upper) + ", " +
             number(e.blend, kGenerated) + "]";
  }
  d.member("keyPorts", ports + "]");
  d.member("keyShape", rows(board.keyShape, kGenerated, "  "));
  d.member("keyMobilityHigh",
           list(std::vector<double>(board.keyMobilityHigh.begin(), board.keyMobilityHigh.end()),
                kGenerated));
  d.member("keyStringLength",
           list(std::vector<double>(board.strings.length.begin(), board.strings.length.end()),
                kGenerated));
  // Key positions are the strings' `end` points; the view's `keyStart` gives their `start` points.
  d.member("keyPosition",
           points(std::vector<Point>(board.strings.end.begin(), board.strings.end.end())));
  d.member("radiation", radiation(board));
  d.member("zones", zones(spec));
  d.member("knockShape",
           rows(std::vector<std::vector<double>>(board.knockShape.begin(), board.knockShape.end()),
                kGenerated, "  "));
  d.member("frame", "{\"frequencyHz\": " + list(board.frameHz, kExact) +
                        ", \"q\": " + number(spec.frameQ, kExact) + "}");
  d.member("calibration", calibration(spec));
  // The view is a nested object, built with its own writer at four spaces.
  std::string view = "{\n";
  ObjectWriter v{view, "    "};
  v.member("upright", spec.upright ? "true" : "false");
  v.member("outline", points(spec.outline));
  v.member("keyStart",
           points(std::vector<Point>(board.strings.start.begin(), board.strings.start.end())));
  v.member("bridgeFirstKey", intList(spec.bridgeFirstKey));
  v.member("bridgeLastKey", intList(spec.bridgeLastKey));
  v.member("frameBarMeters", list(spec.frameBarMeters, kExact));
  d.member("view", view + "\n  }");
  // The document ends with a newline after its closing brace.
  return out + "\n}\n";
}

} // namespace norva::boardgen
