// The inside of the instrument: case, soundboard, bridges, iron frame and strings, drawn once
// per size into a cached layer, and what vibrates, drawn over it on every repaint.
#include "dsp/Random.h"
#include "foundation/ui/Theme.h"
#include "piano/ui/InstrumentMaterials.h"
#include "piano/ui/InstrumentView.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norva::piano::ui {
namespace {

// Joins bend smoothly and both ends of a stroked path get half-circle caps, so each bridge
// polyline ends in a rounded tip.
const juce::PathStrokeType roundStroke(float width) {
  return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// Takes a diameter, not a radius: a value of 5 gives a circle 2.5 px in radius around `centre`.
void disc(juce::Graphics& g, juce::Point<float> centre, float diameter) {
  g.fillEllipse(centre.x - 0.5f * diameter, centre.y - 0.5f * diameter, diameter, diameter);
}

// Unit vector along a string and the unit normal to it.
std::pair<juce::Point<float>, juce::Point<float>> stringAxes(juce::Point<float> start,
                                                             juce::Point<float> end) {
  auto along = end - start;
  // The length is floored at 1e-3 so that a string whose two ends coincide still divides safely.
  // The axes it yields are then meaningless but finite.
  const float length = std::max(1e-3f, along.getDistanceFromOrigin());
  along /= length;
  // The normal is `along` turned a quarter turn, (x, y) to (-y, x). Adding it moves a point
  // sideways across the string.
  return {along, {-along.y, along.x}};
}

// The outline of a curve from `start` over `control` to `end` drawn `width` wide, as one
// polygon (much cheaper to fill than a general stroke).
juce::Path ribbon(juce::Point<float> start, juce::Point<float> control, juce::Point<float> end,
                  float width) {
  constexpr int kSegments = 10; // enough for the gentle bow of a string
  std::array<juce::Point<float>, kSegments + 1> left, right;
  // Samples the quadratic Bezier u²·start + 2ut·control + t²·end at 11 points. At t = 0.5 the
  // curve passes halfway between the chord's midpoint and `control`, so a control offset of s bows
  // the middle by s/2.
  for (int i = 0; i <= kSegments; ++i) {
    const float t = static_cast<float>(i) / kSegments;
    const float u = 1.0f - t;
    const auto point = start * (u * u) + control * (2.0f * u * t) + end * (t * t);
    // This is half the curve's derivative. Only its direction is used, because it is normalised on
    // the next lines.
    auto tangent = (control - start) * u + (end - control) * t;
    const float length = std::max(1e-3f, tangent.getDistanceFromOrigin());
    const juce::Point<float> normal(-tangent.y / length, tangent.x / length);
    // Each edge sits half the width off the centre line on either side, so the polygon is `width`
    // wide everywhere along the curve.
    left[static_cast<std::size_t>(i)] = point + normal * (0.5f * width);
    right[static_cast<std::size_t>(i)] = point - normal * (0.5f * width);
  }
  juce::Path path;
  // Room for the 2·kSegments+3 elements added below: one start, ten lines along the left edge,
  // eleven back along the right edge, and the close.
  path.preallocateSpace(3 * (2 * kSegments + 3));
  path.startNewSubPath(left[0]);
  for (int i = 1; i <= kSegments; ++i)
    path.lineTo(left[static_cast<std::size_t>(i)]);
  // The right edge is walked backwards so the outline goes round the ribbon instead of crossing
  // itself.
  for (int i = kSegments; i >= 0; --i)
    path.lineTo(right[static_cast<std::size_t>(i)]);
  path.closeSubPath();
  return path;
}

constexpr std::uint32_t kGrainSeed = 20261124; // the same grain on every drawing
// Soundboard spots are kept drawn for radii 12, 14, ... 44 pixels.
constexpr float kSmallestSpot = 12.0f;
constexpr float kSpotStep = 2.0f;
// With 17 sizes the largest radius is 12 + 2·16 = 44. This matches the largest radius
// paintInsideDynamic asks for.
constexpr int kSpotSizes = 17;

} // namespace

// The spots are made in physical pixels. For scale 2 and i = 0, r = 24 and the image is ceil(48) +
// 2 = 50 px square, leaving a pixel of margin on each side. paintInsideDynamic draws them back at
// 1/scale.
std::vector<juce::Image> InstrumentView::makeGlowSpots(float scale) {
  std::vector<juce::Image> spots;
  for (int i = 0; i < kSpotSizes; ++i) {
    const float r = scale * (kSmallestSpot + kSpotStep * static_cast<float>(i));
    const int size = static_cast<int>(std::ceil(2.0f * r)) + 2;
    juce::Image spot(juce::Image::ARGB, size, size, true);
    juce::Graphics g(spot);
    const juce::Point<float> centre(0.5f * static_cast<float>(size),
                                    0.5f * static_cast<float>(size));
    g.setGradientFill(juce::ColourGradient(material::boardGlow, centre,
                                           material::boardGlow.withAlpha(0.0f),
                                           centre.translated(r, 0.0f), true));
    g.fillEllipse(juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(centre));
    // Pushed in order of radius, so index i holds radius kSmallestSpot + kSpotStep·i.
    // paintInsideDynamic depends on this when it turns a radius into an index.
    spots.push_back(spot);
  }
  return spots;
}

void InstrumentView::paint(juce::Graphics& g) {
  // The cached layer is drawn at the device's physical resolution, limited to 1..3 times the view
  // size.
  const float scale = std::clamp(g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f, 3.0f);
  // The layer is redrawn here only when no valid layer exists or the scale has moved by more than
  // 0.01. A change of size or layout must therefore leave `insideLayer` invalid before a new one
  // is drawn.
  if (!insideLayer.isValid() || std::abs(insideScale - scale) > 0.01f) {
    insideLayer = renderInsideLayer(scale);
    insideScale = scale;
    // The spots are remade with the layer so their pixel size always matches `insideScale`, which
    // is used to place them.
    glowSpots = makeGlowSpots(scale);
  }
  if (insideLayer.isValid())
    g.drawImage(insideLayer, getLocalBounds().toFloat());

  // The order matters: the static inside, then what vibrates, then the cover (which hides or folds
  // off the inside), then keys, microphone and header on top. Nothing that vibrates is drawn while
  // the lid is fully closed.
  if (openness > 0.0f)
    paintInsideDynamic(g);
  paintCover(g);
  paintKeyboard(g);
  paintMicrophone(g);
  paintHeader(g);
}

juce::Image InstrumentView::renderInsideLayer(float scale) const {
  // For example, a 600×400 view at scale 1.5 gives a 900×600 image. The transform below lets all
  // painting code keep using view coordinates.
  const int width = juce::roundToInt(static_cast<float>(getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(getHeight()) * scale);
  if (width <= 0 || height <= 0)
    return {};
  juce::Image image(juce::Image::ARGB, width, height, true);
  juce::Graphics g(image);
  g.addTransform(juce::AffineTransform::scale(scale));
  // The backdrop changes with the size only, so it is kept in the same layer.
  const auto bounds = getLocalBounds().toFloat();
  g.setColour(foundation::ui::theme::backgroundInput);
  g.fillRoundedRectangle(bounds, 4.0f);
  // A faint radial light, white to transparent over 0.55 of the body's width, centred on the body.
  const auto centre = body.getCentre();
  g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.045f), centre,
                                         juce::Colours::transparentWhite,
                                         centre.translated(0.55f * body.getWidth(), 0.0f), true));
  g.fillRoundedRectangle(bounds, 4.0f);
  paintInsideStatic(g);
  return image;
}

