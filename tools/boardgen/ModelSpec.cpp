// The three instrument models. Values marked "document" are written into the board as they
// stand; the rest are construction constants of the physical model (see docs/boards.md).
#include "tools/boardgen/ModelSpec.h"

#include "piano/model/ModelRegistry.h"

#include <array>
#include <iterator>
#include <stdexcept>

namespace norva::boardgen {
namespace {

// A zone with its distances (close left, close right, far left, far right), each as
// {direct, lid} with lid 0 for none.
ZoneSpec zone(int centreKey, MicrophoneDistance closeLeft, MicrophoneDistance closeRight,
              MicrophoneDistance farLeft, MicrophoneDistance farRight) {
  ZoneSpec spec;
  spec.centreKey = centreKey;
  spec.microphones[0][0] = closeLeft;
  spec.microphones[0][1] = closeRight;
  spec.microphones[1][0] = farLeft;
  spec.microphones[1][1] = farRight;
  return spec;
}

ModelSpec smallGrand() {
  ModelSpec m;
  m.kind = piano::ModelKind::smallGrand;
  // Document values.
  m.modeCount = 72;
  m.lowestModeHz = 58.0;
  m.highestModeHz = 1109.45;
  m.lowestQ = 13.58;
  m.highestQ = 44.75;
  m.crossoverHz = 1115.54;
  m.shellHz = 48.92;
  m.portKeys = {21, 29, 38, 46, 47, 56, 64, 73, 82, 91, 99, 108};
  m.frameModeCount = 14;
  m.lowestFrameHz = 154.282;
  m.highestFrameHz = 3461.02;
  m.frameQ = 130.0;
  m.hasLid = true;
  m.lidReflection = 0.85;
  m.upright = false;
  m.bridgeFirstKey = {21, 47};
  m.bridgeLastKey = {46, 108};
  m.frameBarMeters = {1.25, 1.05, 0.85, 0.62, 0.4};
  m.zones = {zone(32, {1.0164, 1.2229}, {1.0633, 1.5273}, {2.5268, 2.8361}, {2.335, 2.6665}),
             zone(54, {0.5342, 0.8411}, {0.6869, 1.2527}, {2.4399, 2.7326}, {2.4204, 2.7152}),
             zone(76, {0.532, 0.9308}, {0.3368, 1.2767}, {2.1279, 2.5729}, {2.2957, 2.7134}),
             zone(98, {0.8585, 1.2173}, {0.4598, 1.4653}, {1.8917, 2.4998}, {2.1503, 2.7008})};
  // Case: a 1.46 m wide grand whose front bass corner is cut away (the view squares it off
  // under the lid); straight bass side, bent treble side, rounded tail.
  m.outline = {{0, 0.5},     {0.42, 0},    {1.46, 0},    {1.46, 0.22}, {1.41, 0.42}, {1.32, 0.66},
               {1.21, 0.92}, {1.13, 1.17}, {1.06, 1.38}, {0.93, 1.57}, {0.58, 1.69}, {0, 1.63}};
  m.firstStringX = 0.45;
  m.lastStringX = 1.36;
  m.bassAngleDegrees = 17.0; // short grands cross the bass over more steeply
  m.boardThickness = 0.0085;
  m.rib = {0.022, 0.024};
  m.ribSpacing = 0.12;
  m.bassBridge = {0.032, 0.040};
  m.longBridgeBass = {0.030, 0.030};
  m.longBridgeTreble = {0.026, 0.022};
  m.knockStripNear = 0.04;
  m.knockStripFar = 0.16;
  return m;
}

ModelSpec upright() {
  ModelSpec m;
  m.kind = piano::ModelKind::upright;
  m.modeCount = 56;
  m.lowestModeHz = 78.0;
  m.highestModeHz = 1059.114;
  m.lowestQ = 12.27;
  m.highestQ = 34.94;
  m.crossoverHz = 1073.36;
  m.shellHz = 64.44;
  m.portKeys = {21, 30, 39, 48, 49, 57, 66, 74, 83, 91, 100, 108};
  m.frameModeCount = 12;
  m.lowestFrameHz = 182.211;
  m.highestFrameHz = 3229.86;
  m.frameQ = 130.0;
  m.hasLid = false;
  m.upright = true;
  m.bridgeFirstKey = {21, 49};
  m.bridgeLastKey = {48, 108};
  m.frameBarMeters = {1.05, 0.95, 0.8, 0.55};
  m.zones = {zone(32, {0.8295, 0}, {0.6436, 0}, {2.5264, 0}, {2.4345, 0}),
             zone(54, {0.5903, 0}, {0.6608, 0}, {2.4427, 0}, {2.4726, 0}),
             zone(76, {0.6898, 0}, {0.4915, 0}, {2.5188, 0}, {2.44, 0}),
             zone(98, {0.979, 0}, {0.6045, 0}, {2.6462, 0}, {2.4523, 0})};
  // The upright's board is the 1.4 x 0.98 m back, seen from the front; the keyboard ends of
  // the strings are at the top (y = 0), the bridges towards the keyboard below.
  m.outline = {{0, 0}, {1.4, 0}, {1.4, 0.98}, {0, 0.98}};
  m.firstStringX = 0.10;
  m.lastStringX = 1.30;
  m.bassAngleDegrees = 37.0; // a 1.15 m bass string must fit a 0.98 m high back
  m.boardThickness = 0.008;
  m.rib = {0.020, 0.022};
  m.ribSpacing = 0.11;
  m.bassBridge = {0.030, 0.035};
  m.longBridgeBass = {0.028, 0.028};
  m.longBridgeTreble = {0.024, 0.020};
  m.knockStripNear = 0.82;
  m.knockStripFar = 0.94;
  return m;
}

ModelSpec concertGrand() {
  ModelSpec m;
  m.kind = piano::ModelKind::concertGrand;
  m.modeCount = 112;
  m.lowestModeHz = 42.0;
  m.highestModeHz = 1166.592;
  m.lowestQ = 13.89;
  m.highestQ = 49.38;
  m.crossoverHz = 1171.08;
  m.shellHz = 33.38;
  m.portKeys = {21, 31, 40, 41, 49, 58, 66, 75, 83, 91, 100, 108};
  m.frameModeCount = 16;
  m.lowestFrameHz = 82.1748;
  m.highestFrameHz = 3139.25;
  m.frameQ = 130.0;
  m.hasLid = true;
  m.lidReflection = 0.85;
  m.upright = false;
  m.bridgeFirstKey = {21, 41};
  m.bridgeLastKey = {40, 108};
  m.frameBarMeters = {1.85, 1.55, 1.25, 0.9, 0.6, 0.42};
  m.zones = {zone(32, {1.3867, 1.5509}, {1.4295, 1.835}, {2.8858, 3.2283}, {2.6113, 2.9855}),
             zone(54, {0.5541, 0.8689}, {0.7143, 1.319}, {2.6821, 3.0231}, {2.7364, 3.0713}),
             zone(76, {0.5794, 0.9746}, {0.3719, 1.3506}, {2.3827, 2.8888}, {2.665, 3.1257}),
             zone(98, {0.9188, 1.2746}, {0.4962, 1.5455}, {2.1403, 2.8232}, {2.5273, 3.1268})};
  // Case: 1.5 m wide, 2.22 m from the string ends at the keyboard to the tail.
  m.outline = {{0, 0.04},   {0.04, 0},    {1.5, 0},     {1.5, 0.3},   {1.44, 0.55}, {1.3, 0.85},
               {1.12, 1.2}, {0.97, 1.55}, {0.86, 1.85}, {0.72, 2.08}, {0.45, 2.22}, {0, 2.12}};
  // With these, the lowest string ends at (0.5249, 1.9372) and the highest at (1.4, 0.061).
  m.firstStringX = 0.08;
  m.lastStringX = 1.40;
  m.bassAngleDegrees = 13.0;
  m.boardThickness = 0.009;
  m.rib = {0.024, 0.026};
  m.ribSpacing = 0.13;
  m.bassBridge = {0.032, 0.042};
  m.longBridgeBass = {0.032, 0.032};
  m.longBridgeTreble = {0.026, 0.022};
  m.knockStripNear = 0.04;
  m.knockStripFar = 0.16;
  return m;
}

} // namespace

// The generator's spec of every model, in the order of the model registry.
constexpr ModelSpec (*kSpecs[])() = {smallGrand, upright, concertGrand};
static_assert(std::size(kSpecs) == piano::kModels.size(),
              "every model of the registry needs its generator spec");

const ModelSpec& modelSpec(piano::ModelKind kind) {
  static const std::array<ModelSpec, piano::kModels.size()> specs = [] {
    std::array<ModelSpec, piano::kModels.size()> made;
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i] = kSpecs[i]();
      // The document's id and file name are the registry's.
      const piano::ModelEntry& entry = piano::kModels[i];
      made[i].id = entry.identifier;
      made[i].fileName = piano::boardFileName(entry);
      if (made[i].kind != entry.kind)
        throw std::logic_error("generator specs out of the registry's order");
    }
    return made;
  }();
  return specs[static_cast<std::size_t>(piano::modelEntry(kind).kind)];
}

} // namespace norva::boardgen
