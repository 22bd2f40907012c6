// The outside of the instrument: lid or front panel, keyboard and pedals, the microphone
// pair and the header with the lid switch and the legend.
#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"
#include "piano/model/PianoModel.h"
#include "piano/ui/InstrumentMaterials.h"
#include "piano/ui/InstrumentView.h"

#include <algorithm>
#include <cmath>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;

// Measures the string's rendered width in `font` from the bounding box of all its glyphs,
// whitespace included. The legend uses it to pack its entries from the right.
float textWidth(const juce::Font& font, const juce::String& text) {
  juce::GlyphArrangement glyphs;
  glyphs.addLineOfText(font, text, 0.0f, 0.0f);
  return glyphs.getBoundingBox(0, -1, true).getWidth();
}

} // namespace

void InstrumentView::paintCover(juce::Graphics& g) const {
  // Before layout there is no body, and nothing is drawn.
  if (body.isEmpty())
    return;
  if (board.upright)
    paintUprightCover(g);
  else
    paintGrandCover(g);
}

void InstrumentView::paintUprightCover(juce::Graphics& g) const {
  // A fully open upright shows no front panel at all.
  if (openness >= 1.0f)
    return;
  const auto outline = lidOutline.getBounds();
  const float alpha = 1.0f - 0.6f * openness;
  // As the lid opens, the panel slides up by openness times the case height and fades to 0.4
  // alpha. At 0.5 it has moved up half the case and has alpha 0.7. It is 7 px larger than the
  // outline, so it covers the rim stroke.
  const auto panel = outline.expanded(7.0f).translated(0.0f, -openness * outline.getHeight());
  juce::Graphics::ScopedSaveState saved(g);
  // The clip ends 9 px around the case, so the sliding panel disappears above it instead of
  // covering the header.
  g.reduceClipRegion(outline.expanded(9.0f).getSmallestIntegerContainer());

  g.setColour(juce::Colours::black.withAlpha(0.4f * alpha));
  g.fillRoundedRectangle(panel.translated(3.0f, 4.0f), 4.0f);
  g.setGradientFill(juce::ColourGradient(
      material::lidGloss.withMultipliedAlpha(alpha), panel.getTopLeft(),
      material::caseBlack.withMultipliedAlpha(alpha), panel.getBottomLeft(), false));
  g.fillRoundedRectangle(panel, 4.0f);
  // A soft sheen across the upper left of the lacquer.
  g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.07f * alpha),
                                         panel.getTopLeft(), juce::Colours::transparentWhite,
                                         panel.getRelativePoint(0.45f, 0.7f), false));
  g.fillRoundedRectangle(panel, 4.0f);

  const auto inset = panel.reduced(10.0f);
  g.setColour(juce::Colours::black.withAlpha(0.5f * alpha));
  g.drawRoundedRectangle(inset, 2.0f, 1.2f);
  g.setColour(juce::Colours::white.withAlpha(0.07f * alpha));
  g.drawRoundedRectangle(inset.translated(0.8f, 0.8f), 2.0f, 0.8f);

  // The handle is 42% of the panel's width and 7 px tall, 24 px above the panel's bottom.
  const float handleWidth = 0.42f * panel.getWidth();
  const juce::Rectangle<float> handle(panel.getCentreX() - 0.5f * handleWidth,
                                      panel.getBottom() - 24.0f, handleWidth, 7.0f);
  g.setColour(juce::Colours::black.withAlpha(0.5f * alpha));
  g.fillRoundedRectangle(handle.translated(0.0f, 1.5f), 3.5f);
  g.setColour(material::caseEdge.brighter(0.15f).withMultipliedAlpha(alpha));
  g.fillRoundedRectangle(handle, 3.5f);

  // The model's name fades out fully with openness, faster than the panel itself.
  g.setColour(theme::textSecondary.withAlpha(1.0f - openness));
  g.setFont(foundation::compat::font(12.0f));
  g.drawText(juce::translate(scaleDesign(model).name), panel.reduced(24.0f).withHeight(16.0f),
             juce::Justification::topLeft, false);
}