void InstrumentView::paintInsideStatic(juce::Graphics& g) const {
  // Before layout has placed the body, only the backdrop goes into the layer.
  if (body.isEmpty())
    return;
  // Each step paints over the one before it: case, soundboard inside the outline, bridges, frame,
  // and strings last.
  paintCase(g);
  paintSoundboard(g);
  paintBridges(g);
  paintFrame(g);
  paintStrings(g);
}

void InstrumentView::paintCase(juce::Graphics& g) const {
  const auto outline = lidOutline.getBounds();
  g.setColour(juce::Colours::black.withAlpha(0.35f));
  auto shadow = lidOutline;
  // The shadow is both stroked 26 px wide and filled, so it spreads past the lid outline's edge.
  // It is offset 5 px right and 7 px down.
  shadow.applyTransform(juce::AffineTransform::translation(5.0f, 7.0f));
  g.strokePath(shadow, juce::PathStrokeType(26.0f, juce::PathStrokeType::curved));
  g.fillPath(shadow);

  g.setGradientFill(juce::ColourGradient(material::caseEdge, outline.getTopLeft(),
                                         material::caseBlack, outline.getBottomRight(), false));
  // The 18-px gradient stroke forms the case's rim. The black fill that follows covers the inner
  // half of it.
  g.strokePath(lidOutline, juce::PathStrokeType(18.0f, juce::PathStrokeType::curved));
  g.setColour(material::caseBlack);
  g.fillPath(lidOutline);

  // For an upright, the key bed starts at the screen y of the case's deepest point. For a grand it
  // starts at board depth 0 (offsetY). It reaches 9 px past the lid outline on both sides and 3 px
  // below the keyboard.
  const float front = board.upright ? toScreen(0.0f, deepest).y : offsetY;
  const juce::Rectangle<float> keyBed(outline.getX() - 9.0f, front, outline.getWidth() + 18.0f,
                                      keyboard.getBottom() + 3.0f - front);
  g.setGradientFill(juce::ColourGradient(material::caseEdge.darker(0.2f), keyBed.getTopLeft(),
                                         material::caseBlack, keyBed.getBottomLeft(), false));
  g.fillRoundedRectangle(keyBed, 3.0f);

  // A light line nudged up and left, then a dark line on the outline itself, give the case edge a
  // bevel.
  g.setColour(juce::Colours::white.withAlpha(0.1f));
  auto highlight = caseOutline;
  highlight.applyTransform(juce::AffineTransform::translation(-0.6f, -0.6f));
  g.strokePath(highlight, juce::PathStrokeType(1.0f));
  g.setColour(juce::Colours::black.withAlpha(0.6f));
  g.strokePath(caseOutline, juce::PathStrokeType(1.2f));
}

