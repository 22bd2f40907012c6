// The controls as a person uses them: dragging, fine dragging, returning to the default,
// typing a value, and the host moving a parameter; the read-outs repaint only on change.
#include "foundation/ui/Choice.h"
#include "foundation/ui/IconButton.h"
#include "foundation/ui/Knob.h"
#include "foundation/ui/Lcd.h"
#include "foundation/ui/Meter.h"
#include "foundation/ui/StatusText.h"
#include "foundation/ui/Switch.h"
#include "foundation/ui/WheelGate.h"
#include "tests/foundation/TestSupport.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace norva::foundation::ui {
namespace {

// Shared by the float and the bool parameters. At 55 characters it is longer than the 24-character
// label but shorter than the 64-character tooltip, so only the label gets cut.
const juce::String longName = "A parameter with a rather long name that goes on and on";

// One parameter for each kind of read-out the tests check. "bass" has a 0.1 step and a dB unit,
// "unison" a 0.01 step and a cents unit, "warmth" a custom text function, "comp" is a bool, and
// "lid" is a three-item choice. Every lookup by id in the fixture depends on these ids.
juce::AudioProcessorValueTreeState::ParameterLayout controlsLayout() {
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"bass", 1}, "Bass", juce::NormalisableRange<float>(-12, 12, 0.1f), 0,
      juce::AudioParameterFloatAttributes().withLabel("dB")));
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"unison", 1}, "Unison detune", juce::NormalisableRange<float>(0, 4, 0.01f),
      0.2f, juce::AudioParameterFloatAttributes().withLabel("cents")));
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"warmth", 1}, "Warmth", juce::NormalisableRange<float>(0, 1), 0.5f,
      juce::AudioParameterFloatAttributes().withStringFromValueFunction(
          [](float value, int) { return juce::String(juce::roundToInt(value * 100)) + " %"; })));
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"long", 1}, longName, juce::NormalisableRange<float>(0, 1), 0.5f));
  layout.add(
      std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"comp", 1}, "Comp", false));
  layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"longSwitch", 1},
                                                        longName, false));
  // The default index 2 is "Open". The combo box shows it as item ID 3, because the tests expect
  // IDs to be the index plus one.
  layout.add(std::make_unique<juce::AudioParameterChoice>(
      juce::ParameterID{"lid", 1}, "Lid", juce::StringArray{"Closed", "Half open", "Open"}, 2));
  return layout;
}

// Counts the gestures a host sees.
class GestureCounter : public juce::AudioProcessorListener {
public:
  // These two overrides are empty only because the listener interface requires them. The test
  // counts gestures, not values.
  void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
  // One begin and one end should arrive per drag, however many mouseDrag events the drag contains.
  void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begun; }
  void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ended; }
  int begun = 0;
  int ended = 0;
};

// Builds a fresh processor and parameter tree for each test, so values set in one test never leak
// into the next.
class Controls : public ::testing::Test {
protected:
  // Dereferences the lookup without a check. The id must be one of the ids in controlsLayout.
  juce::RangedAudioParameter& parameterOf(const char* id) {
    return *processor.tree.getParameter(id);
  }
  // A knob sized as a panel shows it.
  std::unique_ptr<Knob> knobFor(const char* id) {
    auto knob = std::make_unique<Knob>(parameterOf(id));
    // The same 72 by 94 size at which the drawing tests stage a knob.
    knob->setBounds(0, 0, 72, 94);
    return knob;
  }
  // Drags from the slider's centre by `dx` to the right in steps of 10 pixels.
  void drag(juce::Slider& slider, float dx, juce::ModifierKeys modifiers) {
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    // The button flag is held for the down and drag events only. The mouseUp below gets the bare
    // modifiers, as a real release would.
    const auto held = modifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
    slider.mouseDown(testing::mouseEvent(slider, start, held, start));
    // For dx = 50 this sends drags at 10, 20, 30, 40 and 50 pixels. For any dx under 10 it sends
    // no drag at all, only a down and an up.
    for (float moved = 10; moved <= dx; moved += 10)
      slider.mouseDrag(
          testing::mouseEvent(slider, start + juce::Point<float>(moved, 0), held, start, 1, true));
    slider.mouseUp(
        testing::mouseEvent(slider, start + juce::Point<float>(dx, 0), modifiers, start, 1, true));
  }
  // Returns the first Label child, which is the slider's value box. If the slider has no text box
  // it returns nullptr, which is why the typing test asserts on it before use.
  static juce::Label* valueBoxOf(juce::Slider& slider) {
    for (auto* child : slider.getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child))
        return label;
    return nullptr;
  }

  // Declared before the processor, so the GUI framework starts before the tree's parameters are
  // built and shuts down after they are destroyed.
  juce::ScopedJuceInitialiser_GUI gui;
  testing::TreeProcessor processor{controlsLayout()};
};

