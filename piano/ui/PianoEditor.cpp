/*
 * Builds the piano's window so that every visible part sits inside one Body component. An affine
 * transform scales Body by the zoom, so layout works in unzoomed pixels while the window's real
 * size is the zoomed one. The constructor wires the header, then languageChanged builds the player
 * band and the first panel, and updateSize gives the window its size. Model changes reach
 * rebuildPanel through the AsyncUpdater. On the message thread they trigger it directly; on any
 * other thread they set an atomic flag that poll, driven by the RefreshClock, turns into an
 * update. resized derives the zoom from a width given from outside, and layOut places the parts in
 * the body.
 */
#include "piano/ui/PianoEditor.h"

#include "foundation/JuceCompat.h"
#include "foundation/i18n/LanguageSetting.h"
#include "foundation/i18n/Text.h"
#include "foundation/ui/Choice.h"
#include "foundation/ui/Switch.h"
#include "foundation/ui/Theme.h"
#include "foundation/ui/WindowMenus.h"
#include "piano/processor/PianoParameters.h"
#include "piano/ui/PianoPanel.h"
#include "piano/ui/WindowZoom.h"
#include "products/AboutPanel.h"

#include <algorithm>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;
using foundation::i18n::Language;

// Header sizes in unzoomed body pixels. layOut takes each from what is left of the header strip,
// so a narrow window shrinks them.
constexpr int kLanguageButtonWidth = 34;
constexpr int kLanguageButtonHeight = 22;
constexpr int kTransposeWidth = 172;
constexpr int kPresetBarWidth = 300;
constexpr int kPresetBarHeight = 26;
constexpr int kZoomButtonWidth = 52;
constexpr int kOctaveLabelWidth = 76;

// The id must exist in the parameter state; the assertion checks this only in debug builds.
juce::RangedAudioParameter& parameterOf(PianoControl& control, const char* id) {
  auto* parameter = control.getParameterState().getParameter(id);
  jassert(parameter != nullptr);
  return *parameter;
}

// The first label among a component's children, or null.
juce::Label* firstLabel(juce::Component& component) {
  // Only direct children are searched, not deeper descendants.
  for (auto* child : component.getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child))
      return label;
  return nullptr;
}

// Whether the panel's description explains the control of `id` (its tooltip then stays).
bool hasDescribedTooltip(const foundation::ui::PanelView& panel, const juce::String& id) {
  // The first control with a matching id decides. An empty tooltip counts as not described, so
  // callers then set their own.
  for (const auto& section : panel.getDescription().sections)
    for (const auto& control : section.controls)
      if (control.id == id)
        return control.tooltip.isNotEmpty();
  return false;
}

} // namespace