void InstrumentView::paintGrandCover(juce::Graphics& g) const {
  const auto outline = lidOutline.getBounds();
  juce::Path cover = lidOutline;
  // The cover is the lid outline plus a 20-px fallboard strip that starts 6 px above board depth
  // 0.
  const juce::Rectangle<float> fallboard(outline.getX(), offsetY - 6.0f, outline.getWidth(), 20.0f);
  cover.addRoundedRectangle(fallboard, 2.0f);
  const float hinge = outline.getX() - 9.0f;
  // The cover folds horizontally about a hinge 9 px left of the lid. Its width factor is
  // cos(1.5·openness): 1 when closed, about 0.68 at 0.55, and about 0.07 when fully open, nearly
  // edge-on.
  const float squeeze = std::cos(1.5f * openness);
  const auto fold = juce::AffineTransform::translation(-hinge, 0.0f)
                        .scaled(squeeze, 1.0f)
                        .translated(hinge, 0.0f);
  cover.applyTransform(fold);
  const auto shape = cover.getBounds();

  // The shadow shows only while the lid is between states, and it fades as the lid opens.
  if (openness > 0.0f && openness < 1.0f) {
    g.setColour(juce::Colours::black.withAlpha((1.0f - openness) * 0.3f));
    g.fillPath(cover, juce::AffineTransform::translation(6.0f, 4.0f));
  }
  // As the lid opens, the lacquer colours give way to the underside colour.
  const auto top = material::lidGloss.interpolatedWith(material::lidUnderside, openness);
  const auto bottom =
      material::caseBlack.interpolatedWith(material::lidUnderside.darker(0.6f), openness);
  g.setGradientFill(
      juce::ColourGradient(top, shape.getTopLeft(), bottom, shape.getBottomRight(), false));
  g.strokePath(cover, juce::PathStrokeType(14.0f, juce::PathStrokeType::curved));
  g.fillPath(cover);
  g.setColour(juce::Colours::white.withAlpha(0.14f));
  g.strokePath(cover, juce::PathStrokeType(1.0f), juce::AffineTransform::translation(-0.6f, -0.6f));
  g.setColour(juce::Colours::black.withAlpha(0.55f));
  g.strokePath(cover, juce::PathStrokeType(1.0f));

  if (openness < 1.0f) {
    const float fade = 1.0f - openness;
    {
      juce::Graphics::ScopedSaveState saved(g);
      g.reduceClipRegion(cover);
      // Two broad reflections across the lacquer, from the bass corner to the tail.
      for (const float at : {0.18f, 0.42f}) {
        const auto from = shape.getRelativePoint(at, 0.0f);
        const auto to = shape.getRelativePoint(at + 0.12f, 1.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.0f), from,
                                               juce::Colours::white.withAlpha(0.07f * fade),
                                               from.translated(0.1f * shape.getWidth(), 0.0f),
                                               false));
        juce::Path band;
        band.startNewSubPath(from);
        band.lineTo(from.translated(0.16f * shape.getWidth(), 0.0f));
        band.lineTo(to.translated(0.16f * shape.getWidth(), 0.0f));
        band.lineTo(to);
        band.closeSubPath();
        g.fillPath(band);
      }
    }
    // Only x needs the fold, because the fold scales horizontally alone. The y of the fallboard
    // stays as it is.
    const float left = fallboard.getTopLeft().transformedBy(fold).x;
    const float right = fallboard.getTopRight().transformedBy(fold).x;
    g.setColour(juce::Colours::black.withAlpha(0.6f * fade));
    g.drawLine(left + 2.0f, fallboard.getY(), right - 2.0f, fallboard.getY(), 1.2f);
    g.setColour(material::bronze.withAlpha(0.55f * fade));
    g.drawLine(left + 6.0f, fallboard.getBottom() - 4.0f, right - 6.0f,
               fallboard.getBottom() - 4.0f, 0.8f);
    g.setColour(theme::textSecondary.withAlpha(0.9f * fade));
    g.setFont(foundation::compat::font(12.0f));
    // The text box shrinks with the folded fallboard and is never given a negative width.
    g.drawText(juce::translate(scaleDesign(model).name),
               juce::Rectangle<float>(left + 12.0f, fallboard.getY() - 20.0f,
                                      std::max(0.0f, right - left - 24.0f), 16.0f),
               juce::Justification::centredLeft, false);
  } else {
    // When fully open, a bronze line stands 30 px to the right and 12 px down from the edge of the
    // folded lid.
    const juce::Point<float> from(shape.getRight() - 2.0f, outline.getCentreY());
    const juce::Point<float> to = from.translated(30.0f, 12.0f);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.drawLine({from.translated(2.0f, 3.0f), to.translated(2.0f, 3.0f)}, 2.2f);
    g.setColour(material::bronze);
    g.drawLine({from, to}, 2.2f);
  }
}