TEST_F(Controls, LabelsShowTwentyFourCharactersAndTooltipsSixtyFour) {
  const auto knob = knobFor("long");
  // The label keeps the first 24 characters of the name, while the tooltip gets up to 64
  // characters plus the usage hint.
  EXPECT_EQ(knob->getLabel().getText(), longName.substring(0, 24));
  EXPECT_EQ(knob->getSlider().getTooltip(),
            longName.substring(0, 64) + " (double-click: default value, Ctrl+drag: fine)");

  Switch toggle(parameterOf("longSwitch"));
  EXPECT_EQ(toggle.getButton().getButtonText(), longName.substring(0, 24));
  EXPECT_EQ(toggle.getButton().getTooltip(), longName.substring(0, 64) + " on/off");

  // The cast cannot fail here because "lid" is added as an AudioParameterChoice in controlsLayout.
  Choice choice(*dynamic_cast<juce::AudioParameterChoice*>(&parameterOf("lid")));
  EXPECT_EQ(choice.getLabel().getText(), "Lid");
  EXPECT_EQ(choice.getComboBox().getTooltip(), "Lid");
}

TEST_F(Controls, KnobTextIsTheParametersOwnTextWithItsUnit) {
  struct Case {
    const char* id;
    float value;
    const char* text;
  };
  // Each case pairs a parameter with the text its own formatting should produce. Two decimals for
  // the 0.01 step, one decimal for the 0.1 step, and the lambda's "25 %" for warmth.
  for (const auto& c : {Case{"unison", 1.5f, "1.50 cents"}, Case{"bass", -3.0f, "-3.0 dB"},
                        Case{"warmth", 0.25f, "25 %"}}) {
    SCOPED_TRACE(c.id);
    // The value is set before the knob is built, so the value box must already show it at
    // construction.
    processor.set(c.id, c.value);
    const auto knob = knobFor(c.id);
    EXPECT_EQ(knob->getSlider().getTextFromValue(knob->getSlider().getValue()), c.text);
    // The value box must show the same string that getTextFromValue returns, not a separately
    // formatted one.
    EXPECT_EQ(valueBoxOf(knob->getSlider())->getText(), c.text);
  }
}

TEST_F(Controls, DraggingAKnobMovesItsParameterAsOneGestureAndCtrlDragsFinely) {
  GestureCounter gestures;
  processor.addListener(&gestures);
  const auto knob = knobFor("bass");
  auto& slider = knob->getSlider();

  // From the default 0 dB, 50 pixels at 250 pixels per full range should give 0.2 × 24 = 4.8 dB.
  // The 0.2 tolerance allows two 0.1 steps of snapping.
  drag(slider, 50, {});
  const float plain = processor.value("bass");
  // A full turn is 250 pixels of travel: 50 pixels move a fifth of the 24 dB range.
  EXPECT_NEAR(plain, 0.2f * 24.0f, 0.2f);
  EXPECT_EQ(gestures.begun, 1);
  EXPECT_EQ(gestures.ended, 1);

  drag(slider, 50, juce::ModifierKeys::ctrlModifier);
  const float fine = processor.value("bass") - plain;
  EXPECT_GT(fine, 0.0f);
  // plain/10 is about 0.48 dB. The same 50 pixels with Ctrl must move less than a tenth of the
  // plain drag, yet still more than zero.
  EXPECT_LT(fine, plain / 10) << "the same travel with Ctrl moves far less";
  EXPECT_EQ(gestures.ended, 2);
  // The counter is a local that dies before the fixture's processor does, so it is detached here.
  processor.removeListener(&gestures);
}

