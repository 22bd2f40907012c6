/*
 * Draws the piano picture and turns mouse input into notes, lid changes and microphone moves. The
 * constructor takes the board of the effective model, fills per-key data from its scale design and
 * binds the lid and microphone parameters. layout maps board coordinates to the screen through
 * scaleX, offsetX, scaleY and offsetY, and the string, case and lid paths depend on that mapping.
 * A clock calls refresh at kTickHz; refresh reads the engine's published activity, decays each
 * glow and repaints only while something changes, plus once after it stops. Clicks play one held
 * note at a time, which is released on mouse up or on destruction.
 */
#include "piano/ui/InstrumentView.h"

#include "piano/engine/EngineActivity.h"
#include "piano/model/PianoModel.h"
#include "piano/processor/PianoParameters.h"

#include <algorithm>
#include <cmath>

namespace norva::piano::ui {
namespace {

// Glows fall linearly unless fed again: a full glow of 1 reaches the 0.01 activity threshold after
// about 22 ticks.
constexpr float kGlowFall = 0.045f;        // glow lost per tick
// A flash of 1 reaches 0 after five ticks.
constexpr float kFlashFall = 0.2f;         // strike flash lost per tick
constexpr float kLidStep = 0.07f;          // openness moved per tick (15 ticks closed to open)
constexpr float kMicrophoneReach = 16.0f;  // pixels around the microphone centre that grab it
// E.g. note 61: 61 % 12 = 1 and bit 1 is set, so the key is black; note 60 tests bit 0, which is
// clear, so the key is white.
constexpr std::uint32_t kBlackKeys = 1354; // bit n set for the sharps of pitch class n
constexpr int kChannel = 1;                // MIDI channel of the notes played by clicks
constexpr float kReleaseVelocity = 0.5f;
constexpr float kCaseMargin = 10.0f; // pixels kept free beside the case for its rim

// Clamps to 0..1; a quotient without meaning (a view too small for its parts) gives 0.
float unit(float x) {
  // A NaN fails the comparison and also gives 0.
  return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}

// 0..1 display level of a value on a logarithmic scale: `floorDb` below `reference` is 0.
float levelOf(float value, float reference, float floorDb, float decibelsPerFactor) {
  if (!(value > 0.0f))
    return 0.0f;
  // Example with reference 30, floor 50 dB and 20 dB per factor of ten: value 30 gives 1, value 3
  // gives (−20 + 50) / 50 = 0.6, and anything 50 dB or more below 30 gives 0.
  return unit((decibelsPerFactor * std::log10(value / reference) + floorDb) / floorDb);
}

juce::String noteName(int note) {
  static const char* const names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
  // E.g. 60 gives "C4" and 21 gives "A0".
  return juce::String(names[note % 12]) + juce::String(note / 12 - 1);
}

} // namespace

InstrumentView::InstrumentView(PianoControl& control)
    : instrument(control), board(control.getBoards()[control.getEffectiveModel()]),
      model(control.getEffectiveModel()), clock(*this, kTickHz, [this] { refresh(false); }) {
  const auto& design = scaleDesign(model);
  const auto& activity = instrument.getEngineActivity();
  // Keys up to the first entry of bridgeLastKey sit on the bass bridge; an empty list gives 0,
  // which puts no key there.
  const int bassBridgeEnd = board.bridgeLastKey.empty() ? 0 : board.bridgeLastKey.front();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    auto& key = keys[k];
    const int note = static_cast<int>(k) + 21;
    // Key index k is MIDI note k + 21, so index 0 is A0.
    const auto parameters = computeNote(design, note, 440.0);
    key.black = ((kBlackKeys >> (note % 12)) & 1u) != 0;
    key.bassBridge = note <= bassBridgeEnd;
    key.hasDamper = parameters.hasDamper;
    key.stringCount = std::clamp(parameters.stringCount, 1, 3);
    key.strikePosition = static_cast<float>(parameters.strikePosition);
    // A new view shows only strikes that happen from now on.
    key.lastStrikeCount = activity.strikes(k);

    // boardNormaliser holds each key's total mode-shape weight, which turns refresh's weighted sum
    // of mode levels into an average: with every mode at level L, motion comes out as L. The 1e-9
    // floor keeps a key with an all-zero shape row from dividing by zero.
    double sum = 0.0;
    const float* shape = board.keyShapeRow(k);
    for (std::size_t i = 0; i < board.modeCount; ++i)
      sum += std::abs(shape[i]);
    boardNormaliser[k] = static_cast<float>(std::max(1e-9, sum));
  }