void InstrumentView::paintKeyboard(juce::Graphics& g) const {
  if (keyboard.isEmpty())
    return;
  const float feltTop = keyboard.getY() - 4.6f;
  // The name board is hidden on an upright once it is half open or more.
  if (!(board.upright && openness >= 0.5f)) {
    const juce::Rectangle<float> nameBoard(keyboard.getX() - 2.0f, feltTop - 13.0f,
                                           keyboard.getWidth() + 4.0f, 13.0f);
    g.setGradientFill(juce::ColourGradient(material::caseEdge.brighter(0.1f),
                                           nameBoard.getTopLeft(), material::caseBlack,
                                           nameBoard.getBottomLeft(), false));
    g.fillRect(nameBoard);
    g.setColour(material::bronzeLight.withAlpha(0.8f));
    g.setFont(foundation::compat::font(9.5f, true).withExtraKerningFactor(0.35f));
    g.drawText("NORVA  CORVEL", nameBoard, juce::Justification::centred, false);
  }
  g.setColour(material::damperFelt.darker(0.25f));
  g.fillRect(keyboard.getX(), feltTop, keyboard.getWidth(), 4.6f);
  g.setColour(material::keyBed);
  g.fillRect(keyboard);

  const auto paintKey = [&](const Key& key) {
    const bool down = key.heldVelocity > 0.0f;
    // White keys lose 0.5 px on each side, which leaves a 1-px gap between neighbours.
    auto r = key.black ? key.bounds : key.bounds.reduced(0.5f, 0.0f);
    const auto rest = key.black ? material::ebony : material::ivory;
    auto colour = rest;
    // A held key's colour moves towards the pressed colour. At full velocity that is 0.9 of the
    // way for a white key and 0.9 for a black key; at velocity 0 it is 0.35 and 0.4. The top is
    // trimmed by 2.5 px so the key looks pushed in.
    if (down) {
      const float mix =
          key.black ? 0.4f + 0.5f * key.heldVelocity : 0.35f + 0.55f * key.heldVelocity;
      colour = rest.interpolatedWith(material::pressedKey, std::min(1.0f, mix));
      r = r.withTrimmedTop(2.5f);
    }
    // The front lip halves when the key is down: from 5 to 2.5 px on white keys and from 4 to 2 px
    // on black keys.
    const float front = key.black ? (down ? 2.0f : 4.0f) : (down ? 2.5f : 5.0f);
    // Plain rectangles: at a key's size rounded corners would not show, and rectangles fill
    // without an edge table.
    if (key.black) {
      g.setColour(juce::Colours::black.withAlpha(0.45f));
      g.fillRect(r.translated(1.2f, 1.5f));
      g.setGradientFill(juce::ColourGradient(colour.brighter(0.25f), r.getTopLeft(), colour,
                                             r.getBottomLeft(), false));
      g.fillRect(r);
      g.setColour(colour.brighter(0.35f));
      g.fillRect(r.getX() + 1.2f, r.getBottom() - front, r.getWidth() - 2.4f, front - 1.0f);
      g.setColour(juce::Colours::white.withAlpha(down ? 0.08f : 0.18f));
      g.fillRect(r.getX() + 1.5f, r.getY() + 1.0f, 0.9f, r.getHeight() - front - 2.0f);
    } else {
      const auto shade = r.withHeight(0.35f * r.getHeight());
      g.setGradientFill(juce::ColourGradient(colour.darker(0.12f), shade.getTopLeft(), colour,
                                             shade.getBottomLeft(), false));
      g.fillRect(shade);
      g.setColour(colour);
      g.fillRect(r.withTrimmedTop(shade.getHeight()).withTrimmedBottom(front));
      g.setColour(colour.darker(down ? 0.25f : 0.35f));
      g.fillRect(r.getX(), r.getBottom() - front, r.getWidth(), front);
      g.setColour(juce::Colours::white.withAlpha(down ? 0.25f : 0.6f));
      g.fillRect(r.getX(), r.getY(), 0.8f, r.getHeight() - front);
    }
    const float glow = std::max(key.struckGlow, key.resonanceGlow);
    // A key whose strings glow lights its part of the felt strip above the keyboard, at alpha
    // 0.3..1.
    if (glow > 0.03f) {
      const auto tint =
          key.struckGlow >= key.resonanceGlow ? material::struck : material::resonating;
      g.setColour(tint.withAlpha(0.3f + 0.7f * glow));
      g.fillRect(key.bounds.getX() + 0.5f, feltTop + 0.8f, key.bounds.getWidth() - 1.0f, 3.0f);
    }
  };
  // The white keys are drawn first, so the black keys always paint over them.
  for (const auto& key : keys)
    if (!key.black)
      paintKey(key);
  for (const auto& key : keys)
    if (key.black)
      paintKey(key);

  paintPedals(g);
}

