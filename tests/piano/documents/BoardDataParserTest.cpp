// The board document parser: a valid document in full, then one malformed document per row
// of the error table, each reporting its own message.
#include "piano/documents/BoardDocuments.h"

#include "tests/piano/documents/BoardDataTestDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace norva::piano {
namespace {

using namespace norva::piano::boardtest;

// Returns the parser's message, or "(parsed)" when the text is accepted, so a document that should
// fail shows up as a mismatched string; only std::runtime_error is caught.
std::string errorOf(const std::string& text) {
  try {
    parseBoard(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(BoardDataParser, ReadsEveryMemberOfAValidDocument) {
  const BoardData board = parseBoard(textOf(validBoard()));
  EXPECT_EQ(board.modeCount, 8u);
  EXPECT_DOUBLE_EQ(board.crossoverHz, 1100.5);
  ASSERT_EQ(board.frequencyHz.size(), 8u);
  // frequencyHz is 100 + 50 i, so index 7 is 450.
  EXPECT_DOUBLE_EQ(board.frequencyHz[7], 450.0);
  // q is 20 + i, so index 1 is 21.
  EXPECT_DOUBLE_EQ(board.q[1], 21.0);
  // rowsOf adds the row index to every value, so row 11 is 0.1 + 11.
  EXPECT_FLOAT_EQ(board.portShape[11][0], 11.1f);
  // For key 17 the lower port is 17 / 8 = 2 and the upper port is 3; every key carries blend 0.25.
  EXPECT_EQ(board.keyPorts[17].lower, 2);
  EXPECT_EQ(board.keyPorts[17].upper, 3);
  EXPECT_FLOAT_EQ(board.keyPorts[17].blend, 0.25f);
  // keyShape is stored flat: 88 rows of modeCount values each.
  ASSERT_EQ(board.keyShape.size(), 88u * 8u);
  EXPECT_FLOAT_EQ(board.keyShapeRow(87)[0], 87.2f);
  EXPECT_DOUBLE_EQ(board.keyMobilityHigh[0], 1e-4);
  EXPECT_DOUBLE_EQ(board.keyStringLength[0], 1.4);
  // pickup(7, 8) gives re values of 7, 7.5 and so on, and pickup(1, 2) gives im values of 2, 1.5
  // and so on.
  EXPECT_FLOAT_EQ(board.radiation[BoardData::far][BoardData::right].re[1], 7.5f);
  EXPECT_FLOAT_EQ(board.radiation[BoardData::close][BoardData::left].im[1], 1.5f);
  EXPECT_EQ(board.zones[2].centreKey, 76);
  const BoardData::ZoneMicrophone& entry =
      board.zones[3].microphones[BoardData::far][BoardData::right];
  // microphone(3, far, right) gives 1 + 0.3 + 1 + 0.5 = 2.8, with a lid path of 3.1.
  EXPECT_FLOAT_EQ(entry.distance, 2.8f);
  EXPECT_FLOAT_EQ(entry.lidDistance, 3.1f);
  EXPECT_FLOAT_EQ(entry.lidReflection, 0.85f);
  EXPECT_FLOAT_EQ(board.knockShape[3][7], 3.3f);
  EXPECT_EQ(board.frame.frequencyHz.size(), 3u);
  EXPECT_DOUBLE_EQ(board.frame.q, 130.0);
  EXPECT_FALSE(board.upright);
  EXPECT_EQ(board.outline.size(), 5u);
  // keyStart x is 0.1 + 0.01 * 87 = 0.97.
  EXPECT_FLOAT_EQ(board.keyStart[87].x, 0.97f);
  EXPECT_FLOAT_EQ(board.keyPosition[0].y, 1.0f);
  EXPECT_EQ(board.bridgeLastKey, (std::vector<int>{40, 108}));
  EXPECT_EQ(board.frameBarMeters.size(), 2u);
  EXPECT_DOUBLE_EQ(board.bridgeCoupling.individuality, 0.35);
  EXPECT_EQ(board.partials.db.size(), 2u);
  // partials.db is rowsOf(2, 48, -10), so row 1 holds -9.
  EXPECT_FLOAT_EQ(board.partials.db[1][47], -9.0f);
  EXPECT_DOUBLE_EQ(board.zoneDb[3], 3.0);
  EXPECT_EQ(board.dynamics.db.size(), 3u);
  EXPECT_DOUBLE_EQ(board.pedalNoise, 1.3);
  EXPECT_DOUBLE_EQ(board.outputDb, 27.7);
  // radiationDb rises by 1 from -13.5, so index 27 is 13.5.
  EXPECT_DOUBLE_EQ(board.radiationDb[27], 13.5);
}

// The two lid members are optional together; when both are absent the parser stores 0 for each.
TEST(BoardDataParser, ZoneEntryWithoutLidStoresZeros) {
  juce::var document = validBoard();
  juce::var& entry = at(document, {"zones", 1, "close", "right"});
  removeMember(entry, "lidDistance");
  removeMember(entry, "lidReflection");
  const BoardData board = parseBoard(textOf(document));
  const BoardData::ZoneMicrophone& parsed =
      board.zones[1].microphones[BoardData::close][BoardData::right];
  // For zone 1, close right, the distance is 1 + 0.1 + 0.5 = 1.6.
  EXPECT_FLOAT_EQ(parsed.distance, 1.6f);
  EXPECT_EQ(parsed.lidDistance, 0.0f);
  EXPECT_EQ(parsed.lidReflection, 0.0f);
}

TEST(BoardDataParser, ConvertsNumbersGenerically) {
  juce::var document = validBoard();
  // Ints truncate towards zero; missing trailing key-port elements read as 0.
  at(document, {"zones", 0, "centreKey"}) = 32.9;
  at(document, {"view", "bridgeFirstKey"}) = juce::Array<juce::var>{-20.7, 41.2};
  // A one-element key-port entry is accepted, and the missing upper index and blend read as 0.
  at(document, {"keyPorts", 5}) = juce::Array<juce::var>{3};
  // 1.7 truncates to 1, so the version check passes.
  at(document, {"version"}) = 1.7;
  const BoardData board = parseBoard(textOf(document));
  EXPECT_EQ(board.zones[0].centreKey, 32);
  // -20.7 truncates to -20, not -21.
  EXPECT_EQ(board.bridgeFirstKey, (std::vector<int>{-20, 41}));
  EXPECT_EQ(board.keyPorts[5].lower, 3);
  EXPECT_EQ(board.keyPorts[5].upper, 0);
  EXPECT_EQ(board.keyPorts[5].blend, 0.0f);
}

// 64 is a multiple of 8, so the mode-count check passes and parsing reaches q, whose 63 values are
// then rejected against the 64 frequencies.
TEST(BoardDataParser, SixtyFourModesPassTheModeCountCheck) {
  juce::var document = validBoard();
  at(document, {"frequencyHz"}) = numberArray(64, 50.0, 10.0);
  at(document, {"q"}) = numberArray(63, 20.0);
  EXPECT_EQ(errorOf(textOf(document)), "norva-corvel-board: Feld hat die falsche Länge: q");
}

// One malformed document per row: what is broken and the message it must give.
struct MalformedCase {
  // Becomes the suffix of the test's name, so it must be unique and a valid gtest name.
  const char* name;
  // Edits the valid document in place; when it is null, the test parses a cut-off JSON text
  // instead.
  std::function<void(juce::var&)> breakIt;
  const char* message;
};

// Where a row breaks two places, its expected message fixes which check the parser reaches first.
const MalformedCase malformedCases[] = {
    {"NotJson", nullptr, "norva-corvel-board: Feld fehlt: format"},
    {"FormatMissing", [](juce::var& d) { removeMember(d, "format"); },
     "norva-corvel-board: Feld fehlt: format"},
    {"FormatWithExtraCharacter",
     [](juce::var& d) {
       // One extra character is enough to fail, so the format must match exactly.
       at(d, {"format"}) = "norva-corvel-boardX";
       removeMember(d, "version"); // not looked at when the format is wrong
     },
     "norva-corvel-board: unbekanntes Format oder Version"},
    {"VersionTwo", [](juce::var& d) { at(d, {"version"}) = 2; },
     "norva-corvel-board: unbekanntes Format oder Version"},
    {"VersionMissing", [](juce::var& d) { removeMember(d, "version"); },
     "norva-corvel-board: Feld fehlt: version"},
    {"CrossoverMissing", [](juce::var& d) { removeMember(d, "crossoverHz"); },
     "norva-corvel-board: Feld fehlt: crossoverHz"},
    {"SixtyModes", [](juce::var& d) { at(d, {"frequencyHz"}) = numberArray(60, 50.0, 10.0); },
     "norva-corvel-board: Modenzahl muss ein Vielfaches von 8 sein"},
    {"NoModes", [](juce::var& d) { at(d, {"frequencyHz"}) = juce::Array<juce::var>(); },
     "norva-corvel-board: Modenzahl muss ein Vielfaches von 8 sein"},
    {"FrequenciesNotAnArray", [](juce::var& d) { at(d, {"frequencyHz"}) = "many"; },
     "norva-corvel-board: Feld hat die falsche Länge: frequencyHz"},
    {"QTooShort", [](juce::var& d) { at(d, {"q"}) = numberArray(7, 20.0); },
     "norva-corvel-board: Feld hat die falsche Länge: q"},
    {"ElevenPorts", [](juce::var& d) { at(d, {"portShape"}) = rowsOf(11, 8, 0.1); },
     "norva-corvel-board: Feld hat die falsche Länge: portShape"},
    {"PortRowTooShort",
     [](juce::var& d) {
       // A short row gets its own message, distinct from the one for a wrong number of rows.
       at(d, {"portShape", 4}) = numberArray(7, 0.1);
     },
     "norva-corvel-board: portShape hat die falsche Länge"},
    {"PortRowNotAnArray",
     [](juce::var& d) {
       // A number in place of a row reads as a row of the wrong length.
       at(d, {"portShape", 4}) = 0.5;
     },
     "norva-corvel-board: portShape hat die falsche Länge"},
    {"KeyPortsMissing", [](juce::var& d) { removeMember(d, "keyPorts"); },
     "norva-corvel-board: Feld fehlt: keyPorts"},
    {"KeyPortEntryNotAnArray",
     [](juce::var& d) {
       // A non-array entry is reported as a length error, while a short array (see
       // ConvertsNumbersGenerically) is accepted.
       at(d, {"keyPorts", 9}) = 3;
     },
     "norva-corvel-board: Feld hat die falsche Länge: keyPorts"},
    {"KeyPortBelowZero",
     [](juce::var& d) {
       // Port indices must lie in 0..11, and both the lower and the upper index are checked.
       at(d, {"keyPorts", 3}) = juce::Array<juce::var>{-1, 0, 0.5};
     },
     "norva-corvel-board: keyPorts außerhalb der Tore"},
    {"KeyPortAboveEleven",
     [](juce::var& d) {
       at(d, {"keyPorts", 87}) = juce::Array<juce::var>{11, 12, 0.5};
     },
     "norva-corvel-board: keyPorts außerhalb der Tore"},
    {"KeyPortFirstAboveEleven",
     [](juce::var& d) {
       // The upper index 11 is valid here, so the lower index 12 alone triggers the error.
       at(d, {"keyPorts", 87}) = juce::Array<juce::var>{12, 11, 0.5};
     },
     "norva-corvel-board: keyPorts außerhalb der Tore"},
    {"KeyShapeRowTooLong",
     [](juce::var& d) {
       at(d, {"keyShape", 40}) = numberArray(9, 0.1);
     },
     "norva-corvel-board: keyShape hat die falsche Länge"},
    {"KeyShapeRowComesBeforeLaterKeyPort",
     [](juce::var& d) {
       // keyShape row 3 is checked before keyPorts entry 4, so its message wins.
       at(d, {"keyShape", 3}) = numberArray(7, 0.1);
       at(d, {"keyPorts", 4}) = juce::Array<juce::var>{-1, 0, 0.5};
     },
     "norva-corvel-board: keyShape hat die falsche Länge"},
    {"MobilityTooShort", [](juce::var& d) { at(d, {"keyMobilityHigh"}) = numberArray(87, 1e-4); },
     "norva-corvel-board: Feld hat die falsche Länge: keyMobilityHigh"},
    {"StringLengthMissing", [](juce::var& d) { removeMember(d, "keyStringLength"); },
     "norva-corvel-board: Feld fehlt: keyStringLength"},
    {"RadiationMissing", [](juce::var& d) { removeMember(d, "radiation"); },
     "norva-corvel-board: Feld fehlt: radiation"},
    {"ThreeZones", [](juce::var& d) { at(d, {"zones"}).getArray()->remove(3); },
     "norva-corvel-board: Feld hat die falsche Länge: zones"},
    {"FarRightImaginaryMissing",
     [](juce::var& d) {
       removeMember(at(d, {"radiation", "far", "right"}), "im");
     },
     "norva-corvel-board: Feld fehlt: im"},
    {"CloseLeftRealTooShort",
     [](juce::var& d) {
       at(d, {"radiation", "close", "left", "re"}) = numberArray(4, 1.0);
     },
     "norva-corvel-board: Feld hat die falsche Länge: re"},
    {"MicrophoneArraysComeBeforeItsZones",
     [](juce::var& d) {
       // The radiation re array is read before the zone entries, so its message wins over the
       // missing distance.
       removeMember(at(d, {"zones", 0, "close", "right"}), "distance");
       removeMember(at(d, {"radiation", "close", "right"}), "re");
     },
     "norva-corvel-board: Feld fehlt: re"},
    {"ZoneDistanceMissing",
     [](juce::var& d) {
       removeMember(at(d, {"zones", 2, "far", "left"}), "distance");
     },
     "norva-corvel-board: Feld fehlt: distance"},
    {"LidDistanceWithoutReflection",
     [](juce::var& d) {
       // A lid distance without a lid reflection is rejected; the two may only be absent together.
       removeMember(at(d, {"zones", 1, "close", "left"}), "lidReflection");
     },
     "norva-corvel-board: Feld fehlt: lidReflection"},
    {"ZoneNotAnObject",
     [](juce::var& d) {
       // With a number in place of zone 2, the first member sought is close, so close is read
       // before centreKey.
       at(d, {"zones", 2}) = 7;
     },
     "norva-corvel-board: Feld fehlt: close"},
    {"CentreKeyMissing",
     [](juce::var& d) {
       removeMember(at(d, {"zones", 3}), "centreKey");
     },
     "norva-corvel-board: Feld fehlt: centreKey"},
    {"KnockRowTooShort",
     [](juce::var& d) {
       at(d, {"knockShape", 2}) = numberArray(3, 0.1);
     },
     "norva-corvel-board: knockShape hat die falsche Länge"},
    {"FiveKnockRows", [](juce::var& d) { at(d, {"knockShape"}) = rowsOf(5, 8, 0.1); },
     "norva-corvel-board: Feld hat die falsche Länge: knockShape"},
    {"FrameQMissing", [](juce::var& d) { removeMember(at(d, {"frame"}), "q"); },
     "norva-corvel-board: Feld fehlt: q"},
    {"ViewNotAnObject", [](juce::var& d) { at(d, {"view"}) = 1; },
     "norva-corvel-board: Feld fehlt: upright"},
    {"OutlinePointWithThreeCoordinates",
     [](juce::var& d) {
       // A point needs exactly two coordinates, so more than two fails just as fewer does.
       at(d, {"view", "outline", 2}) = juce::Array<juce::var>{0.1, 0.2, 0.3};
     },
     "norva-corvel-board: Punkt braucht zwei Koordinaten"},
    {"KeyStartTooShort",
     [](juce::var& d) {
       at(d, {"view", "keyStart"}) = points(87, 0, 0);
     },
     "norva-corvel-board: Feld hat die falsche Länge: keyStart"},
    {"KeyPositionPointNotAnArray",
     [](juce::var& d) {
       // keyPosition sits at the top level of the document, not in view.
       at(d, {"keyPosition", 10}) = 0.5;
     },
     "norva-corvel-board: Punkt braucht zwei Koordinaten"},
    {"BridgeListsOfDifferentLength",
     [](juce::var& d) {
       // bridgeLastKey must have as many entries as the two in bridgeFirstKey.
       at(d, {"view", "bridgeLastKey"}) = juce::Array<juce::var>{108};
     },
     "norva-corvel-board: Feld hat die falsche Länge: bridgeLastKey"},
    {"FrameBarsMissing", [](juce::var& d) { removeMember(at(d, {"view"}), "frameBarMeters"); },
     "norva-corvel-board: Feld fehlt: frameBarMeters"},
    {"CalibrationMissing", [](juce::var& d) { removeMember(d, "calibration"); },
     "norva-corvel-board: Feld fehlt: calibration"},
    {"CouplingFundamentalTooShort",
     [](juce::var& d) {
       // Gives one value where notes and factor hold three.
       at(d, {"calibration", "bridgeCoupling", "fundamental"}) = juce::Array<juce::var>{1.0};
     },
     "norva-corvel-board: Feld hat die falsche Länge: fundamental"},
    {"KeyLevelZoneDbTooShort",
     [](juce::var& d) {
       // Gives one zoneDb value against two notes.
       at(d, {"calibration", "keyLevel", "zoneDb"}) = numberArray(1, 0.0);
     },
     "norva-corvel-board: Feld hat die falsche Länge: zoneDb"},
    {"PartialsRowOf47",
     [](juce::var& d) {
       // Each partials row needs all 48 partials.
       at(d, {"calibration", "partials", "db", 1}) = numberArray(47, 0.0);
     },
     "norva-corvel-board: partials.db braucht 48 Werte je Ton"},
    {"ZoneDbOfThree",
     [](juce::var& d) {
       // Gives three values where the valid document gives four.
       at(d, {"calibration", "zoneDb"}) = numberArray(3, 0.0);
     },
     "norva-corvel-board: Feld hat die falsche Länge: zoneDb"},
    {"DynamicsRowNotAnArray",
     [](juce::var& d) {
       at(d, {"calibration", "dynamics", "db", 0}) = 1.0;
     },
     "norva-corvel-board: dynamics.db braucht einen Wert je Velocity"},
    {"DynamicsRowTooLong",
     [](juce::var& d) {
       // Gives four values in a row where the table has three velocities.
       at(d, {"calibration", "dynamics", "db", 2}) = numberArray(4, 0.0);
     },
     "norva-corvel-board: dynamics.db braucht einen Wert je Velocity"},
    {"KnockMissing", [](juce::var& d) { removeMember(at(d, {"calibration"}), "knock"); },
     "norva-corvel-board: Feld fehlt: knock"},
    {"KnockWoodTooShort",
     [](juce::var& d) {
       // Gives one value against two notes.
       at(d, {"calibration", "knockByNote", "wood"}) = numberArray(1, 0.0);
     },
     "norva-corvel-board: Feld hat die falsche Länge: wood"},
    {"OutputDbMissing", [](juce::var& d) { removeMember(at(d, {"calibration"}), "outputDb"); },
     "norva-corvel-board: Feld fehlt: outputDb"},
    {"RadiationDbOf27",
     [](juce::var& d) {
       // Gives 27 values where the valid document gives 28.
       at(d, {"calibration", "radiationDb"}) = numberArray(27, 0.0);
     },
     "norva-corvel-board: Feld hat die falsche Länge: radiationDb"},
};

class BoardDataMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(BoardDataMalformed, ReportsItsMessage) {
  const MalformedCase& c = GetParam();
  // This unfinished object is not valid JSON; it reports the missing format just as a document
  // without one does.
  std::string text = "{\"format\": \"norva-corvel-board\", \"version\": 1,";
  if (c.breakIt) {
    juce::var document = validBoard();
    c.breakIt(document);
    text = textOf(document);
  }
  // The strings must match exactly, including the German text and the prefix.
  EXPECT_EQ(errorOf(text), c.message);
}

INSTANTIATE_TEST_SUITE_P(Table, BoardDataMalformed, ::testing::ValuesIn(malformedCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& row) {
                           // Each instance's gtest name comes straight from the table's name
                           // column.
                           return std::string(row.param.name);
                         });

} // namespace
} // namespace norva::piano