TEST_F(Controls, DoubleClickAndAltClickReturnToTheDefault) {
  const auto knob = knobFor("unison");
  auto& slider = knob->getSlider();
  const auto centre = slider.getLocalBounds().getCentre().toFloat();

  // The value is moved away from the 0.2 default first, so that a return to the default is
  // visible.
  processor.set("unison", 3.0f);
  slider.mouseDoubleClick(
      testing::mouseEvent(slider, centre, juce::ModifierKeys::leftButtonModifier, centre, 2));
  EXPECT_NEAR(processor.value("unison"), 0.2f, 1e-6f);

  processor.set("unison", 3.0f);
  const juce::ModifierKeys altClick(juce::ModifierKeys::altModifier |
                                    juce::ModifierKeys::leftButtonModifier);
  // The down carries Alt plus the button and the up carries Alt alone. Together they form one
  // Alt-click.
  slider.mouseDown(testing::mouseEvent(slider, centre, altClick, centre));
  slider.mouseUp(testing::mouseEvent(slider, centre, juce::ModifierKeys::altModifier, centre));
  EXPECT_NEAR(processor.value("unison"), 0.2f, 1e-6f);
}

TEST_F(Controls, TypingIntoTheValueBoxSetsTheParameter) {
  // "7 dB" checks that a typed unit is accepted. Its float value is 7, and the box then shows "7.0
  // dB" in the parameter's own one-decimal format.
  for (const char* typed : {"-4.5", "7 dB"}) {
    SCOPED_TRACE(typed);
    // A fresh knob for each input, so the second case does not start from an editor left open by
    // the first.
    const auto knob = knobFor("bass");
    auto* box = valueBoxOf(knob->getSlider());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEditable());
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed characters replace the current text rather than
    // append to it.
    editor->selectAll();
    for (const auto character : juce::String(typed))
      editor->keyPressed(juce::KeyPress(0, juce::ModifierKeys(), character));
    editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // Lets any update posted by the editor's commit run before the parameter is read.
    testing::pumpMessages();
    EXPECT_NEAR(processor.value("bass"), juce::String(typed).getFloatValue(), 1e-5f);
    EXPECT_EQ(box->getText(), juce::String(juce::String(typed).getFloatValue(), 1) + " dB");
  }
}

TEST_F(Controls, HostAutomationMovesEveryKindOfControl) {
  const auto knob = knobFor("bass");
  Switch toggle(parameterOf("comp"));
  Choice choice(*dynamic_cast<juce::AudioParameterChoice*>(&parameterOf("lid")));
  // ID 3 is index 2, the layout's default. The box must show the value from its very first
  // selection.
  EXPECT_EQ(choice.getComboBox().getSelectedId(), 3) << "the first selection shows the value";
  EXPECT_EQ(choice.getComboBox().getItemText(1), "Half open");

  // From the message thread the controls follow at once.
  processor.set("bass", 5.0f);
  EXPECT_NEAR(knob->getSlider().getValue(), 5.0, 1e-6);
  EXPECT_EQ(valueBoxOf(knob->getSlider())->getText(), "5.0 dB");

  // From the host's own thread they follow once the message thread has run.
  std::thread host([&] {
    processor.set("bass", -7.0f);
    processor.set("comp", 1.0f);
    // A plain value of 0 is choice index 0, "Closed", which the box shows as item ID 1.
    processor.set("lid", 0.0f);
  });
  host.join();
  testing::pumpMessages();
  EXPECT_NEAR(knob->getSlider().getValue(), -7.0, 1e-6);
  EXPECT_TRUE(toggle.getButton().getToggleState());
  EXPECT_EQ(choice.getComboBox().getSelectedId(), 1);
}