  auto& parameters = instrument.getParameterState();
  lidParameter = parameters.getParameter(paramId::lid);
  positionParameter = parameters.getParameter(paramId::micPosition);
  distanceParameter = parameters.getParameter(paramId::micDistance);
  jassert(lidParameter != nullptr && positionParameter != nullptr && distanceParameter != nullptr);
  // Openness starts at the parameter's target, so a new view does not animate the lid.
  lidOpen = lidState() > 0;
  openness = kLidOpenness[static_cast<std::size_t>(lidState())];

  // The callbacks keep micPosition and micDistance as normalised 0..1 values for microphoneCentre;
  // sendInitialUpdate fills them with the parameters' current values before the first paint.
  positionAttachment =
      std::make_unique<juce::ParameterAttachment>(*positionParameter, [this](float value) {
        micPosition = positionParameter->convertTo0to1(value);
        repaint();
      });
  distanceAttachment =
      std::make_unique<juce::ParameterAttachment>(*distanceParameter, [this](float value) {
        micDistance = distanceParameter->convertTo0to1(value);
        repaint();
      });
  positionAttachment->sendInitialUpdate();
  distanceAttachment->sendInitialUpdate();

  setMouseCursor(juce::MouseCursor::NormalCursor);
  setOpaque(false);
}

InstrumentView::~InstrumentView() {
  releaseKey();
}

void InstrumentView::resized() {
  layout();
}

// Falls back to 1 when no outline point lies below y = 0, because layout divides by this depth.
float InstrumentView::outlineDepth() const {
  float depth = 0.0f;
  for (const auto& point : board.outline)
    depth = std::max(depth, point.y);
  return depth > 0.0f ? depth : 1.0f;
}

// Finds the deepest y at which the vertical line through x crosses an edge of the closed outline,
// interpolating along each edge. A vertical edge contributes its first end's y, and an x outside
// the outline gives 0.
float InstrumentView::outlineDepthAt(float x) const {
  float depth = 0.0f;
  const std::size_t n = board.outline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = board.outline[i];
    const auto b = board.outline[(i + 1) % n];
    if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x))
      continue;
    const float y = a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    depth = std::max(depth, y);
  }
  return depth;
}