void InstrumentView::paintPedals(juce::Graphics& g) const {
  // A strip less than 8 px tall shows no pedals.
  if (pedalStrip.getHeight() < 8.0f)
    return;
  // From left to right: una corda, sostenuto, sustain. The pedals are centred 32 px apart.
  const float values[3] = {unaCorda ? 1.0f : 0.0f, sostenuto ? 1.0f : 0.0f,
                           std::clamp(sustain, 0.0f, 1.0f)};
  for (int i = 0; i < 3; ++i) {
    const float v = values[i];
    const auto pedal = juce::Rectangle<float>(24.0f, 8.0f)
                           .withCentre({pedalStrip.getCentreX() + 32.0f * static_cast<float>(i - 1),
                                        pedalStrip.getCentreY()})
                           .translated(0.0f, 2.0f * v - 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.fillRoundedRectangle(pedal.translated(1.0f, 2.0f), 4.0f);
    const auto colour = material::bronze.darker(0.25f).interpolatedWith(material::bronzeLight, v);
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.3f), pedal.getTopLeft(), colour,
                                           pedal.getBottomLeft(), false));
    g.fillRoundedRectangle(pedal, 4.0f);
  }
}

void InstrumentView::paintMicrophone(juce::Graphics& g) const {
  if (body.isEmpty())
    return;
  const auto centre = microphoneCentre();
  const float cx = centre.x;
  const float cy = centre.y;
  g.setColour(juce::Colours::black.withAlpha(0.35f));
  g.fillEllipse(cx - 14.0f, cy + 8.0f, 34.0f, 10.0f);
  g.setColour(material::stereoBar);
  g.fillRoundedRectangle(cx - 15.0f, cy + 3.0f, 30.0f, 3.0f, 1.5f);

  for (const float side : {-1.0f, 1.0f}) {
    // The capsule is laid out around the origin. `place` tilts it by ±0.32 rad and moves it 8 px
    // to either side, so one path serves both capsules. The gradient's points go through the same
    // transform.
    const auto capsule = juce::Rectangle<float>(10.0f, 17.0f).withCentre({0.0f, 0.0f});
    const auto place =
        juce::AffineTransform::rotation(0.32f * side).translated(cx + 8.0f * side, cy - 3.0f);
    juce::Path shell;
    shell.addRoundedRectangle(capsule, 5.0f);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.fillPath(shell, place.translated(1.5f, 2.0f));
    g.setGradientFill(juce::ColourGradient(
        material::microphone.brighter(0.45f), capsule.getTopLeft().transformedBy(place),
        material::microphone.darker(0.5f), capsule.getTopRight().transformedBy(place), false));
    g.fillPath(shell, place);
    juce::Path grille;
    // The grille is five lines, 1.6 px apart, across the top 6.5 px of the capsule.
    for (float y = capsule.getY() + 2.0f; y < capsule.getY() + 8.5f; y += 1.6f) {
      grille.startNewSubPath(capsule.getX() + 1.5f, y);
      grille.lineTo(capsule.getRight() - 1.5f, y);
    }
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.strokePath(grille, juce::PathStrokeType(0.5f), place);
    juce::Path shine;
    shine.startNewSubPath(capsule.getX() + 2.3f, capsule.getY() + 4.0f);
    shine.lineTo(capsule.getX() + 2.3f, capsule.getBottom() - 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.45f));
    g.strokePath(
        shine,
        juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
        place);
  }
  // The label, with a dark shadow so that it reads over strings and the lacquer alike.
  const auto label = juce::Rectangle<float>(90.0f, 14.0f).withCentre({cx, cy - 22.0f});
  const auto text = juce::translate("Microphone");
  g.setFont(foundation::compat::font(11.0f));
  g.setColour(juce::Colours::black.withAlpha(0.7f));
  g.drawText(text, label.translated(0.8f, 0.8f), juce::Justification::centred, false);
  g.setColour(theme::textSecondary);
  g.drawText(text, label, juce::Justification::centred, false);
}

