// The board record of one instrument model: soundboard modes and shapes, microphone
// radiation, zones, knock shapes, iron frame, calibration tables and view geometry.
// Read-only once made (piano/documents parses the embedded ones).
#pragma once

#include "piano/model/Keyboard.h"
#include "piano/model/ModelKind.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace norva::piano {

// The immutable description of one instrument model's board.
struct BoardData {
  // Stereo side of a microphone.
  enum Side : int { left = 0, right = 1 };
  // Microphone set: close or far pair.
  enum MicrophoneSet : int { close = 0, far = 1 };

  // Number of per-note partial levels of the format (its ports, keys and zones are those of
  // the keyboard).
  static constexpr std::size_t partialColumns = 48;
  // Third-octave bands of the radiation correction (31.25 Hz to 16 kHz).
  static constexpr std::size_t radiationBands = 28;

  // A point of the view geometry, in metres.
  struct ViewPoint {
    float x = 0.0f; // m
    float y = 0.0f; // m
  };

  // How a key's bridge force is shared between two neighbouring ports.
  struct KeyPort {
    int lower = 0;      // port fed with weight 1 - blend
    int upper = 0;      // port fed with weight blend
    float blend = 0.0f; // share of the upper port
  };

  // Complex radiation weight of every mode into one microphone.
  struct Radiation {
    std::vector<float> re; // real parts, one per mode
    std::vector<float> im; // imaginary parts, one per mode
  };

  // Distances of one zone to one microphone.
  struct ZoneMicrophone {
    float distance = 1.0f;      // m, direct path
    float lidDistance = 0.0f;   // m, path via the lid, 0 when there is no lid reflection
    float lidReflection = 0.0f; // reflection factor of the lid, 0 when absent
  };

  // One of the four radiation zones.
  struct Zone {
    int centreKey = 60; // MIDI note at the zone's centre
    // Microphone entries, indexed [MicrophoneSet][Side].
    std::array<std::array<ZoneMicrophone, 2>, 2> microphones{};
  };

  // The iron frame's resonances.
  struct Frame {
    std::vector<double> frequencyHz; // Hz
    double q = 180.0;                // common quality factor
  };

  // Per-note calibration of the bridge coupling.
  struct BridgeCoupling {
    std::vector<double> notes;       // breakpoint notes
    std::vector<double> factor;      // coupling factor per note
    std::vector<double> fundamental; // extra factor of partial 1 per note
    double perPartial = 0.0;         // growth of the coupling per partial number
    double partialLimit = 1.0;       // upper limit of the per-partial growth
    double individuality = 1.0;      // exponent of the key's own raw coupling
  };

  // Per-note levels of the modal (board) path and the zone (direct) path.
  struct KeyLevel {
    std::vector<double> notes;   // breakpoint notes
    std::vector<double> modalDb; // dB per note
    std::vector<double> zoneDb;  // dB per note
  };

  // Per-note partial levels: one row of 48 dB values per breakpoint note.
  struct Partials {
    std::vector<double> notes;                         // breakpoint notes
    std::vector<std::array<float, partialColumns>> db; // dB, one row per note
  };

  // Hammer speed correction over note and velocity.
  struct Dynamics {
    std::vector<double> notes;           // breakpoint notes (rows)
    std::vector<double> velocities;      // breakpoint MIDI velocities (columns)
    std::vector<std::vector<double>> db; // dB, one row per note, one value per velocity
  };

  // Shares of the key knock that go into the board (soft) and into the frame (wood).
  struct KnockByNote {
    std::vector<double> notes; // breakpoint notes
    std::vector<double> soft;  // board share per note
    std::vector<double> wood;  // frame share per note
  };