void InstrumentView::layout() {
  auto area = getLocalBounds().toFloat();
  // After this trim, the header, pedal strip, keyboard and a 20 px gap are cut off in that order,
  // and what is left is the body.
  area = area.withTrimmedLeft(8.0f).withTrimmedRight(8.0f).withTrimmedTop(4.0f).withTrimmedBottom(
      4.0f);
  const float areaWidth = area.getWidth();
  header = area.removeFromTop(std::min(26.0f, area.getHeight()));
  // When there is no room, the pedal strip becomes a zero-height rectangle at the bottom.
  pedalStrip = area.getHeight() >= 14.0f
                   ? area.removeFromBottom(14.0f)
                   : juce::Rectangle<float>(area.getX(), area.getBottom(), area.getWidth(), 0.0f);
  keyboard = area.removeFromBottom(62.0f);
  // Each side is inset at least 36 px, and more on wide views: at 800 px the inset is 60 px.
  const float inset = std::max(36.0f, 0.075f * areaWidth);
  keyboard = keyboard.withTrimmedLeft(inset).withTrimmedRight(inset);
  area.removeFromBottom(20.0f);
  body = {area.getX(), area.getY() + 2.0f, area.getWidth(),
          std::max(0.0f, area.getHeight() - 4.0f)};
  lidSwitch = {header.getX(), header.getY() + 2.0f, 150.0f,
               std::max(0.0f, header.getHeight() - 4.0f)};
  insideLayer = {};

  // 52 white-key widths span the keyboard, and each black key is centred on the left edge of the
  // next white key. E.g. with 20 px whites from x = 100, A0 covers 100..120 and A#0, 13.2 px wide,
  // is centred on 120.
  const float whiteWidth = keyboard.getWidth() / 52.0f;
  int whites = 0;
  for (auto& key : keys) {
    if (key.black) {
      const float width = 0.66f * whiteWidth;
      const float edge = keyboard.getX() + static_cast<float>(whites) * whiteWidth;
      key.bounds = {edge - 0.5f * width, keyboard.getY(), width, 0.62f * keyboard.getHeight()};
    } else {
      key.bounds = {keyboard.getX() + static_cast<float>(whites) * whiteWidth, keyboard.getY(),
                    whiteWidth, keyboard.getHeight()};
      ++whites;
    }
  }

  const auto first = board.keyStart.front();
  const auto last = board.keyStart.back();
  const float firstCentre = keys.front().bounds.getCentreX();
  const float lastCentre = keys.back().bounds.getCentreX();
  // Places the first and last keyStart points over the centres of the first and last keys. E.g.
  // board x 0 and 100 with key centres 110 and 690 give scaleX 5.8 and offsetX 110. Equal ends
  // fall back to scale 1.
  scaleX = last.x != first.x ? (lastCentre - firstCentre) / (last.x - first.x) : 1.0f;
  offsetX = firstCentre - scaleX * first.x;
  fitCaseIntoBody();
  deepest = outlineDepth();
  // 13 px above and 16 px below the outline stay free, which makes the 29 subtracted here.
  const float usable = body.getHeight() - 29.0f;
  // Uprights grow downwards from the body's top. Grands use a negative scale, so board y runs
  // upwards from near the body's bottom, next to the keyboard.
  if (board.upright) {
    scaleY = usable / deepest;
    offsetY = body.getY() + 13.0f;
  } else {
    scaleY = -usable / deepest;
    offsetY = body.getBottom() - 16.0f;
  }

  for (std::size_t k = 0; k < keys.size(); ++k) {
    keys[k].stringStart = toScreen(board.keyStart[k].x, board.keyStart[k].y);
    keys[k].stringEnd = toScreen(board.keyPosition[k].x, board.keyPosition[k].y);
  }

  const float corner = board.upright ? 3.0f : 14.0f;
  juce::Path polygon;
  for (std::size_t i = 0; i < board.outline.size(); ++i) {
    const auto p = toScreen(board.outline[i].x, board.outline[i].y);
    if (i == 0)
      polygon.startNewSubPath(p);
    else
      polygon.lineTo(p);
  }
  polygon.closeSubPath();
  caseOutline = polygon.createPathWithRoundedCorners(corner);

  // Uprights, and outlines with fewer than three points, use the case shape as the lid.
  if (board.upright || board.outline.size() < 3) {
    lidOutline = caseOutline;
    return;
  }
  float minX = board.outline.front().x;
  for (const auto& point : board.outline)
    minX = std::min(minX, point.x);
  // The grand's lid follows the outline from its third point round to its first, but runs its
  // front edge along board y = 0, from the leftmost x to the second point's x.
  juce::Path lid;
  lid.startNewSubPath(toScreen(minX, 0.0f));
  lid.lineTo(toScreen(board.outline[1].x, 0.0f));
  for (std::size_t i = 2; i < board.outline.size(); ++i)
    lid.lineTo(toScreen(board.outline[i].x, board.outline[i].y));
  lid.lineTo(toScreen(board.outline[0].x, board.outline[0].y));
  lid.closeSubPath();
  lidOutline = lid.createPathWithRoundedCorners(corner);
}

