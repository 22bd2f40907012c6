// The instrument view as a person uses it, through the component's own mouse handlers: keys
// played by clicks and drags, the microphone pair dragged, the lid switched from the view,
// the host and a preset, tooltips, and repaints only while something moves.
#include "piano/engine/EngineActivity.h"
#include "piano/ui/InstrumentMaterials.h"
#include "tests/piano/ui/InstrumentViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace norva::piano {
namespace {

using norva::testing::mouseEvent;
using testing::setParameter;

// One note message of the on-screen keyboard.
struct KeyEvent {
  // True for a note-on, false for a note-off.
  bool on;
  int channel;
  int note;
  float velocity;
};

// Everything the view sends through the processor's keyboard state.
class KeyLog : public juce::MidiKeyboardState::Listener {
public:
  // Registers as a listener here and unregisters in the destructor, so the observed keyboard state
  // must outlive the log; in the fixture `keys` is declared after `rig`, so it is destroyed first.
  explicit KeyLog(juce::MidiKeyboardState& observed) : state(observed) { state.addListener(this); }
  ~KeyLog() override { state.removeListener(this); }
  // Each callback appends one record, so `events` keeps the exact order of note-ons and note-offs
  // that the drag and release tests check.
  void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override {
    events.push_back({true, channel, note, velocity});
  }
  void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override {
    events.push_back({false, channel, note, velocity});
  }

  // Public so tests can clear it between cases and read it directly.
  std::vector<KeyEvent> events;

private:
  juce::MidiKeyboardState& state;
};

class InstrumentViewBehaviour : public ::testing::Test {
protected:
  // `view` and `keys` are both initialised from `rig`, so `rig` must stay declared first: members
  // initialise in declaration order.
  testing::ViewRig rig{0, 2};
  // Refers to the object inside `rig.view`; after the destruction test resets that pointer, this
  // reference must not be used again.
  ui::InstrumentView& view = *rig.view;
  KeyLog keys{rig.processor.getKeyboardState()};

  // Stores the press position so that later `drag` and `up` events carry it as their mouse-down
  // point, as a real gesture would; call `down` before `drag` or `up`.
  void down(juce::Point<float> p) {
    view.mouseDown(mouseEvent(view, p, juce::ModifierKeys::leftButtonModifier, p));
    downAt = p;
  }
  void drag(juce::Point<float> p) {
    view.mouseDrag(mouseEvent(view, p, juce::ModifierKeys::leftButtonModifier, downAt, 1, true));
  }
  // Sent with no modifiers because the button is already released.
  void up(juce::Point<float> p) {
    view.mouseUp(mouseEvent(view, p, juce::ModifierKeys::noModifiers, downAt));
  }
  void doubleClick(juce::Point<float> p) {
    // Goes straight to `mouseDoubleClick` without a down and up pair first, so no key or
    // microphone gesture starts from it.
    view.mouseDoubleClick(mouseEvent(view, p, juce::ModifierKeys::leftButtonModifier, p, 2));
  }
  void click(juce::Point<float> p) {
    down(p);
    up(p);
  }
  // Hovers over `p` first and then reads the view's tooltip, so the text returned belongs to that
  // point.
  juce::String tooltipAt(juce::Point<float> p) {
    view.mouseMove(mouseEvent(view, p, juce::ModifierKeys::noModifiers, p));
    return view.getTooltip();
  }
  // `getValue` gives the parameter's normalised 0..1 value, not its value in the parameter's own
  // units.
  float normalised(const char* id) {
    return rig.processor.getParameterState().getParameter(id)->getValue();
  }
  // A point on the lower, white-only part of a white key.
  juce::Point<float> whiteFront(int note) {
    // Six pixels above the key's bottom lies below where black keys reach, so `keyAt` there finds
    // the white key itself.
    const auto key = view.getKeyBounds(note);
    return {key.getCentreX(), key.getBottom() - 6.0f};
  }