void InstrumentView::paintSoundboard(juce::Graphics& g) const {
  const auto area = caseOutline.getBounds();
  g.setGradientFill(juce::ColourGradient(material::spruceLight, area.getTopLeft(),
                                         material::spruceDark, area.getBottomRight(), false));
  g.fillPath(caseOutline);

  juce::Graphics::ScopedSaveState saved(g);
  // The clip keeps the grain and rib lines, and the inner half of the edge strokes further down,
  // inside the case.
  g.reduceClipRegion(caseOutline);
  const float height = area.getHeight();
  // The generator restarts from the same seed on every call, so each rebuild of the layer draws
  // the same grain.
  std::uint32_t random = kGrainSeed;
  auto next = [&random] {
    random = dsp::xorshift32(random);
    // Scales the 32-bit value into [0, 1).
    return static_cast<float>(random) * 0x1p-32f;
  };
  const float grainSlant = 0.8f * height;
  // The grain lines lean right by 0.8 of the height. Starting one slant to the left lets lines
  // that begin outside the area still cover its lower left. Each line uses two draws in a fixed
  // order: alpha 0.03..0.09 and width 0.6..1.2 px.
  for (float x = area.getX() - grainSlant; x < area.getRight(); x += 2.6f) {
    const float r1 = next();
    const float r2 = next();
    g.setColour(juce::Colours::black.withAlpha(0.03f + 0.06f * r1));
    g.drawLine(x, area.getY(), x + grainSlant, area.getBottom(), 0.6f + 0.6f * r2);
  }
  const float ribSlant = -0.9f * height;
  g.setColour(juce::Colours::white.withAlpha(0.035f));
  // The ribs lean the other way, so the loop runs past the right edge by the slant's size. They
  // are 38 px apart and 7 px wide.
  for (float x = area.getX(); x < area.getRight() - ribSlant; x += 38.0f)
    g.drawLine(x, area.getY(), x + ribSlant, area.getBottom(), 7.0f);

  g.setColour(juce::Colours::black.withAlpha(0.28f));
  // Only half of each stroke falls inside the clip. This darkens 8 px and then 3.5 px along the
  // inner edge of the case.
  g.strokePath(caseOutline, juce::PathStrokeType(16.0f));
  g.setColour(juce::Colours::black.withAlpha(0.25f));
  g.strokePath(caseOutline, juce::PathStrokeType(7.0f));
}