void InstrumentView::fitCaseIntoBody() {
  // The strings' keyboard ends sit over their keys; a case much wider than the span of the
  // string ends (the small grand's) would then reach out of the picture. Such a case is
  // narrowed to the body instead, its strings centred over the keyboard as far as the case
  // allows.
  if (board.outline.empty() || body.getWidth() <= 2.0f * kCaseMargin)
    return;
  float minX = board.outline.front().x;
  float maxX = minX;
  for (const auto& point : board.outline) {
    minX = std::min(minX, point.x);
    maxX = std::max(maxX, point.x);
  }
  const float left = body.getX() + kCaseMargin;
  const float right = body.getRight() - kCaseMargin;
  // Nothing changes when the case already fits between the margins, or when the outline has no
  // width.
  if (maxX <= minX || (offsetX + scaleX * minX >= left && offsetX + scaleX * maxX <= right))
    return;
  // Taking the smaller scale keeps the case at most right − left wide, which keeps the clamp's
  // lower bound at or below its upper bound.
  scaleX = std::min(scaleX, (right - left) / (maxX - minX));
  const float middle = 0.5f * (board.keyStart.front().x + board.keyStart.back().x);
  // Centres the midpoint of the first and last keyStart over the keyboard, then shifts only as far
  // as needed to keep both case edges inside the margins.
  offsetX = keyboard.getCentreX() - scaleX * middle;
  offsetX = std::clamp(offsetX, left - scaleX * minX, right - scaleX * maxX);
}

juce::Point<float> InstrumentView::toScreen(float x, float y) const {
  return {offsetX + scaleX * x, offsetY + scaleY * y};
}

void InstrumentView::refresh(bool immediate) {
  const auto& activity = instrument.getEngineActivity();
  // The pedal word is published last: acquiring it first makes the rest of that publication
  // visible.
  const bool softDown = activity.softPedal();
  const bool sostenutoDown = activity.sostenuto();

  // At most 128 modes are read, the size of the local array.
  const std::size_t modes = std::min<std::size_t>(board.modeCount, 128);
  std::array<float, 128> modeLevels{};
  bool boardMoves = false;
  for (std::size_t j = 0; j < modes; ++j) {
    modeLevels[j] = activity.loadFloat(EngineActivity::kModeLevels + j);
    boardMoves = boardMoves || modeLevels[j] != 0.0f;
  }

  bool changed = false;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    auto& key = keys[k];
    const float level = activity.loadFloat(EngineActivity::kKeyPeak + k);
    const float energy = activity.loadFloat(EngineActivity::kSympathetic + k);
    const float* shape = board.keyShapeRow(k);
    float motion = 0.0f;
    // A board at rest moves no key's spot (the sum would be 0); this spares the quiet ticks.
    if (boardMoves) {
      for (std::size_t j = 0; j < modes; ++j)
        motion += std::abs(shape[j]) * modeLevels[j];
      motion /= boardNormaliser[k];
    }

    // Each glow takes the new level when it is brighter, else decays by kGlowFall, so a short peak
    // shows and then fades.
    key.struckGlow = std::max(levelOf(level, 30.0f, 50.0f, 20.0f), key.struckGlow - kGlowFall);
    // Energy is doubled and read at 10 dB per factor: energy 0.5 gives 1, and 45 dB below that
    // gives 0.
    key.resonanceGlow =
        std::max(levelOf(2.0f * energy, 1.0f, 45.0f, 10.0f), key.resonanceGlow - kGlowFall);
    key.boardGlow = std::max(levelOf(motion, 1e-5f, 45.0f, 20.0f), key.boardGlow - kGlowFall);

    key.damperLift = activity.loadFloat(EngineActivity::kDamperLift + k);
    const float velocity = activity.loadFloat(EngineActivity::kVelocity + k);
    // A velocity change alone counts as a change, so a key going down or up repaints even without
    // any glow.
    if (velocity != key.heldVelocity)
      changed = true;
    key.heldVelocity = velocity;
    const auto strikes = activity.strikes(k);
    // Any difference in the strike counter restarts the flash at 1.
    if (strikes != key.lastStrikeCount) {
      key.strikeFlash = 1.0f;
      key.lastStrikeCount = strikes;
    } else {
      key.strikeFlash = std::max(0.0f, key.strikeFlash - kFlashFall);
    }
    // Glows at or below 0.01 no longer keep the view repainting.
    if (key.struckGlow > 0.01f || key.resonanceGlow > 0.01f || key.boardGlow > 0.01f ||
        key.strikeFlash > 0.0f)
      changed = true;
  }

  const float framePeak = activity.loadFloat(EngineActivity::kFramePeak);
  // The frame glow is 1 at a peak of 0.015 and 0 at 40 dB below it.
  frameGlow = std::max(levelOf(framePeak, 0.015f, 40.0f, 20.0f), frameGlow - kGlowFall);
  const float sustainValue = activity.loadFloat(EngineActivity::kSustain);
  if (frameGlow > 0.01f || sustainValue != sustain || softDown != unaCorda ||
      sostenutoDown != sostenuto)
    changed = true;
  sustain = sustainValue;
  unaCorda = softDown;
  sostenuto = sostenutoDown;

  const int lid = lidState();
  lidOpen = lid > 0;
  const float target = kLidOpenness[static_cast<std::size_t>(lid)];
  // An immediate refresh jumps to the lid's target; the clock's refresh moves kLidStep towards it
  // each tick, never past it.
  if (immediate) {
    changed = changed || openness != target;
    openness = target;
  } else if (openness != target) {
    openness = openness < target ? std::min(target, openness + kLidStep)
                                 : std::max(target, openness - kLidStep);
    changed = true;
  }
  // The phase turns once every kTickHz ticks and stays within 0..2π.
  phase = std::fmod(phase + juce::MathConstants<float>::twoPi / static_cast<float>(kTickHz),
                    juce::MathConstants<float>::twoPi);

  // While anything changes, each tick repaints. The first quiet tick repaints once more to draw
  // the settled state, and later quiet ticks paint nothing.
  if (changed) {
    wasActive = true;
    repaint();
  } else if (wasActive) {
    wasActive = false;
    repaint();
  }
}