  // Stays at (0, 0) until the first `down`.
  juce::Point<float> downAt;
};

TEST_F(InstrumentViewBehaviour, AClickAtTheTopOfKey60PlaysSoftlyAndAtItsBottomLoudOnChannel1) {
  const auto key = view.getKeyBounds(60);
  const struct {
    float y;
    float velocity;
  } cases[] = {{key.getY(), 0.3f},
               {key.getBottom() - 0.01f, 0.95f},
               {key.getCentreY() + 0.5f * 0.62f * key.getHeight(), 0.3f + 0.65f * 0.81f}};
  // Each case clears the log, so one click must produce exactly one note-on followed by one
  // note-off, both on channel 1.
  for (const auto& c : cases) {
    keys.events.clear();
    click({key.getCentreX(), c.y});
    ASSERT_EQ(keys.events.size(), 2u) << c.y;
    EXPECT_TRUE(keys.events[0].on);
    EXPECT_EQ(keys.events[0].channel, 1);
    EXPECT_EQ(keys.events[0].note, 60);
    EXPECT_NEAR(keys.events[0].velocity, c.velocity, 1e-3f) << c.y;
    EXPECT_FALSE(keys.events[1].on);
    EXPECT_EQ(keys.events[1].channel, 1);
    EXPECT_EQ(keys.events[1].note, 60);
    EXPECT_FLOAT_EQ(keys.events[1].velocity, 0.5f);
  }
  EXPECT_EQ(view.heldKey(), -1);
}

// Dragging in 2-pixel steps along the white fronts from C4 to G4 must play only the white keys in
// between, one at a time.
TEST_F(InstrumentViewBehaviour, ADragAcrossTheKeysReleasesEachKeyBeforeThePlayingTheNext) {
  down(whiteFront(60));
  for (float x = whiteFront(60).x; x <= whiteFront(67).x; x += 2.0f)
    drag({x, whiteFront(60).y});
  // Leaving the keyboard keeps the last key; releasing the mouse anywhere ends it.
  drag({whiteFront(67).x, view.bodyBounds().getCentreY()});
  // `heldKey` returns a key index (note minus 21), so G4 gives 67 - 21 = 46.
  EXPECT_EQ(view.heldKey(), 67 - 21);
  up({10.0f, 10.0f});

  std::vector<int> played;
  int sounding = -1;
  // Tracks the single sounding note: a note-on while another is held, or a note-off for a
  // different note, fails the test.
  for (const auto& e : keys.events) {
    if (e.on) {
      EXPECT_EQ(sounding, -1) << "note " << e.note << " started while " << sounding << " held";
      sounding = e.note;
      played.push_back(e.note);
    } else {
      EXPECT_EQ(e.note, sounding);
      sounding = -1;
    }
  }
  EXPECT_EQ(sounding, -1);
  EXPECT_EQ(played, (std::vector<int>{60, 62, 64, 65, 67}));
}

TEST_F(InstrumentViewBehaviour, BlackKeysTakePrecedenceAndTheKeysSpanTheKeyboard) {
  const auto keyboard = view.keyboardBounds();
  // Out-of-range notes are clamped to the edge keys: 10 maps to A0 (21) and 200 to C8 (108).
  EXPECT_FLOAT_EQ(view.getKeyBounds(21).getX(), keyboard.getX());
  EXPECT_NEAR(view.getKeyBounds(108).getRight(), keyboard.getRight(), 1e-3f);
  EXPECT_EQ(view.getKeyBounds(10), view.getKeyBounds(21));
  EXPECT_EQ(view.getKeyBounds(200), view.getKeyBounds(108));

  const auto sharp = view.getKeyBounds(61);
  // A black key is 0.66 of a white key's width and centred on the boundary with the next white
  // key.
  EXPECT_NEAR(sharp.getWidth(), 0.66f * view.getKeyBounds(60).getWidth(), 1e-3f);
  EXPECT_NEAR(sharp.getCentreX(), view.getKeyBounds(62).getX(), 1e-3f);
  EXPECT_EQ(view.keyAt(sharp.getCentre()), 61 - 21);
  // Just below a black key's bottom edge, its left side belongs to the white key below it in pitch
  // and its right side to the one above.
  EXPECT_EQ(view.keyAt({sharp.getX() + 1.0f, sharp.getBottom() + 4.0f}), 60 - 21);
  EXPECT_EQ(view.keyAt({sharp.getRight() - 1.0f, sharp.getBottom() + 4.0f}), 62 - 21);
  EXPECT_EQ(view.keyAt(view.bodyBounds().getCentre()), -1);
}

TEST_F(InstrumentViewBehaviour, TheMicrophoneDragClampsPositionAndDistanceAtTheEdgesOfItsArea) {
  // Counts gesture begin and end calls. Three drags on two parameters should give six of each.
  struct Gestures : juce::AudioProcessorParameter::Listener {
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { (starting ? begun : ended)++; }
    int begun = 0, ended = 0;
  } gestures;
  auto& parameters = rig.processor.getParameterState();
  for (const char* id : {"micPosition", "micDistance"})
    parameters.getParameter(id)->addListener(&gestures);

  const auto body = view.bodyBounds();
  const struct {
    juce::Point<float> to;
    float position;
    float distance;
  } cases[] = {{{body.getX() - 300.0f, body.getY() - 300.0f}, 0.0f, 1.0f},
               {{body.getRight() + 300.0f, body.getBottom() + 300.0f}, 1.0f, 0.0f},
               {{body.getX() + 24.0f + 0.25f * (body.getWidth() - 48.0f),
                 body.getY() + 0.7f * body.getHeight()},
                0.25f,
                0.0f}};
  // The press lands 3 pixels right of and 2 above the microphone centre and still grabs the
  // microphone. Cases: far top-left clamps to position 0 and distance 1 (further up means further
  // away); far bottom-right clamps to 1 and 0. The third sits at a quarter of the body's width
  // after a 24-pixel inset on each side, giving position 0.25.
  for (const auto& c : cases) {
    down(view.microphoneCentre() + juce::Point<float>(3.0f, -2.0f));
    drag(c.to);
    up(c.to);
    EXPECT_NEAR(normalised("micPosition"), c.position, 0.011f);
    EXPECT_NEAR(normalised("micDistance"), c.distance, 0.011f);
  }
  EXPECT_EQ(gestures.begun, 6);
  EXPECT_EQ(gestures.ended, 6);
  // A drag that begins on the microphone must send no key messages.
  EXPECT_TRUE(keys.events.empty()) << "a microphone drag plays no key";
  for (const char* id : {"micPosition", "micDistance"})
    parameters.getParameter(id)->removeListener(&gestures);
}

TEST_F(InstrumentViewBehaviour, ThreeClicksOnTheLidSwitchReturnToTheFirstState) {
  const auto lidSwitch = view.lidSwitchBounds().getCentre();
  // Lid states 0, 1 and 2 cycle modulo 3; starting from 1, three clicks give 2, 0, 1.
  for (int first = 0; first < 3; ++first) {
    setParameter(rig.processor, "lid", static_cast<float>(first));
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
      click(lidSwitch);
      seen.push_back(view.lidState());
    }
    EXPECT_EQ(seen, (std::vector<int>{(first + 1) % 3, (first + 2) % 3, first}));
  }
}