void InstrumentView::paintBridges(juce::Graphics& g) const {
  // Each bridge is a pair of MIDI notes taken from two parallel lists. Only as many pairs as the
  // shorter list holds are drawn.
  const std::size_t bridges = std::min(board.bridgeFirstKey.size(), board.bridgeLastKey.size());
  for (std::size_t i = 0; i < bridges; ++i) {
    // Note 21 maps to key index 0. A bridge from note 21 to note 48 runs through indices 0..27,
    // which is 28 string ends.
    const int first = std::clamp(board.bridgeFirstKey[i] - 21, 0, 87);
    const int last = std::clamp(board.bridgeLastKey[i] - 21, 0, 87);
    // A bridge of one key, or one whose last note comes before its first, is skipped.
    if (last <= first)
      continue;
    juce::Path bridge;
    bridge.startNewSubPath(keys[static_cast<std::size_t>(first)].stringEnd);
    for (int k = first + 1; k <= last; ++k)
      bridge.lineTo(keys[static_cast<std::size_t>(k)].stringEnd);

    auto shifted = [&bridge](float dx, float dy) {
      auto copy = bridge;
      copy.applyTransform(juce::AffineTransform::translation(dx, dy));
      return copy;
    };
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // The layers are a shadow 1.5 px right and 2.5 px down, the 7-px wood, a 3.2-px top, and a
    // thin light edge shifted up and left.
    g.strokePath(shifted(1.5f, 2.5f), roundStroke(7.0f));
    g.setColour(material::bridgeWood);
    g.strokePath(bridge, roundStroke(7.0f));
    g.setColour(material::bridgeTop);
    g.strokePath(bridge, roundStroke(3.2f));
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.strokePath(shifted(-0.6f, -0.8f), roundStroke(0.8f));
  }
}

std::vector<InstrumentView::FrameBar> InstrumentView::frameBars() const {
  std::vector<FrameBar> bars;
  // With no outline there is no x range, so no bars are placed. The frame glow then draws nothing
  // as well.
  if (board.outline.empty())
    return bars;
  float minX = board.outline.front().x;
  float maxX = minX;
  for (const auto& point : board.outline) {
    minX = std::min(minX, point.x);
    maxX = std::max(maxX, point.x);
  }
  const auto n = board.frameBarMeters.size();
  for (std::size_t j = 0; j < n; ++j) {
    // All values here are board metres. The bars are spread evenly inside the outline's x range:
    // with n = 3 they sit at 1/4, 1/2 and 3/4 of it.
    const float x = minX + static_cast<float>(j + 1) / static_cast<float>(n + 1) * (maxX - minX);
    // Each bar reaches its listed depth but stops at least 0.03 m short of the outline at its x.
    // Its bottom is never shallower than 0.2 m, and its top is always 0.09 m.
    const float bottom =
        std::max(0.2f, std::min(outlineDepthAt(x) - 0.03f, board.frameBarMeters[j]));
    bars.push_back({x, 0.09f, bottom});
  }
  return bars;
}