TEST_F(Controls, SwitchAndChoiceMoveTheirParameters) {
  Switch toggle(parameterOf("comp"));
  // triggerClick and the combo box's change notification both deliver asynchronously, so the
  // parameters are read only after pumping.
  toggle.getButton().triggerClick();
  testing::pumpMessages();
  EXPECT_EQ(processor.value("comp"), 1.0f);

  Choice choice(*dynamic_cast<juce::AudioParameterChoice*>(&parameterOf("lid")));
  // Item ID 2 is index 1, "Half open", which is the plain value 1.
  choice.getComboBox().setSelectedId(2);
  testing::pumpMessages();
  EXPECT_EQ(processor.value("lid"), 1.0f);
}

TEST_F(Controls, ChoiceLayoutCentresATwentyFourPixelBox) {
  Choice choice(*dynamic_cast<juce::AudioParameterChoice*>(&parameterOf("lid")));
  // With a 94-pixel height, the label takes the top 16 pixels. The 24-pixel box is centred in the
  // remaining 78: 16 + (78 − 24) / 2 = 43. It is inset 4 pixels on each side, giving a width of
  // 96.
  choice.setBounds(0, 0, 104, 94);
  EXPECT_EQ(choice.getLabel().getBounds(), juce::Rectangle<int>(0, 0, 104, 16));
  EXPECT_EQ(choice.getComboBox().getBounds(), juce::Rectangle<int>(4, 43, 96, 24));
}

TEST_F(Controls, TextDisplayRepaintsOnlyWhenItsTextChanges) {
  Lcd display("one");
  display.setBounds(0, 0, 104, 24);
  display.setVisible(true);
  int repaints = 0;
  // The counter, installed as the cached image, sees each repaint request made on the display.
  display.setCachedComponentImage(new testing::RepaintCounter(repaints));
  repaints = 0; // installing it asks for one
  // Setting the same text must not ask for a repaint.
  display.setText("one");
  EXPECT_EQ(repaints, 0);
  display.setText("two");
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(display.getText(), "two");
}

TEST_F(Controls, MeterRepaintsOnlyForAMoveOfAtLeastAHundredthOfADecibelTimesFive) {
  float level = -20.0f;
  // The source lambda reads `level` by reference. `level` is declared first, so it outlives the
  // meter.
  Meter meter(
      Meter::Style::level, [&] { return level; }, "Out");
  meter.setBounds(0, 0, 52, 100);
  meter.setVisible(true);
  int repaints = 0;
  meter.setCachedComponentImage(new testing::RepaintCounter(repaints));
  repaints = 0; // installing it asks for one

  // The first poll always draws, even though the level never changed after construction.
  meter.poll();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(meter.getLastValueDb(), -20.0f);

  // 0.04 dB is below the 0.05 dB step, so getLastValueDb stays at the last drawn −20 rather than
  // the source's new reading.
  level = -19.96f; // 0.04 dB: not drawn, the old number stays
  meter.poll();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(meter.getLastValueDb(), -20.0f);

  // A 0.1 dB move passes the step and is drawn.
  level = -19.9f;
  meter.poll();
  EXPECT_EQ(repaints, 2);

  // A silent source reporting minus infinity is drawn once, not on every tick; a source with
  // no number leaves the meter alone.
  level = -std::numeric_limits<float>::infinity();
  meter.poll();
  meter.poll();
  // Two polls at minus infinity add only one repaint.
  EXPECT_EQ(repaints, 3);
  level = std::numeric_limits<float>::quiet_NaN();
  meter.poll();
  EXPECT_EQ(repaints, 3);
  // The NaN poll left the last drawn value at minus infinity.
  EXPECT_TRUE(std::isinf(meter.getLastValueDb()));
}

TEST_F(Controls, MeterWithoutASourceShowsZero) {
  // With no source the meter reads 0 dB. The name given to it becomes its tooltip, and it
  // refreshes at 30 polls per second.
  Meter meter(Meter::Style::reduction, nullptr, "GR");
  meter.poll();
  EXPECT_EQ(meter.getLastValueDb(), 0.0f);
  EXPECT_EQ(meter.getTooltip(), "GR");
  EXPECT_EQ(meter.getRefreshClock().getRate(), 30.0);
}