TEST_F(InstrumentViewBehaviour, ADoubleClickOnTheBodyCyclesTheLidButNotNearTheMicrophone) {
  setParameter(rig.processor, "lid", 0.0f);
  // A point 10 pixels from the microphone centre counts as near it and leaves the lid alone; 17
  // pixels below does not.
  doubleClick(view.microphoneCentre().translated(10.0f, 0.0f));
  EXPECT_EQ(view.lidState(), 0);
  doubleClick(view.microphoneCentre().translated(0.0f, 17.0f));
  EXPECT_EQ(view.lidState(), 1);
  doubleClick(view.getKeyBounds(60).getCentre());
  EXPECT_EQ(view.lidState(), 1) << "the keyboard is not the body";
}

TEST_F(InstrumentViewBehaviour, TheLidFollowsTheParameterWhenTheHostOrAPresetChangesIt) {
  ASSERT_EQ(view.currentOpenness(), 1.0f);
  setParameter(rig.processor, "lid", 0.0f); // the host
  // A change of lid state takes 15 ticks to settle, so after 14 ticks the openness has not yet
  // reached 0.
  rig.tick(14);
  EXPECT_GT(view.currentOpenness(), 0.0f) << "closing takes 15 ticks";
  rig.tick();
  EXPECT_EQ(view.currentOpenness(), 0.0f);
  EXPECT_FALSE(view.isOpen());

  auto& presets = rig.processor.getPresetManager();
  // A preset holding the closed lid (kept in memory: nothing is written to the user's folder).
  presets.addFactoryPreset("Closed lid", "Test", presets.captureState());
  setParameter(rig.processor, "lid", 1.0f);
  rig.tick(15);
  // Lid state 1 settles at an openness of 0.55.
  EXPECT_FLOAT_EQ(view.currentOpenness(), 0.55f);
  int index = -1;
  for (std::size_t i = 0; i < presets.getPresets().size(); ++i)
    if (presets.getPresets()[i].name == "Closed lid")
      index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(presets.load(index).ok());
  rig.tick(15);
  EXPECT_EQ(view.currentOpenness(), 0.0f);
  EXPECT_EQ(view.lidState(), 0);
}

