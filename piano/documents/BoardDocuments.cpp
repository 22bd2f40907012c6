// Reading the board documents ("norva-corvel-board", version 1) and the embedded boards.
#include "piano/documents/BoardDocuments.h"

#include "piano/model/ModelRegistry.h"

#include <NorvaCorvelContent.h>
#include <juce_core/juce_core.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace norva::piano {
namespace {

using Values = juce::Array<juce::var>;

// Every format error ends the parse through here: the message gets the format's name as prefix and
// is thrown as std::runtime_error, so no partly read board is ever returned.
[[noreturn]] void fail(const std::string& message) {
  throw std::runtime_error("norva-corvel-board: " + message);
}

// A required key of an object (also missing when the parent is no object).
const juce::var& member(const juce::var& parent, const char* key) {
  // getDynamicObject gives null for anything that is not an object (a number, an array, a parse
  // that produced nothing), so one check covers both a wrong parent and a missing key.
  const juce::DynamicObject* object = parent.getDynamicObject();
  const juce::Identifier name(key);
  if (object == nullptr || !object->hasProperty(name))
    fail(std::string("Feld fehlt: ") + key);
  return object->getProperty(name);
}

// A required array of an object, of the given length (-1 accepts any length).
const Values& arrayOf(const juce::var& parent, const char* key, int requiredLength) {
  // getArray gives null when the key holds no array, so a scalar where an array belongs fails with
  // the same length message as a wrong count.
  const Values* values = member(parent, key).getArray();
  if (values == nullptr || (requiredLength >= 0 && values->size() != requiredLength))
    fail(std::string("Feld hat die falsche Länge: ") + key);
  return *values;
}

double toDouble(const juce::var& value) {
  return static_cast<double>(value);
}

// Truncates towards zero; values beyond the int range (never in a sound board) are held at
// its ends instead of overflowing.
int toInt(const juce::var& value) {
  // Example: 2.9 gives 2 and -2.9 gives -2; 3e10 gives INT_MAX; NaN gives 0.
  const double x = toDouble(value);
  if (std::isnan(x))
    return 0;
  if (x <= static_cast<double>(INT_MIN))
    return INT_MIN;
  if (x >= static_cast<double>(INT_MAX))
    return INT_MAX;
  return static_cast<int>(x);
}

float toFloat(const juce::var& value) {
  return static_cast<float>(toDouble(value));
}

// Unlike arrayOf this only answers and never throws, so each caller picks its own message.
bool isRow(const juce::var& value, int length) {
  const Values* values = value.getArray();
  return values != nullptr && values->size() == length;
}

std::vector<double> doubles(const Values& values) {
  std::vector<double> result;
  result.reserve(static_cast<std::size_t>(values.size()));
  for (const juce::var& value : values)
    result.push_back(toDouble(value));
  return result;
}

std::vector<float> floats(const Values& values) {
  std::vector<float> result;
  result.reserve(static_cast<std::size_t>(values.size()));
  for (const juce::var& value : values)
    result.push_back(toFloat(value));
  return result;
}

std::vector<int> ints(const Values& values) {
  std::vector<int> result;
  result.reserve(static_cast<std::size_t>(values.size()));
  for (const juce::var& value : values)
    result.push_back(toInt(value));
  return result;
}

// A row that must hold `length` values; `message` is reported otherwise.
std::vector<float> floatRow(const juce::var& row, int length, const char* message) {
  // The length check comes first, so floats never reads a row of the wrong size.
  if (!isRow(row, length))
    fail(message);
  return floats(*row.getArray());
}

BoardData::ViewPoint point(const juce::var& value) {
  if (!isRow(value, 2))
    fail("Punkt braucht zwei Koordinaten");
  const Values& xy = *value.getArray();
  return {toFloat(xy[0]), toFloat(xy[1])};
}

// Turns a loop's int index into the size_t used by the std::array members; the loops start at 0,
// so the value is never negative.
std::size_t slot(int i) {
  return static_cast<std::size_t>(i);
}

void readModes(const juce::var& root, BoardData& board) {
  // The number of frequencies fixes the mode count n that every later per-mode array is checked
  // against: for example 48 entries passes, while 0 or 50 fails.
  const Values& frequencies = arrayOf(root, "frequencyHz", -1);
  if (frequencies.isEmpty() || frequencies.size() % 8 != 0)
    fail("Modenzahl muss ein Vielfaches von 8 sein");
  const int n = frequencies.size();
  board.modeCount = slot(n);
  board.frequencyHz = doubles(frequencies);
  board.q = doubles(arrayOf(root, "q", n));

  // One row per port, each holding exactly n per-mode values.
  const Values& portShape = arrayOf(root, "portShape", static_cast<int>(kPorts));
  for (int p = 0; p < portShape.size(); ++p)
    board.portShape[slot(p)] = floatRow(portShape[p], n, "portShape hat die falsche Länge");
}

void readKeys(const juce::var& root, BoardData& board) {
  const int keys = static_cast<int>(kKeys);
  // Relies on readModes having set modeCount, so parseBoard must call readModes first.
  const int n = static_cast<int>(board.modeCount);
  const Values& keyPorts = arrayOf(root, "keyPorts", keys);
  const Values& keyShape = arrayOf(root, "keyShape", keys);
  const Values& mobility = arrayOf(root, "keyMobilityHigh", keys);
  const Values& length = arrayOf(root, "keyStringLength", keys);

  // keyShape is one flat array with n values per key: for key k, mode m sits at k * n + m, so with
  // n = 48 key 2 starts at index 96.
  board.keyShape.assign(kKeys * board.modeCount, 0.0f);
  for (int k = 0; k < keys; ++k) {
    const Values* entry = keyPorts[k].getArray();
    if (entry == nullptr)
      fail("Feld hat die falsche Länge: keyPorts");
    // Missing trailing elements read as 0.
    BoardData::KeyPort& port = board.keyPorts[slot(k)];
    // An entry shorter than three values is accepted, and its missing ports and blend read as 0;
    // lower and upper must then name a port between 0 and kPorts - 1.
    port.lower = entry->size() > 0 ? toInt((*entry)[0]) : 0;
    port.upper = entry->size() > 1 ? toInt((*entry)[1]) : 0;
    port.blend = entry->size() > 2 ? toFloat((*entry)[2]) : 0.0f;
    const int lastPort = static_cast<int>(kPorts) - 1;
    if (port.lower < 0 || port.lower > lastPort || port.upper < 0 || port.upper > lastPort)
      fail("keyPorts außerhalb der Tore");

    const std::vector<float> row = floatRow(keyShape[k], n, "keyShape hat die falsche Länge");
    std::copy(row.begin(), row.end(), board.keyShape.begin() + k * n);

    board.keyMobilityHigh[slot(k)] = toDouble(mobility[k]);
    board.keyStringLength[slot(k)] = toDouble(length[k]);
  }
}

void readRadiationAndZones(const juce::var& root, BoardData& board) {
  const int n = static_cast<int>(board.modeCount);
  const juce::var& radiation = member(root, "radiation");
  const Values& zones = arrayOf(root, "zones", static_cast<int>(kZones));
  // Index 0 of each dimension is the close set and the left side, index 1 the far set and the
  // right side, matching board.radiation[set][side] and each zone's microphones[set][side].
  const char* const sets[] = {"close", "far"};
  const char* const sides[] = {"left", "right"};

  for (std::size_t set = 0; set < 2; ++set) {
    for (std::size_t side = 0; side < 2; ++side) {
      const juce::var& microphone = member(member(radiation, sets[set]), sides[side]);
      BoardData::Radiation& weights = board.radiation[set][side];
      weights.re = floats(arrayOf(microphone, "re", n));
      weights.im = floats(arrayOf(microphone, "im", n));

      for (int z = 0; z < zones.size(); ++z) {
        const juce::var& entry = member(member(zones[z], sets[set]), sides[side]);
        BoardData::ZoneMicrophone& target = board.zones[slot(z)].microphones[set][side];
        target.distance = toFloat(member(entry, "distance"));
        // The lid pair is optional per microphone; when lidDistance is present, lidReflection is
        // required as well, and when it is absent both keep the values they had before.
        if (entry.hasProperty("lidDistance")) {
          target.lidDistance = toFloat(member(entry, "lidDistance"));
          target.lidReflection = toFloat(member(entry, "lidReflection"));
        }
      }
    }
  }
  for (int z = 0; z < zones.size(); ++z)
    board.zones[slot(z)].centreKey = toInt(member(zones[z], "centreKey"));
}

void readKnockAndFrame(const juce::var& root, BoardData& board) {
  const int n = static_cast<int>(board.modeCount);
  // One knock row per zone, each with n per-mode values; the frame's frequency list may have any
  // length, including none.
  const Values& knockShape = arrayOf(root, "knockShape", static_cast<int>(kZones));
  for (int z = 0; z < knockShape.size(); ++z)
    board.knockShape[slot(z)] = floatRow(knockShape[z], n, "knockShape hat die falsche Länge");

  const juce::var& frame = member(root, "frame");
  board.frame.frequencyHz = doubles(arrayOf(frame, "frequencyHz", -1));
  board.frame.q = toDouble(member(frame, "q"));
}

// Writes one point per entry without a bounds check on target, so it depends on its callers having
// fixed the entry count with arrayOf.
template <std::size_t Size>
void readPoints(const Values& values, std::array<BoardData::ViewPoint, Size>& target) {
  for (int i = 0; i < values.size(); ++i)
    target[slot(i)] = point(values[i]);
}

void readView(const juce::var& root, BoardData& board) {
  const int keys = static_cast<int>(kKeys);
  const juce::var& view = member(root, "view");
  board.upright = static_cast<bool>(member(view, "upright"));
  const Values& outline = arrayOf(view, "outline", -1);
  // Cleared before filling, so reading into a board that already holds an outline replaces it
  // instead of appending to it.
  board.outline.clear();
  for (const juce::var& value : outline)
    board.outline.push_back(point(value));
  readPoints(arrayOf(view, "keyStart", keys), board.keyStart);
  readPoints(arrayOf(root, "keyPosition", keys), board.keyPosition);

  const Values& firstKeys = arrayOf(view, "bridgeFirstKey", -1);
  board.bridgeFirstKey = ints(firstKeys);
  // Each bridge is a pair of first and last key, so the two lists must have the same length.
  board.bridgeLastKey = ints(arrayOf(view, "bridgeLastKey", firstKeys.size()));
  board.frameBarMeters = floats(arrayOf(view, "frameBarMeters", -1));
}

double number(const juce::var& parent, const char* key) {
  return toDouble(member(parent, key));
}

void readCalibration(const juce::var& root, BoardData& board) {
  const juce::var& calibration = member(root, "calibration");

  const juce::var& coupling = member(calibration, "bridgeCoupling");
  // Calibration tables are parallel arrays: each list of notes sets the length that its value
  // lists must match, for example 5 coupling notes require 5 factors and 5 fundamentals.
  const Values& couplingNotes = arrayOf(coupling, "notes", -1);
  const int c = couplingNotes.size();
  board.bridgeCoupling.notes = doubles(couplingNotes);
  board.bridgeCoupling.factor = doubles(arrayOf(coupling, "factor", c));
  board.bridgeCoupling.perPartial = number(coupling, "perPartial");
  board.bridgeCoupling.partialLimit = number(coupling, "partialLimit");
  board.bridgeCoupling.individuality = number(coupling, "individuality");
  board.bridgeCoupling.fundamental = doubles(arrayOf(coupling, "fundamental", c));

  const juce::var& keyLevel = member(calibration, "keyLevel");
  const Values& levelNotes = arrayOf(keyLevel, "notes", -1);
  board.keyLevel.notes = doubles(levelNotes);
  board.keyLevel.modalDb = doubles(arrayOf(keyLevel, "modalDb", levelNotes.size()));
  board.keyLevel.zoneDb = doubles(arrayOf(keyLevel, "zoneDb", levelNotes.size()));

  const juce::var& partials = member(calibration, "partials");
  const Values& partialNotes = arrayOf(partials, "notes", -1);
  board.partials.notes = doubles(partialNotes);
  const Values& partialRows = arrayOf(partials, "db", partialNotes.size());
  board.partials.db.clear();
  for (const juce::var& row : partialRows) {
    // Each note's row must have exactly partialColumns values before it is copied into a
    // fixed-size array.
    const std::vector<float> values = floatRow(row, static_cast<int>(BoardData::partialColumns),
                                               "partials.db braucht 48 Werte je Ton");
    std::array<float, BoardData::partialColumns> fixed{};
    std::copy(values.begin(), values.end(), fixed.begin());
    board.partials.db.push_back(fixed);
  }

  board.stringLoad = number(calibration, "stringLoad");
  board.surfaceMass = number(calibration, "surfaceMass");
  const std::vector<double> zoneDb =
      doubles(arrayOf(calibration, "zoneDb", static_cast<int>(kZones)));
  std::copy(zoneDb.begin(), zoneDb.end(), board.zoneDb.begin());
  board.reverberantShare = number(calibration, "reverberantShare");
  board.sympathetic = number(calibration, "sympathetic");
  board.shimmer = number(calibration, "shimmer");
  board.longitudinalCoupling = number(calibration, "longitudinalCoupling");

  const juce::var& dynamics = member(calibration, "dynamics");
  // The dynamics table has one row per note and one column per velocity: 3 notes with 4 velocities
  // need 3 rows of 4 values each.
  const Values& dynamicsNotes = arrayOf(dynamics, "notes", -1);
  const Values& velocities = arrayOf(dynamics, "velocities", -1);
  board.dynamics.notes = doubles(dynamicsNotes);
  board.dynamics.velocities = doubles(velocities);
  const Values& dynamicsRows = arrayOf(dynamics, "db", dynamicsNotes.size());
  board.dynamics.db.clear();
  for (const juce::var& row : dynamicsRows) {
    if (!isRow(row, velocities.size()))
      fail("dynamics.db braucht einen Wert je Velocity");
    board.dynamics.db.push_back(doubles(*row.getArray()));
  }

  board.knock = number(calibration, "knock");
  const juce::var& knockByNote = member(calibration, "knockByNote");
  const Values& knockNotes = arrayOf(knockByNote, "notes", -1);
  board.knockByNote.notes = doubles(knockNotes);
  board.knockByNote.soft = doubles(arrayOf(knockByNote, "soft", knockNotes.size()));
  board.knockByNote.wood = doubles(arrayOf(knockByNote, "wood", knockNotes.size()));

  board.hammerNoise = number(calibration, "hammerNoise");
  board.damperNoise = number(calibration, "damperNoise");
  board.pedalNoise = number(calibration, "pedalNoise");
  board.frameGain = number(calibration, "frameGain");
  board.outputDb = number(calibration, "outputDb");
  const std::vector<double> radiationDb =
      doubles(arrayOf(calibration, "radiationDb", static_cast<int>(BoardData::radiationBands)));
  std::copy(radiationDb.begin(), radiationDb.end(), board.radiationDb.begin());
}

} // namespace

