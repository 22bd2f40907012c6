// The interactive picture of the instrument: case, lid, inside, keyboard and microphones,
// lit by what the engine reports as vibrating.
#pragma once

#include "foundation/ui/RefreshClock.h"
#include "piano/board/BoardData.h"
#include "piano/model/ModelKind.h"
#include "piano/processor/PianoControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace norva::piano::ui {

// The picture of the instrument's current model; a new view is made when the panel is rebuilt.
class InstrumentView : public juce::Component, public juce::TooltipClient {
public:
  // Openness of the lid for each `lid` choice: closed, half open, open.
  static constexpr std::array<float, 3> kLidOpenness{0.0f, 0.55f, 1.0f};
  // Refresh rate of the activity display while on screen, ticks per second.
  static constexpr int kTickHz = 30;

  // A view of the instrument; the model is fixed for the view's lifetime.
  explicit InstrumentView(PianoControl& control);
  // Releases a key still held by the mouse.
  ~InstrumentView() override;

  // Places header, keyboard, pedals and body and maps the board onto them.
  void resized() override;
  // Draws the picture.
  void paint(juce::Graphics& g) override;
  // The tooltip of the part under the mouse.
  juce::String getTooltip() override;

  // Lid switch, microphone drag or key press.
  void mouseDown(const juce::MouseEvent& e) override;
  // Microphone drag or glissando.
  void mouseDrag(const juce::MouseEvent& e) override;
  // Ends a microphone drag and releases the held key.
  void mouseUp(const juce::MouseEvent& e) override;
  // On the body (away from the microphones): the next lid state.
  void mouseDoubleClick(const juce::MouseEvent& e) override;
  // Remembers the pointer position (the lid switch lights up under it).
  void mouseMove(const juce::MouseEvent& e) override;
  // Forgets the pointer position.
  void mouseExit(const juce::MouseEvent& e) override;

  // One tick of the activity display: reads the engine's activity, lets glows fall, moves
  // the lid (at once when `immediate`) and repaints when something changed.
  void refresh(bool immediate);

  // Key index (0..87) under a point, black keys first, or -1.
  int keyAt(juce::Point<float> point) const;
  // Releases the held key and, for a key index of 0 or more, plays it with the velocity of
  // the point's height on the key.
  void playKey(int key, juce::Point<float> point);
  // Releases the held key, if any.
  void releaseKey();
  // Key index held by the mouse, or -1.
  int heldKey() const noexcept { return held; }

  // The `lid` choice: 0 closed, 1 half open, 2 open.
  int lidState() const;
  // Sets the `lid` parameter as one edit.
  void setLid(int state);
  // Opens fully or closes the lid.
  void setOpen(bool open);
  // True when the lid is half or fully open.
  bool isOpen() const;
  // The drawn openness of the lid, 0..1 (animated towards the `lid` choice).
  float currentOpenness() const noexcept { return openness; }

  // Key rectangle of a MIDI note (clamped to 21..108).
  juce::Rectangle<float> getKeyBounds(int note) const;
  // Struck glow (0..1) of a MIDI note's strings (note clamped to 21..108).
  float getStringGlow(int note) const;
  // Centre of the microphone pair.
  juce::Point<float> microphoneCentre() const;
  // Board metres to view pixels.
  juce::Point<float> toScreen(float x, float y) const;
  // The lid switch in the header.
  juce::Rectangle<float> lidSwitchBounds() const noexcept { return lidSwitch; }
  // The area of the case.
  juce::Rectangle<float> bodyBounds() const noexcept { return body; }
  // The keyboard.
  juce::Rectangle<float> keyboardBounds() const noexcept { return keyboard; }

private:
  // What the view knows and shows of one key.
  struct Key {
    juce::Rectangle<float> bounds;     // key rectangle
    juce::Point<float> stringStart;    // keyboard end of the strings, view pixels
    juce::Point<float> stringEnd;      // bridge end of the strings, view pixels
    bool black = false;                // sharp or flat
    bool bassBridge = false;           // on the bass bridge: wound (copper) strings
    bool hasDamper = true;             // the key has a damper
    int stringCount = 3;               // unison strings
    float strikePosition = 0.12f;      // fraction of the speaking length
    float struckGlow = 0.0f;           // 0..1
    float resonanceGlow = 0.0f;        // 0..1
    float boardGlow = 0.0f;            // 0..1
    float damperLift = 0.0f;           // 0..1, as published
    float heldVelocity = 0.0f;         // above 0 while the key is down
    float strikeFlash = 0.0f;          // 0..1
    std::uint32_t lastStrikeCount = 0; // strikes seen so far
  };

