/*
 * Builds each media-player icon as a fresh juce::Path of strokes in the unit square, out of
 * straight segments from a small polyline helper, a few cubic curves and one rectangle. No state
 * is shared between the functions. next() builds on previous() and mirrors it, so the two always
 * stay exact mirror images.
 */
#include "piano/ui/PlayerIcons.h"

#include <initializer_list>
#include <utility>

namespace norva::piano::ui::icons {
namespace {

using Points = std::initializer_list<std::pair<float, float>>;

// Each call begins its own sub-path at the first point, so separate calls never join up. When
// closed, the last point is joined back to the first to form an outline.
void polyline(juce::Path& path, Points points, bool closed) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first)
      path.startNewSubPath(x, y);
    else
      path.lineTo(x, y);
    first = false;
  }
  if (closed)
    path.closeSubPath();
}

// A single stroke, as an open two-point polyline.
void line(juce::Path& path, float x0, float y0, float x1, float y1) {
  polyline(path, {{x0, y0}, {x1, y1}}, false);
}

} // namespace

juce::Path previous() {
  juce::Path path;
  line(path, 0.25f, 0.22f, 0.25f, 0.78f);
  // The triangle's tip, at x 0.38, sits just right of the bar at x 0.25.
  polyline(path, {{0.78f, 0.22f}, {0.38f, 0.5f}, {0.78f, 0.78f}}, true);
  return path;
}

juce::Path play() {
  juce::Path path;
  polyline(path, {{0.3f, 0.2f}, {0.8f, 0.5f}, {0.3f, 0.8f}}, true);
  return path;
}

juce::Path pause() {
  juce::Path path;
  line(path, 0.35f, 0.2f, 0.35f, 0.8f);
  line(path, 0.65f, 0.2f, 0.65f, 0.8f);
  return path;
}

juce::Path stop() {
  juce::Path path;
  path.addRectangle(0.25f, 0.25f, 0.5f, 0.5f);
  return path;
}

juce::Path next() {
  auto path = previous();
  // scale(-1, 1) maps x to -x, and the shift of 1 then gives 1 - x. The bar at 0.25 moves to 0.75,
  // and the tip at 0.38 moves to 0.62.
  path.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f).translated(1.0f, 0.0f));
  return path;
}

juce::Path repeat() {
  juce::Path path;
  path.startNewSubPath(0.2f, 0.5f);
  path.cubicTo(0.2f, 0.25f, 0.4f, 0.25f, 0.75f, 0.25f);
  // The arrowhead is its own open sub-path, with its point at the end of the upper arc. The lower
  // arc and its head are the same shape turned half round.
  polyline(path, {{0.62f, 0.12f}, {0.76f, 0.25f}, {0.62f, 0.38f}}, false);
  path.startNewSubPath(0.8f, 0.5f);
  path.cubicTo(0.8f, 0.75f, 0.6f, 0.75f, 0.25f, 0.75f);
  polyline(path, {{0.38f, 0.62f}, {0.24f, 0.75f}, {0.38f, 0.88f}}, false);
  return path;
}

juce::Path library() {
  juce::Path path;
  // Each row has a short bullet stroke at the left and a long line after a gap.
  for (const float y : {0.28f, 0.5f, 0.72f}) {
    line(path, 0.14f, y, 0.2f, y);
    line(path, 0.34f, y, 0.86f, y);
  }
  return path;
}

juce::Path metronome() {
  juce::Path path;
  // The case is a trapezoid, narrow at the top.
  polyline(path, {{0.38f, 0.12f}, {0.62f, 0.12f}, {0.78f, 0.88f}, {0.22f, 0.88f}}, true);
  line(path, 0.5f, 0.7f, 0.8f, 0.22f);
  line(path, 0.28f, 0.66f, 0.72f, 0.66f);
  return path;
}

juce::Path add() {
  juce::Path path;
  line(path, 0.5f, 0.15f, 0.5f, 0.85f);
  line(path, 0.15f, 0.5f, 0.85f, 0.5f);
  return path;
}

juce::Path folder() {
  juce::Path path;
  polyline(path,
           {{0.1f, 0.25f}, {0.4f, 0.25f}, {0.5f, 0.35f}, {0.9f, 0.35f}, {0.9f, 0.8f}, {0.1f, 0.8f}},
           true);
  return path;
}

juce::Path remove() {
  juce::Path path;
  line(path, 0.15f, 0.25f, 0.85f, 0.25f);
  polyline(path, {{0.4f, 0.25f}, {0.4f, 0.12f}, {0.6f, 0.12f}, {0.6f, 0.25f}}, false);
  // The bin's body is left open at the top, under the lid line drawn at y 0.25.
  polyline(path, {{0.22f, 0.3f}, {0.28f, 0.9f}, {0.72f, 0.9f}, {0.78f, 0.3f}}, false);
  return path;
}

} // namespace norva::piano::ui::icons