TEST_F(Controls, StatusTextShowsItsSourceAtOnceAndThenOnChangeOnly) {
  juce::String status = "Ready";
  StatusText line([&] { return status; });
  // The source is read at construction, before any poll or timer tick.
  EXPECT_EQ(line.getDisplay().getText(), "Ready");
  EXPECT_EQ(line.getRefreshClock().getRate(), 10.0);
  line.setBounds(0, 0, 312, 94);
  // In a 312 by 94 area, the 24-pixel display is inset 4 on each side (width 304) and centred
  // vertically: (94 − 24) / 2 = 35.
  EXPECT_EQ(line.getDisplay().getBounds(), juce::Rectangle<int>(4, 35, 304, 24));

  line.setVisible(true);
  int repaints = 0;
  // getDisplay returns a const reference, so a cast is needed to install the counter on it.
  const_cast<Lcd&>(line.getDisplay())
      .setCachedComponentImage(new testing::RepaintCounter(repaints));
  repaints = 0; // installing it asks for one
  // A poll that finds the same text must not repaint.
  line.poll();
  EXPECT_EQ(repaints, 0);
  status = "Playing";
  line.poll();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(line.getDisplay().getText(), "Playing");

  StatusText silent(nullptr);
  silent.poll();
  // A null source leaves the display empty instead of being called.
  EXPECT_EQ(silent.getDisplay().getText(), "");
}

TEST_F(Controls, IconButtonTogglesWhenAskedAndDimsWhenDisabled) {
  // Two diagonals across the unit square make a cross, which the button scales into its bounds.
  juce::Path cross;
  cross.startNewSubPath(0, 0);
  cross.lineTo(1, 1);
  cross.startNewSubPath(1, 0);
  cross.lineTo(0, 1);

  // The third argument decides whether a click toggles the button. "Loop" should latch on after
  // one click, while "Play" stays off.
  IconButton loop(cross, "Loop", true);
  IconButton play(cross, "Play", false);
  EXPECT_EQ(loop.getName(), "Loop");
  EXPECT_EQ(loop.getTooltip(), "Loop");
  loop.triggerClick();
  play.triggerClick();
  testing::pumpMessages();
  EXPECT_TRUE(loop.getToggleState());
  EXPECT_FALSE(play.getToggleState());

  struct Case {
    const char* name;
    bool enabled;
    juce::Colour icon;
  };
  for (const auto& c : {Case{"icon-on", true, theme::accent},
                        Case{"icon-disabled-on", false, theme::textDisabled}}) {
    SCOPED_TRACE(c.name);
    loop.setEnabled(c.enabled);
    testing::Stage stage(loop, 24, 24);
    for (const float scale : {1.0f, 2.0f}) {
      const auto image = stage.snapshot(c.name, scale);
      // At scale 2 the icon covers more pixels, so the bound scales with it.
      EXPECT_GT(testing::countPixels(image, c.icon), 4 * scale);
      // No pixel may show any of the other state colours, which catches a button drawn in the
      // wrong state.
      for (const auto other : {theme::accent, theme::textDisabled, theme::textSecondary}) {
        if (other != c.icon) {
          EXPECT_EQ(testing::countPixels(image, other), 0);
        }
      }
    }
  }
  play.setEnabled(true);
  testing::Stage stage(play, 24, 24);
  // The untoggled, enabled button is drawn in the secondary text colour.
  EXPECT_GT(testing::countPixels(stage.snapshot("icon-off", 1.0f), theme::textSecondary), 4);
}

// A panel that scrolls by the wheel events that reach it (as the viewport does).
class ScrollingPanel : public juce::Component {
public:
  void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {
    // Counts the wheel events the knob hands up to its parent instead of using them.
    ++scrolls;
  }
  int scrolls = 0;
};

