// The fixed description of each instrument model that the board generator starts from:
// the values every board document carries as given (mode and Q ranges, zones, calibration,
// bridges, frame bars) and the construction constants of its case, strings and soundboard.
#pragma once

#include "piano/model/ModelKind.h"

#include <array>
#include <string>
#include <vector>

namespace norva::boardgen {

// A point of the board plane, in metres (x from bass to treble, y away from the keyboard).
struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Distances of one zone to one microphone, as written in the document.
struct MicrophoneDistance {
  double distance = 0.0;    // m, direct path
  double lidDistance = 0.0; // m, path via the lid (0: no lid reflection)
};

// One radiation zone: its centre key and its distances [close/far][left/right].
struct ZoneSpec {
  int centreKey = 60;
  std::array<std::array<MicrophoneDistance, 2>, 2> microphones{};
};

// A cross-section of a stiffening beam glued to the board (rib or bridge).
struct Section {
  double width = 0.0;  // m, glued face
  double height = 0.0; // m, away from the board
};

// Everything the generator needs to know about one model.
struct ModelSpec {
  piano::ModelKind kind = piano::ModelKind::smallGrand;
  std::string id;                     // document "id"
  std::string fileName;               // document file name
  int modeCount = 0;                  // soundboard modes kept
  double lowestModeHz = 0;            // first mode frequency
  double highestModeHz = 0;           // last mode frequency
  double lowestQ = 0;                 // smallest quality factor
  double highestQ = 0;                // largest quality factor
  double crossoverHz = 0;             // upper end of the modal range
  double shellHz = 0;                 // informational: the case shell's lowest resonance
  std::array<int, 12> portKeys{};     // notes of the twelve bridge ports
  int frameModeCount = 0;             // iron-frame resonances kept
  double lowestFrameHz = 0;           // first frame resonance
  double highestFrameHz = 0;          // last frame resonance
  double frameQ = 0;                  // common Q of the frame resonances
  bool hasLid = false;                // zones carry lid reflections
  double lidReflection = 0.0;         // reflection factor of the lid
  bool upright = false;               // upright drawing
  std::vector<Point> outline;         // case polygon (the soundboard's rim)
  std::vector<int> bridgeFirstKey;    // first note per bridge
  std::vector<int> bridgeLastKey;     // last note per bridge
  std::vector<double> frameBarMeters; // m, frame bar lengths
  std::array<ZoneSpec, 4> zones{};    // the four zones

  // String layout: the keyboard ends lie on y = 0.01 from firstStringX to lastStringX
  // (evenly by key); bass-bridge strings run at bassAngleDegrees towards the treble side,
  // the others straight away from the keyboard.
  double firstStringX = 0.0;
  double lastStringX = 0.0;
  double bassAngleDegrees = 0.0;

  // Soundboard construction.
  double boardThickness = 0.0; // m
  Section rib;                 // rib cross-section
  double ribSpacing = 0.0;     // m, between rib centre lines
  Section bassBridge;          // bass bridge cross-section
  Section longBridgeBass;      // long bridge at its bass end
  Section longBridgeTreble;    // long bridge at its treble end
  // Strip of the board next to the keybed that the key knock reaches, as y limits.
  double knockStripNear = 0.0;
  double knockStripFar = 0.0;
};

// Everything the generator needs to know about one model.
const ModelSpec& modelSpec(piano::ModelKind kind);

} // namespace norva::boardgen