  void layout();
  // Narrows the x mapping when the case would reach out of the body.
  void fitCaseIntoBody();
  // Depth (m) of the case outline at x (m): the largest y of the edges spanning x.
  float outlineDepthAt(float x) const;
  float outlineDepth() const;
  void cycleLid();
  bool nearMicrophone(juce::Point<float> point) const;

  // The soundboard's glow spots at a display scale, one per drawn radius: the colour fading
  // radially to none.
  static std::vector<juce::Image> makeGlowSpots(float scale);
  juce::Image renderInsideLayer(float scale) const;
  void paintInsideStatic(juce::Graphics& g) const;
  void paintCase(juce::Graphics& g) const;
  void paintSoundboard(juce::Graphics& g) const;
  void paintBridges(juce::Graphics& g) const;
  void paintFrame(juce::Graphics& g) const;
  void paintStrings(juce::Graphics& g) const;
  void paintInsideDynamic(juce::Graphics& g) const;
  void paintCover(juce::Graphics& g) const;
  void paintUprightCover(juce::Graphics& g) const;
  void paintGrandCover(juce::Graphics& g) const;
  void paintKeyboard(juce::Graphics& g) const;
  void paintPedals(juce::Graphics& g) const;
  void paintMicrophone(juce::Graphics& g) const;
  void paintHeader(juce::Graphics& g) const;
  // Screen x of the frame bars, with their top and bottom depth in metres.
  struct FrameBar {
    float x = 0.0f;      // m
    float top = 0.0f;    // m
    float bottom = 0.0f; // m
  };
  std::vector<FrameBar> frameBars() const;

  PianoControl& instrument;
  const BoardData& board;
  ModelKind model;
  std::array<Key, kKeys> keys{};
  std::array<float, kKeys> boardNormaliser{};

  juce::Rectangle<float> header, lidSwitch, keyboard, pedalStrip, body;
  float scaleX = 1.0f, offsetX = 0.0f, scaleY = 1.0f, offsetY = 0.0f;
  float deepest = 1.0f; // m, the largest outline y
  juce::Path caseOutline, lidOutline;
  mutable juce::Image insideLayer;
  mutable float insideScale = 0.0f;
  mutable std::vector<juce::Image> glowSpots; // made with the inside layer

  juce::RangedAudioParameter* lidParameter = nullptr;
  juce::RangedAudioParameter* positionParameter = nullptr;
  juce::RangedAudioParameter* distanceParameter = nullptr;
  std::unique_ptr<juce::ParameterAttachment> positionAttachment, distanceAttachment;
  float micPosition = 0.5f; // normalised
  float micDistance = 0.5f; // normalised

  bool lidOpen = false;
  float openness = 0.0f;
  float frameGlow = 0.0f;
  float sustain = 0.0f;
  bool unaCorda = false;
  bool sostenuto = false;
  float phase = 0.0f; // radians

  bool draggingMicrophone = false;
  int held = -1;
  juce::Point<float> pointer{-1.0f, -1.0f};
  bool wasActive = false;
  foundation::ui::RefreshClock clock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstrumentView)
};

} // namespace norva::piano::ui