// A mouse event on `component` at `timeMs` (on the gate's clock) with the given modifiers.
juce::MouseEvent eventAt(juce::Component& component, double timeMs,
                         juce::ModifierKeys modifiers = {}) {
  const auto at = component.getLocalBounds().getCentre().toFloat();
  // The time is taken as milliseconds, which puts small test times like 1000 directly on the
  // gate's clock.
  const auto time = juce::Time(static_cast<juce::int64>(timeMs));
  return juce::MouseEvent(
      juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
      juce::MouseInputSource::defaultTiltY, &component, &component, time, at, time, 1, false);
}

TEST(WheelGate, AGestureStaysWithThePanelUnlessThePointerRestedOnTheControlBeforeIt) {
  const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
  struct Case {
    const char* what;
    double enteredAt;          // -1: no entry seen before the first wheel event
    std::vector<double> wheel; // the wheel events' times
    juce::ModifierKeys modifiers;
    bool taken; // by the last wheel event
  };
  // A 400 ms gap inside a gesture keeps it with the panel, even after 1000 ms of events. A 550 ms
  // gap ends it, so the next event turns the control. Resting 1000 ms before the first event
  // counts as deliberate. Without an entry, or with Ctrl held, the result is decided by entry and
  // modifier alone.
  const Case cases[] = {
      {"rested on the knob, then wheeled", 0, {1000, 1050, 1100}, {}, true},
      {"a gesture passing over the knob", 980, {1000, 1050, 1100, 1500}, {}, false},
      {"still in that gesture long after", 980, {1000, 1200, 1400, 1600, 1800, 2000}, {}, false},
      {"after a pause, the same pointer", 980, {1000, 1050, 1600}, {}, true},
      {"moved under a still pointer", -1, {1000, 1050, 1100}, {}, false},
      {"Ctrl held while passing", 980, {1000, 1050}, ctrl, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WheelGate gate;
    // Only cases with a recorded entry tell the gate where the pointer arrived.
    if (c.enteredAt >= 0)
      gate.pointerEntered(c.enteredAt);
    bool taken = false;
    // Only the last event's answer is compared. The earlier ones only build up the gate's view of
    // the gesture.
    for (const double time : c.wheel)
      taken = gate.takesWheel(time, c.modifiers);
    EXPECT_EQ(taken, c.taken);
  }
}

TEST_F(Controls, AScrollGestureThatReachesAKnobScrollsOnAndLeavesItsValue) {
  ScrollingPanel panel;
  const auto knob = knobFor("unison");
  panel.addAndMakeVisible(*knob);
  auto& slider = knob->getSlider();
  juce::MouseWheelDetails wheel{};
  wheel.deltaY = -0.5f;

  // The gesture started over the panel; the knob comes under the pointer at 1000 ms.
  slider.mouseEnter(eventAt(slider, 1000));
  // Events at 1010, 1060 and so on up to 1560 make 12 events, 50 ms apart. All of them go to the
  // panel and none change the 0.2 default.
  for (double t = 1010; t < 1600; t += 50)
    slider.mouseWheelMove(eventAt(slider, t), wheel);
  EXPECT_FLOAT_EQ(processor.value("unison"), 0.2f);
  EXPECT_EQ(panel.scrolls, 12);

  // After a pause with the pointer resting on it, the knob turns.
  slider.mouseWheelMove(eventAt(slider, 3000), wheel);
  EXPECT_LT(processor.value("unison"), 0.2f);
  EXPECT_EQ(panel.scrolls, 12);
  // Detaches the knob from the panel before the two go out of scope.
  panel.removeChildComponent(knob.get());
}

TEST(MeterText, OneDecimalAndNoNegativeZero) {
  const struct {
    float db;
    const char* text;
  } cases[] = {{-0.0f, "0.0 dB"},   {-0.04f, "0.0 dB"},  {-0.049f, "0.0 dB"}, {0.04f, "0.0 dB"},
               {-0.05f, "-0.1 dB"}, {-3.26f, "-3.3 dB"}, {12.0f, "12.0 dB"}};
  for (const auto& c : cases)
    EXPECT_EQ(Meter::valueText(c.db), c.text) << c.db;
}

} // namespace
} // namespace norva::foundation::ui