void InstrumentView::paintHeader(juce::Graphics& g) const {
  // Before the header is laid out, the switch has no height and nothing is drawn.
  if (lidSwitch.getHeight() <= 0.0f)
    return;
  const bool hover = lidSwitch.contains(pointer);
  g.setColour(hover ? theme::backgroundElevated.brighter(0.08f) : theme::backgroundElevated);
  g.fillRoundedRectangle(lidSwitch, 4.0f);
  g.setColour(theme::borderStrong);
  g.drawRoundedRectangle(lidSwitch.reduced(0.5f), 4.0f, 1.0f);

  const int state = lidState();
  // The icon is a square 12 px shorter than the switch, 8 px in from its left edge and 6 px down.
  // The lid line starts at the hinge at its bottom left.
  const float side = std::max(0.0f, lidSwitch.getHeight() - 12.0f);
  const auto icon = juce::Rectangle<float>(side, side)
                        .withPosition(lidSwitch.getX() + 8.0f, lidSwitch.getY() + 6.0f);
  juce::Path lid;
  lid.startNewSubPath(icon.getBottomLeft());
  lid.lineTo(icon.getBottomRight());
  lid.startNewSubPath(icon.getBottomLeft());
  // The lid line's end rises with the state: to the top right corner when open, to halfway up the
  // right side when half open, and to 3 px above the base when closed.
  const juce::Point<float> tip = state == 2   ? icon.getTopRight()
                                 : state == 1 ? icon.getRelativePoint(1.0f, 0.5f)
                                              : icon.getBottomRight().translated(0.0f, -3.0f);
  lid.lineTo(tip);
  g.setColour(state > 0 ? theme::accent : theme::textPrimary);
  g.strokePath(
      lid, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

  static const char* const texts[3] = {NEEDS_TRANS("Lid closed"), NEEDS_TRANS("Lid half open"),
                                       NEEDS_TRANS("Lid open")};
  g.setColour(theme::textPrimary);
  g.setFont(foundation::compat::font(12.0f));
  // The text starts 8 px to the right of the icon.
  g.drawText(juce::translate(texts[state]),
             lidSwitch.withTrimmedLeft(icon.getRight() - lidSwitch.getX() + 8.0f),
             juce::Justification::centredLeft, false);

  // The legend shows only past half open. Its alpha rises from 0 at 0.5 to 1 when fully open; at
  // 0.75 it is 0.5.
  if (openness <= 0.5f)
    return;
  const float alpha = (openness - 0.5f) * 2.0f;
  const auto font = foundation::compat::font(11.0f);
  g.setFont(font);
  const std::pair<const char*, juce::Colour> legend[4] = {
      {NEEDS_TRANS("frame ringing"), material::bronzeLight},
      {NEEDS_TRANS("soundboard moving"), material::boardGlow},
      {NEEDS_TRANS("resonating"), material::resonating},
      {NEEDS_TRANS("struck"), material::struck}};
  // The entries are laid out from the header's right edge leftwards, so the first one ends up
  // rightmost. Each takes its text width plus 22 px (the dot at +6, the text at +14), with a 6-px
  // gap between entries.
  float right = header.getRight();
  for (const auto& [text, colour] : legend) {
    const auto shown = juce::translate(text);
    const float width = textWidth(font, shown) + 22.0f;
    const float left = right - width;
    g.setColour(colour.withMultipliedAlpha(alpha));
    g.fillEllipse(left + 6.0f, header.getCentreY() - 4.0f, 8.0f, 8.0f);
    g.setColour(theme::textSecondary.withMultipliedAlpha(alpha));
    g.drawText(
        shown,
        juce::Rectangle<float>(left + 14.0f, header.getY(), width - 14.0f, header.getHeight()),
        juce::Justification::centredLeft, false);
    right = left - 6.0f;
  }
}

} // namespace norva::piano::ui