void InstrumentView::paintFrame(juce::Graphics& g) const {
  const auto area = caseOutline.getBounds();
  const auto bronzeGradient = [&](juce::Rectangle<float> r) {
    return juce::ColourGradient(material::bronze.brighter(0.35f), r.getTopLeft(),
                                material::bronze.darker(0.35f), r.getBottomRight(), false);
  };
  {
    juce::Graphics::ScopedSaveState saved(g);
    // Because of the clip, only the inner 5.5 px of the 11-px rim stroke shows.
    g.reduceClipRegion(caseOutline);
    g.setGradientFill(bronzeGradient(area));
    const juce::PathStrokeType rim(11.0f, juce::PathStrokeType::curved);
    g.strokePath(caseOutline, rim);
    juce::Path band;
    // `band` is the outline of the stroked rim. Tracing it thinly in black edges the rim on both
    // sides.
    rim.createStrokedPath(band, caseOutline);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.strokePath(band, juce::PathStrokeType(0.8f));
  }

  // The plate over the pin block, across the whole case.
  juce::Rectangle<float> plate;
  // On an upright, the plate runs from 8 px above board depth 0 down to 0.095 m. On a grand, it is
  // a 14-px strip at depth 0. Both span the whole width of the case.
  if (board.upright) {
    const float top = offsetY - 8.0f;
    plate = {area.getX(), top, area.getWidth(), toScreen(0.0f, 0.095f).y - top};
  } else {
    plate = {area.getX(), offsetY, area.getWidth(), 14.0f};
  }
  g.setColour(juce::Colours::black.withAlpha(0.3f));
  g.fillRoundedRectangle(plate.translated(0.0f, 2.0f), 2.5f);
  g.setGradientFill(bronzeGradient(plate));
  g.fillRoundedRectangle(plate, 2.5f);
  g.setColour(juce::Colours::white.withAlpha(0.22f));
  g.drawLine(plate.getX() + 2.5f, plate.getY() + 0.6f, plate.getRight() - 2.5f, plate.getY() + 0.6f,
             0.8f);

  const auto bars = frameBars();
  for (const auto& bar : bars) {
    const auto top = toScreen(bar.x, bar.top);
    const auto bottom = toScreen(bar.x, bar.bottom);
    const juce::Line<float> line(top, bottom);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.drawLine(top.x + 2.5f, top.y + 3.0f, bottom.x + 2.5f, bottom.y + 3.0f, 8.0f);
    // The gradient runs across the bar, 4 px either side of its top, so each bar looks rounded. A
    // bolt is drawn at each end.
    g.setGradientFill(juce::ColourGradient(material::bronze.brighter(0.3f), top.translated(-4, 0),
                                           material::bronze.darker(0.45f), top.translated(4, 0),
                                           false));
    g.drawLine(line, 8.0f);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawLine(top.x - 2.2f, top.y, bottom.x - 2.2f, bottom.y, 1.0f);
    for (auto end : {top, bottom}) {
      g.setColour(material::bronze.darker(0.6f));
      disc(g, end, 5.0f);
      g.setColour(material::bronzeLight.withAlpha(0.8f));
      disc(g, end.translated(-0.8f, -0.8f), 1.6f);
    }
  }
  // Only grands get the oval holes: one between each neighbouring pair of bars, at a depth of 0.17
  // m. So n bars give n − 1 holes.
  if (board.upright)
    return;
  for (std::size_t j = 0; j + 1 < bars.size(); ++j) {
    const auto centre = toScreen(0.5f * (bars[j].x + bars[j + 1].x), 0.17f);
    g.setColour(material::bronze.darker(0.2f));
    g.fillEllipse(juce::Rectangle<float>(17.0f, 12.0f).withCentre(centre));
    const auto hole = juce::Rectangle<float>(13.0f, 8.5f).withCentre(centre);
    g.setColour(material::frameHole);
    g.fillEllipse(hole);
    g.setColour(material::bronzeLight.withAlpha(0.35f));
    g.drawEllipse(hole, 0.8f);
  }
}