// Members are built in declaration order, not in this list's order. ownsTooltips is true only in
// the standalone app.
PianoEditor::PianoEditor(PianoControl& control)
    : juce::AudioProcessorEditor(control.getParameterState().processor), instrument(control),
      computerKeys(control.getKeyboardState()), presetBar(control.getPresetManager()),
      transpose(parameterOf(control, paramId::transpose)),
      ownsTooltips(juce::JUCEApplicationBase::isStandaloneApp()),
      clock(*this, kModelPollHz, [this] { poll(); }) {
  // Paired with setLookAndFeel(nullptr) in the destructor, because lookAndFeel is a member that is
  // destroyed with the editor.
  setLookAndFeel(&lookAndFeel);
  title.setText("Norva Corvel", juce::dontSendNotification);
  title.setFont(foundation::compat::font(16.0f, true));
  ui::CorvelLookAndFeel::keepOwnFont(title);
  title.setColour(juce::Label::textColourId, theme::textPrimary);
  title.setJustificationType(juce::Justification::centredLeft);
  // The cursor marks the title as clickable; TitleLabel::mouseUp runs onClick.
  title.setMouseCursor(juce::MouseCursor::PointingHandCursor);
  title.onClick = [this] { showAbout(); };

  scroller.setScrollBarsShown(true, true);
  scroller.setScrollBarThickness(kScrollBarThickness);

  // Buttons follow kAllLanguages order, which languageChanged relies on when it matches index i to
  // kAllLanguages[i]. Clicks don't toggle them, because languageChanged sets each toggle state
  // from the stored setting.
  for (size_t i = 0; i < languageButtons.size(); ++i) {
    const Language language = foundation::i18n::kAllLanguages[i];
    auto button =
        std::make_unique<juce::TextButton>(foundation::i18n::toCode(language).toUpperCase());
    button->setTooltip(foundation::i18n::nativeName(language));
    button->setClickingTogglesState(false);
    // The first button joins on its right and the others on their left, so the row draws as one
    // segmented group.
    button->setConnectedEdges(i == 0 ? juce::Button::ConnectedOnRight
                                     : juce::Button::ConnectedOnLeft);
    button->onClick = [this, language] { chooseLanguage(language); };
    body.addAndMakeVisible(*button);
    languageButtons[i] = std::move(button);
  }
  // Parts go into body rather than the editor, so the zoom transform on body scales them all
  // together. The octave label starts hidden; setComputerKeyboardOn shows it.
  body.addAndMakeVisible(title);
  body.addAndMakeVisible(presetBar);
  body.addAndMakeVisible(transpose);
  body.addAndMakeVisible(scroller);
  body.addAndMakeVisible(zoomButton);
  octaveLabel.setColour(juce::Label::textColourId, theme::textSecondary);
  octaveLabel.setJustificationType(juce::Justification::centred);
  body.addChildComponent(octaveLabel);
  zoomButton.onClick = [this] { showZoomMenu(); };
  addAndMakeVisible(body);

  // The editor hears the mouse entering and leaving each of its parts, for its tooltips.
  if (ownsTooltips)
    addMouseListener(this, true);

  // Only the model parameter is heard; its changes rebuild the panel.
  instrument.getParameterState().addParameterListener(paramId::model, this);
  juce::Desktop::getInstance().addFocusChangeListener(this);
  // The matching call with false is in the destructor.
  instrument.carryResponseCheck(true);
  // The zoom this program chose last; at first start 100 % of the desktop's own scale, which
  // the framework applies to every window.
  const float stored = loadZoom(programKey());
  // A stored value of 0 or less means none was kept, so the zoom starts at 1.
  zoom = stored > 0.0f ? stored : 1.0f;
  zoomButton.setButtonText(zoomText(zoom));
  // Builds the player band and the first panel. Because sized is still false, rebuildPanel then
  // calls updateSize, which gives the window its first size.
  languageChanged();
  setComputerKeyboardOn(juce::JUCEApplicationBase::isStandaloneApp());
  // The plug-ins' and the app's frames resize the window; the zoom follows.
  zoomFollowsSize = processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined;
  setResizable(true, false);
  // Example: if kMinimumZoom is 0.75, the minimum width is 760 × 0.75 = 570 and the minimum height
  // is 40 + 120 = 160.
  setResizeLimits(juce::roundToInt(kMinimumPanelWidth * kMinimumZoom),
                  kHeaderHeight + kMinimumViewHeight / 2, 8192, 8192);
}

// Listeners, the async update and the response check are taken down before the members go. The
// panel is detached from the viewport without being deleted, since panelView owns it.
PianoEditor::~PianoEditor() {
  juce::Desktop::getInstance().removeFocusChangeListener(this);
  instrument.carryResponseCheck(false);
  if (ownsTooltips)
    removeMouseListener(this);
  tooltips.reset();
  cancelPendingUpdate();
  instrument.getParameterState().removeParameterListener(paramId::model, this);
  scroller.setViewedComponent(nullptr, false);
  setLookAndFeel(nullptr);
}