// Note 60 is named C4, 61 C#4 and 21 A0. The last point, by the bottom-right corner, lies over no
// part of the view and gives an empty tooltip.
TEST_F(InstrumentViewBehaviour, TooltipsNameWhatIsUnderThePointer) {
  const auto body = view.bodyBounds();
  const struct {
    juce::Point<float> at;
    juce::String text;
  } cases[] = {
      {view.lidSwitchBounds().getCentre(),
       "Lid: click to switch between closed, half open and open. It changes the sound; open "
       "also shows strings, frame and soundboard and what is vibrating right now."},
      {view.microphoneCentre(),
       "Drag: bass on the left, treble on the right; further up = further away (darker, more "
       "room)"},
      {whiteFront(60), "C4: click to play, further down = louder"},
      {view.getKeyBounds(61).getCentre(), "C#4: click to play, further down = louder"},
      {view.getKeyBounds(21).getCentre(), "A0: click to play, further down = louder"},
      {{body.getX() + 30.0f, body.getBottom() - 30.0f},
       "Double-click moves the lid: closed, half open, open"},
      {{static_cast<float>(view.getWidth()) - 4.0f, static_cast<float>(view.getHeight()) - 2.0f},
       ""}};
  for (const auto& c : cases)
    EXPECT_EQ(tooltipAt(c.at), c.text) << c.at.toString();
}

TEST_F(InstrumentViewBehaviour, RepaintsOnlyOnTicksWithActivityPlusOneTrailingTick) {
  view.setVisible(true);
  // The counter installed as the cached image increments `repaints` on each repaint; the first
  // three ticks are discarded while the view settles.
  int repaints = 0;
  view.setCachedComponentImage(new norva::testing::RepaintCounter(repaints));
  rig.tick(3);
  repaints = 0;
  rig.tick(10);
  EXPECT_EQ(repaints, 0) << "idle costs nothing";

  juce::MidiBuffer pedal;
  // Controller 64 at value 127 presses the sustain pedal: the activity tick repaints once, then
  // once more as the trailing tick.
  pedal.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
  rig.render(4, pedal);
  rig.tick();
  EXPECT_EQ(repaints, 1) << "the pedal went down";
  rig.tick();
  EXPECT_EQ(repaints, 2) << "one trailing tick";
  rig.tick(5);
  EXPECT_EQ(repaints, 2);

  setParameter(rig.processor, "lid", 0.0f);
  rig.tick(15);
  // The lid moves for 15 ticks, each repainting, plus one trailing tick once it stops.
  EXPECT_EQ(repaints, 2 + 15) << "every tick of the lid's movement";
  rig.tick(3);
  EXPECT_EQ(repaints, 2 + 15 + 1);
}