BoardData parseBoard(std::string_view text) {
  // Text that is no JSON (or too large for the reader) parses to nothing, so the first
  // lookup reports the missing "format".
  juce::var root;
  // juce::String::fromUTF8 takes an int length, so text longer than INT_MAX is never handed to it
  // and root stays empty.
  if (text.size() <= static_cast<std::size_t>(INT_MAX))
    root = juce::JSON::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));

  // The format name and version are checked before anything else is read, so a document of another
  // kind fails with one clear message.
  if (member(root, "format").toString() != "norva-corvel-board" ||
      toInt(member(root, "version")) != 1)
    fail("unbekanntes Format oder Version");

  BoardData board;
  // The readers share the mode count that readModes sets, so the order of these calls matters; any
  // failure throws out of this function.
  board.crossoverHz = number(root, "crossoverHz");
  readModes(root, board);
  readKeys(root, board);
  readRadiationAndZones(root, board);
  readKnockAndFrame(root, board);
  readView(root, board);
  readCalibration(root, board);
  return board;
}

BoardData parseEmbeddedBoard(const char* resourceName) {
  // getNamedResource reports the resource's size through this out-parameter along with returning
  // its data pointer.
  int size = 0;
  const char* data = NorvaCorvelContent::getNamedResource(resourceName, size);
  if (data == nullptr || size < 0)
    fail("eingebetteter Boden fehlt");
  return parseBoard(std::string_view(data, static_cast<std::size_t>(size)));
}

const BoardData& boardData(ModelKind kind) {
  // Parsed on the first call, under the guard of a function-local static: an exception
  // abandons the initialisation and the next call tries again.
  static const std::array<BoardData, kModelCount> boards = [] {
    // Each board is stored at the index of its kind, so a kind that kModels does not list keeps a
    // default-constructed board.
    std::array<BoardData, kModelCount> parsed;
    for (const ModelEntry& entry : kModels)
      parsed[static_cast<std::size_t>(entry.kind)] =
          parseEmbeddedBoard(boardResourceName(entry).c_str());
    return parsed;
  }();
  // A kind outside the enumeration reads the small grand instead of memory beyond the array.
  const int i = static_cast<int>(kind);
  return boards[static_cast<std::size_t>(i >= 0 && i < kModelCount ? i : 0)];
}

BoardSet embeddedBoards() {
  // The pointers refer to the static array inside boardData, so they stay valid for the rest of
  // the program; a first call can throw when an embedded board fails to parse.
  BoardSet set;
  for (int i = 0; i < kModelCount; ++i)
    set.models[static_cast<std::size_t>(i)] = &boardData(static_cast<ModelKind>(i));
  return set;
}

} // namespace norva::piano