// Comparing against the thread id saved at construction avoids the framework's locking query. Both
// paths end in handleAsyncUpdate, and several triggers before it runs coalesce into one rebuild.
void PianoEditor::parameterChanged(const juce::String&, float) {
  if (juce::Thread::getCurrentThreadId() == messageThread)
    triggerAsyncUpdate();
  else
    modelChangedElsewhere.store(true);
}

void PianoEditor::TitleLabel::mouseUp(const juce::MouseEvent& e) {
  // mouseWasClicked rejects drags and the bounds check rejects a release outside the label, so
  // only a click that ends on the title opens the about panel.
  if (onClick && e.mouseWasClicked() && getLocalBounds().contains(e.getPosition()))
    onClick();
}

void PianoEditor::showAbout() {
  products::AboutPanel::show(instrument.getAboutText(), title);
}

void PianoEditor::poll() {
  // exchange reads and clears the flag in one step, so a change that arrives between a read and a
  // clear is not lost.
  instrument.checkResponses();
  if (modelChangedElsewhere.exchange(false))
    triggerAsyncUpdate();
}

void PianoEditor::mouseEnter(const juce::MouseEvent&) {
  // The tooltip window is made on first entry. Because the listener was added for all nested parts
  // in the constructor, entries into children arrive here too.
  if (ownsTooltips && tooltips == nullptr)
    tooltips = std::make_unique<juce::TooltipWindow>(this, kTooltipDelayMs);
}

void PianoEditor::mouseExit(const juce::MouseEvent&) {
  if (tooltips == nullptr)
    return;
  // Leaving one part for another is no leaving; the check waits until the framework has
  // finished this mouse event (the tooltip window listens to it too).
  juce::MessageManager::callAsync([safe = juce::Component::SafePointer<PianoEditor>(this)] {
    // The editor may be deleted before the queued call runs; the SafePointer is then null.
    if (safe != nullptr)
      safe->stopTooltipsOutside();
  });
}

void PianoEditor::stopTooltipsOutside() {
  // isMouseOver(true) counts children too, so the window stays while the mouse is anywhere over
  // the editor.
  if (!isMouseOver(true))
    tooltips.reset();
}

void PianoEditor::handleAsyncUpdate() {
  rebuildPanel();
}

void PianoEditor::chooseLanguage(Language language) {
  // A false result means storing failed, and the display stays as it was.
  if (instrument.chooseLanguage(language))
    languageChanged();
}

void PianoEditor::languageChanged() {
  using namespace foundation::i18n;
  // The language is read back from the shared settings rather than taken from the argument, so the
  // buttons show what was stored and resolved.
  const Language resolved =
      LanguageSetting(SharedSettings(SharedSettings::defaultFile())).resolve();
  for (size_t i = 0; i < languageButtons.size(); ++i)
    languageButtons[i]->setToggleState(kAllLanguages[i] == resolved, juce::dontSendNotification);

  title.setTooltip(juce::translate("About Norva Corvel"));
  zoomButton.setTooltip(juce::translate("Zoom of the window"));
  octaveLabel.setTooltip(
      juce::translate("Play from the computer keyboard: A S D F G H J K L are the white keys, W "
                      "E T Y U O P the black ones; Z and X move the octave"));
  octaveLabel.setText(foundation::i18n::format(juce::translate("Keys {octave}"),
                                               {{"octave", computerKeys.octaveText()}}),
                      juce::dontSendNotification);
  transpose.languageChanged();
  presetBar.languageChanged();

  // The player band is recreated so its texts come out in the new language. Whether its library
  // was open carries over, and the old band leaves body before it is replaced.
  const bool libraryOpen = playerPanel != nullptr && playerPanel->isLibraryOpen();
  if (playerPanel != nullptr)
    body.removeChildComponent(playerPanel.get());
  playerPanel = std::make_unique<ui::MidiPlayerPanel>(instrument);
  playerPanel->setLibraryOpen(libraryOpen);
  // A change in the band's height resizes the window.
  playerPanel->onSizeChange = [this] { updateSize(); };
  body.addAndMakeVisible(*playerPanel);

  rebuildPanel();
}