TEST_F(InstrumentViewBehaviour, AStringGlowRisesAtOnceAndFallsByAStepPerTick) {
  juce::MidiBuffer note;
  note.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(110)), 0);
  note.addEvent(juce::MidiMessage::noteOff(1, 60), 64);
  rig.render(20, note);
  const auto& activity = rig.processor.getEngine().getActivity();
  const std::size_t key = 60 - 21;
  const float level = activity.loadFloat(EngineActivity::kKeyPeak + key);
  ASSERT_GT(level, 0.0f);
  rig.tick();
  const float lit = view.getStringGlow(60);
  // The glow maps the key's peak in decibels: (20·log10(level/30) + 50)/50, clamped to 0..1. For
  // example, level 30 gives 1, and level 0.3 gives (−40 + 50)/50 = 0.2.
  EXPECT_NEAR(lit, std::clamp((20.0f * std::log10(level / 30.0f) + 50.0f) / 50.0f, 0.0f, 1.0f),
              1e-5f);
  EXPECT_GT(lit, 0.5f);

  // The damper has fallen: render until the engine reports the string silent.
  for (int block = 0; block < 4000 && activity.loadFloat(EngineActivity::kKeyPeak + key) > 0.0f;
       ++block)
    rig.render(1);
  ASSERT_EQ(activity.loadFloat(EngineActivity::kKeyPeak + key), 0.0f);
  // Once the engine reports silence, the glow falls by 0.045 per tick and stops at 0; from 0.8 it
  // goes 0.755, 0.71 and so on.
  for (int i = 1; i <= 5; ++i) {
    rig.tick();
    EXPECT_NEAR(view.getStringGlow(60), std::max(0.0f, lit - 0.045f * static_cast<float>(i)),
                1e-5f);
  }
}

TEST_F(InstrumentViewBehaviour, AViewTooSmallForItsPartsDrawsAndSetsOnlyValidValues) {
  // 64 pixels leave a body 48 wide: the microphone's travel across it is 0.
  for (const auto size : {juce::Point<int>(64, 120), juce::Point<int>(40, 30)}) {
    view.setSize(size.x, size.y);
    juce::Image image(juce::Image::ARGB, size.x, size.y, true);
    {
      juce::Graphics g(image);
      view.paint(g);
    }
    const auto body = view.bodyBounds();
    down(view.microphoneCentre());
    drag({body.getX() + 24.0f, view.microphoneCentre().y});
    up({body.getX() + 24.0f, 5.0f});
    for (const char* id : {"micPosition", "micDistance"}) {
      EXPECT_GE(normalised(id), 0.0f) << id << " at " << size.toString();
      EXPECT_LE(normalised(id), 1.0f) << id << " at " << size.toString();
    }
  }
}

// Resetting the view while the mouse holds E4 must send the note-off; the log outlives the view
// because it observes the processor's keyboard state.
TEST_F(InstrumentViewBehaviour, DestroyingTheViewReleasesAKeyHeldByTheMouse) {
  down(whiteFront(64));
  rig.view.reset();
  ASSERT_EQ(keys.events.size(), 2u);
  EXPECT_FALSE(keys.events[1].on);
  EXPECT_EQ(keys.events[1].note, 64);
}

TEST(InstrumentViewLid, WithTheLidClosedNothingInsideIsLit) {
  testing::ViewRig rig(2, 0);
  juce::MidiBuffer chord;
  for (int note : {48, 60, 64, 67})
    chord.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(110)), 0);
  rig.render(19, chord);
  rig.tick();
  const auto image = rig.snapshot("concert-grand-lid-closed-chord");
  const auto body = rig.view->bodyBounds().toNearestInt();
  // With the lid closed, no pixel inside the body may show the struck colour, while the felt strip
  // outside the body still shows it.
  EXPECT_EQ(norva::testing::countPixels(image, ui::material::struck, body), 0);
  // The felt strip above the keys still shows the struck keys.
  EXPECT_GT(norva::testing::countPixels(image, ui::material::struck), 20);
}

} // namespace
} // namespace norva::piano