int InstrumentView::lidState() const {
  if (lidParameter == nullptr)
    return 0;
  // Rounds the choice and clamps it to 0 closed, 1 half open, 2 open; a missing parameter reads as
  // closed.
  const float choice = lidParameter->convertFrom0to1(lidParameter->getValue());
  return std::clamp(juce::roundToInt(choice), 0, 2);
}

void InstrumentView::setLid(int state) {
  state = std::clamp(state, 0, 2);
  if (lidParameter != nullptr) {
    // The begin/set/end gesture lets the host record the click as one change. lidOpen follows at
    // once, while openness catches up in refresh.
    lidParameter->beginChangeGesture();
    lidParameter->setValueNotifyingHost(lidParameter->convertTo0to1(static_cast<float>(state)));
    lidParameter->endChangeGesture();
  }
  lidOpen = state > 0;
  repaint();
}

void InstrumentView::setOpen(bool open) {
  setLid(open ? 2 : 0);
}

bool InstrumentView::isOpen() const {
  return lidState() > 0;
}

void InstrumentView::cycleLid() {
  // Cycles 0, 1, 2 and back to 0.
  setLid((lidState() + 1) % 3);
}

juce::Rectangle<float> InstrumentView::getKeyBounds(int note) const {
  // Out-of-range notes clamp to the end keys: note 10 returns the bounds of note 21's key.
  return keys[static_cast<std::size_t>(std::clamp(note, 21, 108) - 21)].bounds;
}

float InstrumentView::getStringGlow(int note) const {
  return keys[static_cast<std::size_t>(std::clamp(note, 21, 108) - 21)].struckGlow;
}

juce::Point<float> InstrumentView::microphoneCentre() const {
  // Position maps across the body between 24 px insets. Distance 0 sits at 70 % of the body's
  // height and distance 1 at 12 px below its top. E.g. a 448×300 body at 0,0 with both values at
  // 0.5 gives (224, 111).
  const float base = body.getY() + 0.7f * body.getHeight();
  return {body.getX() + 24.0f + (body.getWidth() - 48.0f) * micPosition,
          base + (body.getY() + 12.0f - base) * micDistance};
}

bool InstrumentView::nearMicrophone(juce::Point<float> point) const {
  return point.getDistanceFrom(microphoneCentre()) <= kMicrophoneReach;
}

int InstrumentView::keyAt(juce::Point<float> point) const {
  if (!keyboard.contains(point))
    return -1;
  // Black keys are tested first because their bounds lie over the upper part of the white keys'
  // bounds.
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k].black && keys[k].bounds.contains(point))
      return static_cast<int>(k);
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (!keys[k].black && keys[k].bounds.contains(point))
      return static_cast<int>(k);
  return -1;
}