void PianoEditor::rebuildPanel() {
  // The scroll position is saved before the old panel goes and restored once the new one is in.
  // Example: scrolled to 300, the new panel shows from 300 again.
  const int scrolledTo = scroller.getViewPositionY();
  // Passing false keeps the viewport from deleting the old panel; the assignment below frees it
  // through panelView.
  scroller.setViewedComponent(nullptr, false);

  auto fresh = std::make_unique<foundation::ui::PanelView>(instrument.getParameterState(),
                                                           ui::describePianoPanel(instrument));
  panelView = std::move(fresh);
  scroller.setViewedComponent(panelView.get(), false);

  translateChoices();
  // The new panel and its parts pick up the look-and-feel they inherit through body.
  panelView->sendLookAndFeelChange();
  // The window keeps its size: the controls stay where the pointer is.
  if (sized) {
    // Once sized, only the panel takes its preferred size and is laid out, so the window keeps its
    // size.
    panelView->setSize(naturalPanelWidth(), panelView->getPreferredHeight());
    layOut();
  } else {
    updateSize();
  }
  scroller.setViewPosition(0, scrolledTo);
  ++rebuilds;
}

void PianoEditor::translateChoices() {
  if (panelView == nullptr)
    return;
  // Each caption goes on a Switch's button or on the control's first label. Ids absent from the
  // panel are skipped.
  const std::pair<const char*, juce::String> captions[] = {
      {paramId::model, juce::translate("Model")},
      {paramId::lid, juce::translate("Lid")},
      {paramId::compOn, juce::translate("On")},
      {paramId::temperament, juce::translate("Temperament")},
      {paramId::temperamentKey, juce::translate("Key")},
      {paramId::stretch, juce::translate("Stretch")}};
  for (const auto& [id, caption] : captions) {
    auto* control = panelView->findControl(id);
    if (control == nullptr)
      continue;
    if (auto* toggle = dynamic_cast<foundation::ui::Switch*>(control)) {
      toggle->getButton().setButtonText(caption);
      // Without a described tooltip, every switch found here gets the compressor's on/off text.
      if (!hasDescribedTooltip(*panelView, id))
        toggle->getButton().setTooltip(juce::translate("Compressor on or off"));
    } else if (auto* label = firstLabel(*control)) {
      label->setText(caption, juce::dontSendNotification);
    }
  }

  // Every choice parameter that has a Choice control in the panel gets its tooltip and its item
  // list rebuilt in the current language.
  for (auto* parameter : processor.getParameters()) {
    auto* choices = dynamic_cast<juce::AudioParameterChoice*>(parameter);
    if (choices == nullptr)
      continue;
    const auto id = choices->getParameterID();
    auto* choice = dynamic_cast<foundation::ui::Choice*>(panelView->findControl(id));
    if (choice == nullptr)
      continue;
    auto& box = choice->getComboBox();
    if (!hasDescribedTooltip(*panelView, id)) {
      // The tuning's choices show their caption and explanation; the model and the lid their
      // caption alone.
      juce::String tip = id == paramId::lid ? juce::translate("Lid") : juce::translate("Model");
      for (const ParameterSpec& spec : kParameterTable)
        if (id == spec.id && spec.section == PanelSection::tuning)
          tip = juce::translate(spec.name) + ": " + juce::translate(spec.tooltip);
      box.setTooltip(tip);
    }
    // Item ids start at 1 in choice order, so the id saved before clear names the same choice
    // afterwards. Using dontSendNotification leaves the parameter untouched.
    const int selected = box.getSelectedId();
    box.clear(juce::dontSendNotification);
    int itemId = 1;
    for (const auto& text : choices->choices)
      box.addItem(juce::translate(text), itemId++);
    box.setSelectedId(selected, juce::dontSendNotification);
  }
}

void PianoEditor::setMaximumHeight(int height) {
  maximumHeight = height;
  updateSize();
}