void InstrumentView::paintStrings(juce::Graphics& g) const {
  const float pinDirection = board.upright ? -1.0f : 1.0f; // away from the soundboard
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto& key = keys[k];
    const auto [along, across] = stringAxes(key.stringStart, key.stringEnd);
    const int n = key.stringCount;
    for (int i = 0; i < n; ++i) {
      // `side` centres the unison around the key's axis: −1, 0, 1 for three strings, ±0.5 for two,
      // and 0 for one. The strings sit 1.15 px apart across the string.
      const float side = static_cast<float>(i) - 0.5f * static_cast<float>(n - 1);
      const auto offset = across * (side * 1.15f);
      const auto start = key.stringStart + offset;
      const auto end = key.stringEnd + offset;
      if (key.bassBridge) {
        g.setColour(material::copper.darker(0.35f).withAlpha(0.85f));
        g.drawLine({start, end}, 1.9f);
        const auto shine = across * 0.45f;
        g.setColour(material::copper.brighter(0.5f).withAlpha(0.55f));
        g.drawLine({start - shine, end - shine}, 0.6f);
      } else {
        g.setColour(material::steel.withAlpha(0.42f));
        g.drawLine({start, end}, 0.7f);
      }
      g.setColour(material::steel.withAlpha(0.25f));
      // Each string runs on 9 px past the bridge along its own direction, to a hitch point that is
      // drawn after the loop.
      g.drawLine({end, end + along * 9.0f}, 0.6f);

      // The row index cycles with both string and key, so neighbouring tuning pins stagger over
      // three rows: 3, 6.6 and 10.2 px from the string's start.
      const int row = (i + static_cast<int>(k)) % 3;
      const juce::Point<float> pin(key.stringStart.x + side * 1.6f,
                                   key.stringStart.y +
                                       pinDirection * (3.0f + 3.6f * static_cast<float>(row)));
      g.setColour(juce::Colours::black.withAlpha(0.45f));
      disc(g, pin.translated(0.4f, 0.5f), 2.6f);
      g.setColour(material::tuningPin);
      disc(g, pin, 2.0f);
    }
    g.setColour(material::bridgePin);
    disc(g, key.stringEnd, 1.6f);
    g.setColour(material::bronze.darker(0.7f));
    disc(g, key.stringEnd + along * 9.0f, 1.8f);
    g.setColour(material::felt.withAlpha(0.5f));
    // A felt mark shows where the hammer strikes, at the fraction `strikePosition` of the way from
    // start to end.
    disc(g, key.stringStart + (key.stringEnd - key.stringStart) * key.strikePosition, 2.6f);
  }

  const auto first = keys.front().stringStart;
  const auto last = keys.back().stringStart;
  g.setColour(material::bronzeLight.withAlpha(0.75f));
  g.drawLine({first, last}, 1.6f);
  g.setColour(juce::Colours::black.withAlpha(0.35f));
  g.drawLine({first.translated(0.0f, 1.3f), last.translated(0.0f, 1.3f)}, 0.8f);
}