void InstrumentView::playKey(int key, juce::Point<float> point) {
  // Only one clicked note sounds at a time; the previous note stops first, even when the new index
  // is invalid.
  releaseKey();
  if (key < 0 || key >= static_cast<int>(keys.size()))
    return;
  const auto& bounds = keys[static_cast<std::size_t>(key)].bounds;
  // Velocity grows with depth into the key: the top edge gives 0.3, halfway gives 0.625 and the
  // bottom gives 0.95.
  const float depth = unit((point.y - bounds.getY()) / bounds.getHeight());
  held = key;
  instrument.getKeyboardState().noteOn(kChannel, key + 21, 0.3f + 0.65f * depth);
}

void InstrumentView::releaseKey() {
  // held is -1 while no clicked note sounds, so repeated calls send no extra noteOff.
  if (held < 0)
    return;
  instrument.getKeyboardState().noteOff(kChannel, held + 21, kReleaseVelocity);
  held = -1;
}

void InstrumentView::mouseDown(const juce::MouseEvent& e) {
  pointer = e.position;
  // The lid switch takes priority over the microphone, and the microphone over the keys.
  if (lidSwitch.contains(pointer)) {
    cycleLid();
    return;
  }
  if (nearMicrophone(pointer)) {
    draggingMicrophone = true;
    positionAttachment->beginGesture();
    distanceAttachment->beginGesture();
    return;
  }
  playKey(keyAt(pointer), pointer);
}

void InstrumentView::mouseDrag(const juce::MouseEvent& e) {
  pointer = e.position;
  if (draggingMicrophone) {
    const float base = body.getY() + 0.7f * body.getHeight();
    // Inverts microphoneCentre and clamps with unit, so dragging past the body pins the microphone
    // at its edge.
    const float position = unit((pointer.x - body.getX() - 24.0f) / (body.getWidth() - 48.0f));
    const float distance = unit((base - pointer.y) / (base - body.getY() - 12.0f));
    positionAttachment->setValueAsPartOfGesture(positionParameter->convertFrom0to1(position));
    distanceAttachment->setValueAsPartOfGesture(distanceParameter->convertFrom0to1(distance));
    return;
  }
  // Dragging changes notes only after a click started one; gaps between keys keep the last note
  // sounding.
  if (held < 0)
    return;
  const int key = keyAt(pointer);
  if (key >= 0 && key != held)
    playKey(key, pointer);
}

void InstrumentView::mouseUp(const juce::MouseEvent&) {
  if (draggingMicrophone) {
    draggingMicrophone = false;
    positionAttachment->endGesture();
    distanceAttachment->endGesture();
  }
  releaseKey();
}

void InstrumentView::mouseDoubleClick(const juce::MouseEvent& e) {
  if (body.contains(e.position) && !nearMicrophone(e.position))
    cycleLid();
}

void InstrumentView::mouseMove(const juce::MouseEvent& e) {
  // Only the switch's own rectangle is repainted, and only when the pointer crosses its border.
  const bool wasOnSwitch = lidSwitch.contains(pointer);
  pointer = e.position;
  if (wasOnSwitch != lidSwitch.contains(pointer))
    repaint(lidSwitch.getSmallestIntegerContainer());
}

void InstrumentView::mouseExit(const juce::MouseEvent&) {
  const bool wasOnSwitch = lidSwitch.contains(pointer);
  // (-1, -1) lies outside the switch, the keyboard and the body.
  pointer = {-1.0f, -1.0f};
  if (wasOnSwitch)
    repaint(lidSwitch.getSmallestIntegerContainer());
}

juce::String InstrumentView::getTooltip() {
  // Checked in the same order as mouseDown, so the tooltip describes what a click there would do.
  if (lidSwitch.contains(pointer))
    return juce::translate("Lid: click to switch between closed, half open and open. It changes "
                           "the sound; open also shows strings, frame and soundboard and what is "
                           "vibrating right now.");
  if (nearMicrophone(pointer))
    return juce::translate(
        "Drag: bass on the left, treble on the right; further up = further away (darker, more "
        "room)");
  if (const int key = keyAt(pointer); key >= 0)
    return noteName(key + 21) + ": " + juce::translate("click to play, further down = louder");
  if (body.contains(pointer))
    return juce::translate("Double-click moves the lid: closed, half open, open");
  return {};
}

} // namespace norva::piano::ui