int PianoEditor::naturalPanelWidth() const {
  // Example: a preferred width of 640 gives 760.
  return panelView == nullptr ? kMinimumPanelWidth
                              : std::max(panelView->getPreferredWidth(), kMinimumPanelWidth);
}

juce::Rectangle<int> PianoEditor::naturalSize() const {
  if (panelView == nullptr || playerPanel == nullptr)
    return {};
  const int top = playerPanel->getPreferredHeight() + kHeaderHeight;
  return {naturalPanelWidth(), panelView->getPreferredHeight() + top};
}

juce::Rectangle<int> PianoEditor::screenArea() const {
  const auto& displays = juce::Desktop::getInstance().getDisplays();
  const auto* display =
      isShowing() ? displays.getDisplayForRect(getScreenBounds()) : displays.getPrimaryDisplay();
  if (display == nullptr)
    return {};
  return display->userArea.withTrimmedTop(kScreenMargin);
}

void PianoEditor::updateSize() {
  // Both the panel and the band are needed. Before languageChanged has built them, nothing is
  // sized.
  if (panelView == nullptr || playerPanel == nullptr)
    return;
  const int top = playerPanel->getPreferredHeight() + kHeaderHeight;
  const auto natural = naturalSize();
  const int wanted = natural.getHeight();
  // The limit in the window's own (unzoomed) pixels.
  int limit = wanted;
  // An explicit maximum wins over the screen, whose height is turned into unzoomed pixels. With
  // neither, the whole panel is asked for.
  if (maximumHeight > 0)
    limit = maximumHeight;
  else if (const auto screen = screenArea(); !screen.isEmpty())
    limit = static_cast<int>(static_cast<float>(screen.getHeight()) / zoom);
  // Example: a 60 px band gives top 100, and a panel preferred at 900 gives wanted 1000. A 900 px
  // screen at zoom 1.25 gives a limit of 720, so height is max(340, 720) = 720. Since 720 < 1000
  // the 12 px scroll bar widens 760 to 772, and the window becomes 965 × 900.
  const int height = std::max(top + kMinimumViewHeight, std::min(wanted, limit));
  const int panelWidth = natural.getWidth();
  panelView->setSize(panelWidth, panelView->getPreferredHeight());
  const int width = panelWidth + (height < wanted ? scroller.getScrollBarThickness() : 0);
  sized = true;
  // While sizing is true, resized does not read this size as one from outside and change the zoom.
  const juce::ScopedValueSetter<bool> own(sizing, true);
  setSize(juce::roundToInt(static_cast<float>(width) * zoom),
          juce::roundToInt(static_cast<float>(height) * zoom));
  // Called directly because setSize does not call resized when the size stays the same.
  resized();
}

void PianoEditor::setZoom(float newZoom) {
  // The zoom is kept under this program's key, and loadZoom returns it at the next start.
  zoom = clampZoom(newZoom);
  zoomButton.setButtonText(zoomText(zoom));
  storeZoom(programKey(), zoom);
  updateSize();
}

void PianoEditor::fitToScreen() {
  const auto screen = screenArea();
  if (!screen.isEmpty())
    setZoom(fitZoom(naturalSize(), screen));
}

void PianoEditor::showZoomMenu() {
  juce::PopupMenu menu;
  int id = 1;
  // Item ids 1 to N map to kZoomSteps in order. Only a step within 0.005 of the zoom is ticked, so
  // a zoom set from the width may tick none.
  for (const float step : kZoomSteps)
    menu.addItem(id++, zoomText(step), true, std::abs(step - zoom) < 0.005f);
  menu.addSeparator();
  menu.addItem(kFitItem, juce::translate("Fit to screen"));
  // A dismissed menu returns 0, which matches neither branch.
  foundation::ui::showMenuInWindow(menu, zoomButton, [this](int result) {
    if (result >= 1 && result <= static_cast<int>(kZoomSteps.size()))
      setZoom(kZoomSteps[static_cast<size_t>(result - 1)]);
    else if (result == kFitItem)
      fitToScreen();
  });
}