void InstrumentView::paintInsideDynamic(juce::Graphics& g) const {
  {
    juce::Graphics::ScopedSaveState clipped(g);
    // Only the soundboard spots and the frame glow are clipped to the case. The strings, dampers
    // and flashes drawn later are not.
    g.reduceClipRegion(caseOutline);
    // Soft spots, drawn in advance for a range of radii and only placed here.
    for (const auto& key : keys) {
      const float b = key.boardGlow;
      if (b < 0.03f)
        continue;
      // b = 0.5 gives radius 28, index (28 − 12)/2 = 8, the spot of radius 28. b = 1 gives 44,
      // index 16. Keys glowing below 0.03 draw no spot.
      const float radius = 12.0f + 32.0f * b;
      const int index =
          std::clamp(juce::roundToInt((radius - kSmallestSpot) / kSpotStep), 0, kSpotSizes - 1);
      const auto& spot = glowSpots[static_cast<std::size_t>(index)];
      // Placed on whole physical pixels, the spot is copied without resampling.
      const int x = juce::roundToInt(insideScale * key.stringEnd.x -
                                     0.5f * static_cast<float>(spot.getWidth()));
      const int y = juce::roundToInt(insideScale * key.stringEnd.y -
                                     0.5f * static_cast<float>(spot.getHeight()));
      g.setOpacity(0.4f * b);
      g.drawImageTransformed(
          spot, juce::AffineTransform::translation(static_cast<float>(x), static_cast<float>(y))
                    .scaled(1.0f / insideScale));
    }
    g.setOpacity(1.0f);

    // The bars are recomputed on every repaint. Their 5-px glow lies over the bronze bars in the
    // cached layer.
    if (frameGlow > 0.02f) {
      g.setColour(material::bronzeLight.withAlpha(0.75f * frameGlow));
      for (const auto& bar : frameBars())
        g.drawLine({toScreen(bar.x, bar.top), toScreen(bar.x, bar.bottom)}, 5.0f);
    }
  }

  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto& key = keys[k];
    // The larger of the two glows decides the colour and size; on a tie the key counts as struck.
    const bool struck = key.struckGlow >= key.resonanceGlow;
    const float value = struck ? key.struckGlow : key.resonanceGlow;
    if (value <= 0.03f)
      continue;
    const float amplitude = struck ? 3.4f : 1.7f;
    const auto [along, across] = stringAxes(key.stringStart, key.stringEnd);
    // The factor (k % 7 + 5) runs from 5 to 11, so neighbouring strings swing at different rates.
    // Since the ribbon bows by half its control offset, the middle moves by at most `amplitude`:
    // 3.4 px for a struck string at full glow.
    const float swing = 2.0f * amplitude * value * std::sin(static_cast<float>(k % 7 + 5) * phase);
    const auto control = (key.stringStart + key.stringEnd) * 0.5f + across * swing;
    // For a treble key with three strings, struck at full glow: 1 + 1.3 + 0.5·2 = 3.3 px. The halo
    // drawn first is 5 px wider, at an alpha of 0.16 times the glow.
    const float width = (key.bassBridge ? 1.6f : 1.0f) + (struck ? 1.3f : 0.7f) * value +
                        0.5f * static_cast<float>(key.stringCount - 1);
    const auto colour = struck ? material::struck : material::resonating;
    g.setColour(colour.withAlpha(0.16f * value));
    g.fillPath(ribbon(key.stringStart, control, key.stringEnd, 5.0f + width));
    g.setColour(colour.withAlpha(0.4f + 0.6f * value));
    g.fillPath(ribbon(key.stringStart, control, key.stringEnd, width));
  }

  for (const auto& key : keys) {
    if (!key.hasDamper)
      continue;
    const auto [along, across] = stringAxes(key.stringStart, key.stringEnd);
    // The damper sits at 1.6 times the strike fraction, but no further than 0.3 of the string. A
    // strike position of 0.12 puts it at 0.192.
    const float at = std::min(1.6f * key.strikePosition, 0.3f);
    const auto centre = key.stringStart + (key.stringEnd - key.stringStart) * at;
    const float width = 3.0f + 0.5f * static_cast<float>(key.stringCount);
    // The head: 7 pixels along the string, `width` across it.
    const auto halfAlong = along * 3.5f;
    const auto halfAcross = across * (0.5f * width);
    const auto head = [&](juce::Point<float> c) {
      juce::Path quad;
      quad.startNewSubPath(c - halfAlong - halfAcross);
      quad.lineTo(c + halfAlong - halfAcross);
      quad.lineTo(c + halfAlong + halfAcross);
      quad.lineTo(c - halfAlong + halfAcross);
      quad.closeSubPath();
      return quad;
    };
    // Lifting moves the head sideways across the string, up to 3 px. Once lift passes 0.05, the
    // felt is drawn at the resting place, so a lifted damper uncovers it.
    const auto raised = centre + across * (3.0f * key.damperLift);
    if (key.damperLift > 0.05f) {
      g.setColour(material::damperFelt.withAlpha(0.9f));
      g.fillPath(head(centre));
    }
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.fillPath(head(raised.translated(0.8f, 1.2f)));
    g.setColour(material::ebony.brighter(0.08f));
    g.fillPath(head(raised));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.drawLine({raised - halfAlong - halfAcross, raised + halfAlong - halfAcross}, 0.6f);
  }

  for (const auto& key : keys) {
    const float v = key.strikeFlash;
    // A fresh strike shows a white halo 8..12 px wide around a felt disc 3..7 px wide, both
    // growing with the flash.
    if (v <= 0.0f)
      continue;
    const auto point = key.stringStart + (key.stringEnd - key.stringStart) * key.strikePosition;
    g.setColour(juce::Colours::white.withAlpha(0.35f * v));
    disc(g, point, 8.0f + 4.0f * v);
    g.setColour(material::felt.withAlpha(0.6f + 0.4f * v));
    disc(g, point, 3.0f + 4.0f * v);
  }
}

} // namespace norva::piano::ui
