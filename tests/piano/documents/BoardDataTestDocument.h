// A small, valid board document (8 modes) for the parser tests, built as a JSON tree that
// a test can break in one place before writing it out.
#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>

namespace norva::piano::boardtest {

// Returns count values: first, first + step, and so on; numberArray(8, 100, 50) gives 100 up to
// 450, and a count of 0 gives an empty array.
inline juce::var numberArray(int count, double first, double step = 0.0) {
  juce::Array<juce::var> values;
  for (int i = 0; i < count; ++i)
    values.add(first + step * i);
  return values;
}

// Row r holds value + r in every column, so the rows can be told apart: row 11 of rowsOf(12, 8,
// 0.1) is all 11.1.
inline juce::var rowsOf(int rows, int columns, double value) {
  juce::Array<juce::var> values;
  for (int r = 0; r < rows; ++r)
    values.add(numberArray(columns, value + r));
  return values;
}

// The var takes over the reference-counted DynamicObject, so nothing needs to be deleted by hand;
// a repeated key keeps its last value.
inline juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members) {
  auto* o = new juce::DynamicObject();
  for (const auto& [key, value] : members)
    o->setProperty(key, value);
  return juce::var(o);
}

// Makes count two-element points, with x rising by 0.01 from x0 and y fixed at y0.
inline juce::var points(int count, double x0, double y0) {
  juce::Array<juce::var> values;
  for (int i = 0; i < count; ++i)
    values.add(juce::Array<juce::var>{x0 + 0.01 * i, y0});
  return values;
}

// Zone z's entry for one microphone: distance 1 + z/10 (+ 1 when far, + 0.5 when right),
// with a lid path 0.3 m longer and a reflection of 0.85.
inline juce::var microphone(int zone, bool far, bool right) {
  const double d = 1.0 + zone * 0.1 + (far ? 1.0 : 0.0) + (right ? 0.5 : 0.0);
  return object({{"distance", d}, {"lidDistance", d + 0.3}, {"lidReflection", 0.85}});
}

inline juce::var zoneEntry(int zone, int centreKey) {
  return object({{"centreKey", centreKey},
                 {"close", object({{"left", microphone(zone, false, false)},
                                   {"right", microphone(zone, false, true)}})},
                 {"far", object({{"left", microphone(zone, true, false)},
                                 {"right", microphone(zone, true, true)}})}});
}

// Eight values each, one per mode of the valid document: re rises by 0.5 and im falls by 0.5.
inline juce::var pickup(double re, double im) {
  return object({{"re", numberArray(8, re, 0.5)}, {"im", numberArray(8, im, -0.5)}});
}