bool PianoEditor::isInterestedInFileDrag(const juce::StringArray& files) {
  return playerPanel != nullptr && playerPanel->isInterestedInFileDrag(files);
}

void PianoEditor::filesDropped(const juce::StringArray& files, int x, int y) {
  if (playerPanel != nullptr)
    playerPanel->filesDropped(files, x, y);
}

void PianoEditor::resized() {
  // A size the host's frame or the user gave: the zoom follows the width.
  if (!sizing && sized && zoomFollowsSize) {
    const auto natural = naturalSize();
    const auto width = static_cast<float>(getWidth());
    // Example: natural 760 × 1000 and a 950 × 900 frame give across 1.25. Since 1250 > 900 the
    // scroll bar is allowed for, giving 950 / 772 ≈ 1.23.
    float across = width / static_cast<float>(natural.getWidth());
    // A frame too low for the whole window leaves room for the scroll bar beside the panel.
    if (static_cast<float>(natural.getHeight()) * across > static_cast<float>(getHeight()))
      across = width / static_cast<float>(natural.getWidth() + scroller.getScrollBarThickness());
    zoom = clampZoom(across);
    zoomButton.setButtonText(zoomText(zoom));
  }
  // Body keeps the unzoomed size, for example 950 × 900 at 1.25 becomes 760 × 720, and the
  // transform draws it at the window's size.
  body.setTransform(juce::AffineTransform::scale(zoom));
  body.setBounds(0, 0, juce::roundToInt(static_cast<float>(getWidth()) / zoom),
                 juce::roundToInt(static_cast<float>(getHeight()) / zoom));
  layOut();
}

void PianoEditor::layOut() {
  const int w = body.getWidth();
  const int h = body.getHeight();
  // Every piece taken from the header is clamped to what is left, so a tiny window gives parts of
  // zero width rather than negative width.
  const int hh = std::clamp(h, 0, kHeaderHeight);
  juce::Rectangle<int> header(16, 0, std::max(w - 32, 0), hh);

  title.setBounds(header.removeFromLeft(std::min(header.getWidth(), 100)));
  if (computerKeysOn)
    octaveLabel.setBounds(header.removeFromLeft(std::min(header.getWidth(), kOctaveLabelWidth)));
  // Taking slots from the right in reverse order leaves the first language leftmost in the row.
  for (size_t i = languageButtons.size(); i-- > 0;) {
    const auto slot = header.removeFromRight(std::min(header.getWidth(), kLanguageButtonWidth));
    languageButtons[i]->setBounds(
        slot.withSizeKeepingCentre(kLanguageButtonWidth, kLanguageButtonHeight));
  }
  header.removeFromRight(std::min(header.getWidth(), 8));
  transpose.setBounds(header.removeFromRight(std::min(header.getWidth(), kTransposeWidth)));
  header.removeFromRight(std::min(header.getWidth(), 4));
  zoomButton.setBounds(header.removeFromRight(std::min(header.getWidth(), kZoomButtonWidth))
                           .withSizeKeepingCentre(kZoomButtonWidth, kLanguageButtonHeight));
  header.removeFromLeft(std::min(header.getWidth(), 16));
  header.removeFromRight(std::min(header.getWidth(), 8));
  // The preset bar is centred in what remains, at most 300 wide.
  presetBar.setBounds(
      header.withSizeKeepingCentre(std::min(header.getWidth(), kPresetBarWidth), kPresetBarHeight));

  int y = hh;
  if (playerPanel != nullptr) {
    // The band gets its preferred height, or whatever is left below the header; the viewport takes
    // the rest.
    const int bandHeight = std::min(h - hh, playerPanel->getPreferredHeight());
    playerPanel->setBounds(0, hh, w, bandHeight);
    y += bandHeight;
  }
  scroller.setBounds(0, y, w, std::max(0, h - y));
}