  std::size_t modeCount = 0;                        // N, number of soundboard modes
  double crossoverHz = 1200.0;                      // Hz, upper limit of the modal range
  std::vector<double> frequencyHz;                  // N mode frequencies, ascending
  std::vector<double> q;                            // N quality factors
  std::array<std::vector<float>, kPorts> portShape; // modal shapes at the ports
  std::array<KeyPort, kKeys> keyPorts{};            // port pair of every key
  std::vector<float> keyShape;                 // 88 x N modal shapes at the keys' bridge points
  std::array<double, kKeys> keyMobilityHigh{}; // m/(N s), board mobility above the modes
  std::array<double, kKeys> keyStringLength{}; // m, speaking length
  // Radiation weights, indexed [MicrophoneSet][Side].
  std::array<std::array<Radiation, 2>, 2> radiation;
  std::array<Zone, kZones> zones{};                  // the four radiation zones
  std::array<std::vector<float>, kZones> knockShape; // modal shape of the knock per zone
  Frame frame;                                       // iron-frame resonances
  BridgeCoupling bridgeCoupling;                     // bridge coupling calibration
  KeyLevel keyLevel;                                 // per-key level calibration
  Partials partials;                                 // per-partial level calibration
  double stringLoad = 0.0;                           // share of the string damping of modes
  double surfaceMass = 1.0;                          // kg/m^2, radiating mass of the zones
  std::array<double, kZones> zoneDb{};               // dB, gain of every zone
  double reverberantShare = 0.0;                     // energy share of the plate's tail
  std::array<double, radiationBands> radiationDb{};  // dB, third-octave correction
  double shimmer = 0.0;                              // panning shimmer amount
  double sympathetic = 0.0;                          // sympathetic resonance amount
  double longitudinalCoupling = 0.0;                 // longitudinal string coupling

  bool upright = false;                       // draw the upright instead of a grand
  std::vector<ViewPoint> outline;             // closed case polygon
  std::array<ViewPoint, kKeys> keyStart{};    // keyboard end of every key's strings
  std::array<ViewPoint, kKeys> keyPosition{}; // bridge end of every key's strings
  std::vector<int> bridgeFirstKey;            // first note of every bridge
  std::vector<int> bridgeLastKey;             // last note of every bridge
  std::vector<float> frameBarMeters;          // m, length of every frame bar

  Dynamics dynamics;        // hammer speed calibration
  double knock = 0.0;       // key knock level
  KnockByNote knockByNote;  // knock shares per note
  double hammerNoise = 0.0; // hammer noise level
  double damperNoise = 0.0; // damper noise level
  double pedalNoise = 0.0;  // pedal noise level
  double frameGain = 0.0;   // iron-frame output gain
  double outputDb = 0.0;    // dB, output level of the model

  // Row of keyShape for key index 0..87 (N values).
  const float* keyShapeRow(std::size_t keyIndex) const {
    return keyShape.data() + keyIndex * modeCount;
  }

  // Bridge coupling calibration of a partial (1-based) of a note.
  double couplingCalibration(double note, int partial) const;
  // Linear level of the modal path of a note (1 without a table).
  double keyModalLevel(double note) const;
  // Linear level of the zone path of a note (1 without a table).
  double keyZoneLevel(double note) const;
  // Linear level of a partial (1-based) of a note; above 48 the mean of the last 8 columns.
  double partialLevel(double note, int partial) const;
  // Knock shares (board, frame) of a note; (1, 0) without a table.
  std::pair<double, double> knockShares(double note) const;
  // Hammer speed factor of a note at a velocity of 0..1 (1 without a table).
  double dynamicsSpeedFactor(double note, double velocity) const;
  // Third-octave radiation correction in dB at a frequency.
  double radiationCorrectionDb(double frequencyHz) const;
  // Far distances over close distances, summed over zones and sides (1 without close sums).
  double farLevelCompensation() const;
  // Weights of the four zones for a key index 0..87.
  std::array<float, kZones> zoneWeights(int keyIndex) const;
};

// The board records of the three models, handed to the objects that play them. The records
// are not owned: whoever makes the set keeps them alive as long as the objects it feeds.
struct BoardSet {
  std::array<const BoardData*, kModelCount> models{}; // indexed by ModelKind

  // The record of a model (a kind outside the enumeration reads the small grand's).
  const BoardData& operator[](ModelKind kind) const noexcept {
    const int i = static_cast<int>(kind);
    return *models[static_cast<std::size_t>(i >= 0 && i < kModelCount ? i : 0)];
  }
};

// Interpolates values over ascending breakpoint notes, held at the end values. The lists
// must be of equal, non-zero length.
double interpolateOverNotes(const std::vector<double>& notes, const std::vector<double>& values,
                            double x);

} // namespace norva::piano