// The valid document: 8 modes at 100, 150, ... Hz, ports at every 8th key.
inline juce::var validBoard() {
  // Key k blends port k / 8 into the next port at 0.25; std::min keeps the upper index at 11 for
  // keys 80 to 87.
  juce::Array<juce::var> keyPorts;
  for (int k = 0; k < 88; ++k)
    keyPorts.add(juce::Array<juce::var>{std::min(k / 8, 11), std::min(k / 8 + 1, 11), 0.25});
  juce::Array<juce::var> zones;
  const int centres[] = {32, 54, 76, 98};
  for (int z = 0; z < 4; ++z)
    zones.add(zoneEntry(z, centres[z]));
  juce::Array<juce::var> dynamicsRows;
  // Three rows of three values each, matching the three notes and the three velocities.
  for (int r = 0; r < 3; ++r)
    dynamicsRows.add(juce::Array<juce::var>{-6.0 + r, 0.0, 3.0 + r});

  // Per-mode arrays hold 8 values, per-key arrays 88, ports 12 and zones 4; changing the mode
  // count means resizing every per-mode array.
  return object(
      {{"format", "norva-corvel-board"},
       {"version", 1},
       {"id", "test"},
       {"gridMeters", 0.02},
       {"shellHz", 40.0},
       {"crossoverHz", 1100.5},
       {"frequencyHz", numberArray(8, 100.0, 50.0)},
       {"q", numberArray(8, 20.0, 1.0)},
       {"portKeys", numberArray(12, 21.0, 8.0)},
       {"portShape", rowsOf(12, 8, 0.1)},
       {"keyPorts", keyPorts},
       {"keyShape", rowsOf(88, 8, 0.2)},
       {"keyMobilityHigh", numberArray(88, 1e-4, 1e-6)},
       {"keyStringLength", numberArray(88, 1.4, -0.015)},
       {"keyPosition", points(88, 0.1, 1.0)},
       {"radiation",
        object({{"close", object({{"left", pickup(1.0, 2.0)}, {"right", pickup(3.0, 4.0)}})},
                {"far", object({{"left", pickup(5.0, 6.0)}, {"right", pickup(7.0, 8.0)}})}})},
       {"zones", zones},
       {"knockShape", rowsOf(4, 8, 0.3)},
       {"frame", object({{"frequencyHz", numberArray(3, 100.0, 100.0)}, {"q", 130}})},
       {"calibration",
        object({{"bridgeCoupling", object({{"notes", juce::Array<juce::var>{21, 60, 108}},
                                           {"factor", juce::Array<juce::var>{0.5, 1.0, 2.0}},
                                           {"fundamental", juce::Array<juce::var>{1.0, 2.0, 1.0}},
                                           {"perPartial", 0.5},
                                           {"partialLimit", 3.0},
                                           {"individuality", 0.35}})},
                {"keyLevel", object({{"notes", juce::Array<juce::var>{21, 108}},
                                     {"modalDb", juce::Array<juce::var>{0.0, -20.0}},
                                     {"zoneDb", juce::Array<juce::var>{6.0, 0.0}}})},
                {"partials",
                 object({{"notes", juce::Array<juce::var>{40, 80}}, {"db", rowsOf(2, 48, -10.0)}})},
                {"stringLoad", 0.3},
                {"surfaceMass", 3.5},
                {"zoneDb", juce::Array<juce::var>{0.0, 1.0, 2.0, 3.0}},
                {"reverberantShare", 0.5},
                {"sympathetic", 0.15},
                {"shimmer", 0.2},
                {"longitudinalCoupling", 0.0025},
                {"dynamics", object({{"notes", juce::Array<juce::var>{30, 60, 90}},
                                     {"velocities", juce::Array<juce::var>{20, 60, 100}},
                                     {"db", dynamicsRows}})},
                {"knock", 1.0},
                {"knockByNote", object({{"notes", juce::Array<juce::var>{21, 108}},
                                        {"soft", juce::Array<juce::var>{0.25, 0.1}},
                                        {"wood", juce::Array<juce::var>{0.0, 0.1}}})},
                {"hammerNoise", 1.1},
                {"damperNoise", 1.2},
                {"pedalNoise", 1.3},
                {"frameGain", 1.4},
                {"outputDb", 27.7},
                {"radiationDb", numberArray(28, -13.5, 1.0)}})},
       {"view", object({{"upright", false},
                        {"outline", points(5, 0.0, 0.0)},
                        {"keyStart", points(88, 0.1, 0.01)},
                        {"bridgeFirstKey", juce::Array<juce::var>{21, 41}},
                        {"bridgeLastKey", juce::Array<juce::var>{40, 108}},
                        {"frameBarMeters", juce::Array<juce::var>{1.5, 1.0}}})}});
}

// The member `key` of the object at `path` (a list of keys and array indices).
inline juce::var& at(juce::var& root, std::initializer_list<juce::var> path) {
  // Every step must already exist, since a missing member or index is not created; the returned
  // reference aliases the tree, so assigning to it edits the document in place.
  juce::var* node = &root;
  for (const juce::var& step : path) {
    // A string step selects an object member; any other step selects an array index.
    if (step.isString())
      node = node->getDynamicObject()->getProperties().getVarPointer(step.toString());
    else
      node = &node->getArray()->getReference(static_cast<int>(step));
  }
  return *node;
}

inline void removeMember(juce::var& object, const char* key) {
  // The target var must hold an object.
  object.getDynamicObject()->removeProperty(key);
}

inline std::string textOf(const juce::var& document) {
  // The document is written on one line, and this is the text the parser under test sees.
  return juce::JSON::toString(document, true).toStdString();
}

} // namespace norva::piano::boardtest