void PianoEditor::setComputerKeyboardOn(bool on) {
  computerKeysOn = on;
  // Releasing every key stops held notes from sounding on after the keyboard is switched off.
  if (!on)
    computerKeys.releaseAll();
  octaveLabel.setVisible(on);
  setWantsKeyboardFocus(on);
  layOut();
}

bool PianoEditor::keyPressed(const juce::KeyPress& key) {
  // Returning false lets an unhandled key pass on to the parent or the host.
  if (!computerKeysOn || !computerKeys.keyPressed(key))
    return false;
  // Z and X change the octave, so the label is refreshed after each handled key.
  octaveLabel.setText(foundation::i18n::format(juce::translate("Keys {octave}"),
                                               {{"octave", computerKeys.octaveText()}}),
                      juce::dontSendNotification);
  return true;
}

void PianoEditor::visibilityChanged() {
  if (!computerKeysOn)
    return;
  // Deferred so the window is shown before taking focus. A part that already holds the keys keeps
  // them.
  juce::MessageManager::callAsync([safe = juce::Component::SafePointer<PianoEditor>(this)] {
    if (safe != nullptr && safe->isShowing() && !safe->hasKeyboardFocus(true))
      safe->grabKeyboardFocus();
  });
}

bool PianoEditor::keyStateChanged(bool) {
  // Returning false lets other listeners see the key state change too.
  if (computerKeysOn)
    computerKeys.keysChanged();
  return false;
}

void PianoEditor::globalFocusChanged(juce::Component* focused) {
  // A focus change while a mouse button is down counts as a click and shows no ring.
  const bool byKeyboard = !juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
  juce::Component* shown =
      focused != nullptr && isParentOf(focused) && byKeyboard ? focused : nullptr;
  // An unchanged target needs no repaint.
  if (shown == ringed.getComponent())
    return;
  ringed = shown;
  if (shown != nullptr && panelView != nullptr && panelView->isParentOf(shown)) {
    const auto area = panelView->getLocalArea(shown, shown->getLocalBounds());
    const int top = scroller.getViewPositionY();
    const int height = scroller.getViewHeight();
    // Scrolls the part into view with an 8 px margin. Example: with top 200, height 400 and a part
    // spanning 650 to 680, the view moves to 680 + 8 − 400 = 288.
    if (area.getY() < top)
      scroller.setViewPosition(0, area.getY() - 8);
    else if (area.getBottom() > top + height)
      scroller.setViewPosition(0, area.getBottom() + 8 - height);
  }
  repaint();
}

void PianoEditor::paintOverChildren(juce::Graphics& g) {
  auto* target = ringed.getComponent();
  if (target == nullptr)
    return;
  // No ring is drawn if the target or any parent up to the editor is hidden or detached.
  for (auto* part = target; part != this; part = part->getParentComponent())
    if (part == nullptr || !part->isVisible())
      return;
  auto area = getLocalArea(target, target->getLocalBounds()).toFloat().expanded(2.0f);
  // Clipped to the viewport, so a part scrolled halfway out doesn't draw over the header or the
  // band.
  if (panelView != nullptr && panelView->isParentOf(target))
    area = area.getIntersection(scroller.getBounds().toFloat());
  g.setColour(theme::accent);
  // Inset by half the stroke so the line stays inside the area.
  g.drawRoundedRectangle(area.reduced(0.75f), 4.0f, 1.5f);
}

void PianoEditor::paint(juce::Graphics& g) {
  g.fillAll(theme::backgroundBase);
}

void PianoEditor::Body::paint(juce::Graphics& g) {
  g.fillAll(theme::backgroundBase);
  // The header band gets a one-pixel border on its last row, clamped for a window lower than the
  // header.
  const int hh = std::min(getHeight(), kHeaderHeight);
  g.setColour(theme::backgroundPanel);
  g.fillRect(0, 0, getWidth(), hh);
  g.setColour(theme::borderSubtle);
  g.fillRect(0, hh - 1, getWidth(), 1);
}

} // namespace norva::piano::ui
