#include "piano/ui/PianoEditor.h"

#include "foundation/JuceCompat.h"
#include "foundation/i18n/LanguageSetting.h"
#include "foundation/ui/Choice.h"
#include "foundation/ui/Switch.h"
#include "foundation/ui/Theme.h"
#include "piano/processor/PianoParameters.h"
#include "piano/ui/PianoPanel.h"

#include <algorithm>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;
using foundation::i18n::Language;

constexpr int kLanguageButtonWidth = 34;
constexpr int kLanguageButtonHeight = 22;
constexpr int kTransposeWidth = 172;
constexpr int kPresetBarWidth = 300;
constexpr int kPresetBarHeight = 26;

juce::RangedAudioParameter& parameterOf(PianoControl& control, const char* id) {
  auto* parameter = control.getParameterState().getParameter(id);
  jassert(parameter != nullptr);
  return *parameter;
}

// The first label among a component's children, or null.
juce::Label* firstLabel(juce::Component& component) {
  for (auto* child : component.getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child))
      return label;
  return nullptr;
}

} // namespace

PianoEditor::PianoEditor(PianoControl& control)
    : juce::AudioProcessorEditor(control.getParameterState().processor), instrument(control),
      presetBar(control.getPresetManager()), transpose(parameterOf(control, paramId::transpose)),
      ownsTooltips(juce::JUCEApplicationBase::isStandaloneApp()),
      clock(*this, kModelPollHz, [this] { poll(); }) {
  setLookAndFeel(&lookAndFeel);
  title.setText("Norva Corvel", juce::dontSendNotification);
  title.setFont(foundation::compat::font(16.0f, true));
  ui::CorvelLookAndFeel::keepOwnFont(title);
  title.setColour(juce::Label::textColourId, theme::textPrimary);
  title.setJustificationType(juce::Justification::centredLeft);

  scroller.setScrollBarsShown(true, false);
  scroller.setScrollBarThickness(kScrollBarThickness);

  for (size_t i = 0; i < languageButtons.size(); ++i) {
    const Language language = foundation::i18n::kAllLanguages[i];
    auto button =
        std::make_unique<juce::TextButton>(foundation::i18n::toCode(language).toUpperCase());
    button->setTooltip(foundation::i18n::nativeName(language));
    button->setClickingTogglesState(false);
    button->setConnectedEdges(i == 0 ? juce::Button::ConnectedOnRight
                                     : juce::Button::ConnectedOnLeft);
    button->onClick = [this, language] { chooseLanguage(language); };
    addAndMakeVisible(*button);
    languageButtons[i] = std::move(button);
  }
  addAndMakeVisible(title);
  addAndMakeVisible(presetBar);
  addAndMakeVisible(transpose);
  addAndMakeVisible(scroller);

  // The editor hears the mouse entering and leaving each of its parts, for its tooltips.
  if (ownsTooltips)
    addMouseListener(this, true);

  instrument.getParameterState().addParameterListener(paramId::model, this);
  instrument.carryResponseCheck(true);
  languageChanged();
}

PianoEditor::~PianoEditor() {
  instrument.carryResponseCheck(false);
  if (ownsTooltips)
    removeMouseListener(this);
  tooltips.reset();
  cancelPendingUpdate();
  instrument.getParameterState().removeParameterListener(paramId::model, this);
  scroller.setViewedComponent(nullptr, false);
  setLookAndFeel(nullptr);
}

void PianoEditor::parameterChanged(const juce::String&, float) {
  if (juce::Thread::getCurrentThreadId() == messageThread)
    triggerAsyncUpdate();
  else
    modelChangedElsewhere.store(true);
}

void PianoEditor::poll() {
  instrument.checkResponses();
  if (modelChangedElsewhere.exchange(false))
    triggerAsyncUpdate();
}

void PianoEditor::mouseEnter(const juce::MouseEvent&) {
  if (ownsTooltips && tooltips == nullptr)
    tooltips = std::make_unique<juce::TooltipWindow>(this, kTooltipDelayMs);
}

void PianoEditor::mouseExit(const juce::MouseEvent&) {
  if (tooltips == nullptr)
    return;
  // Leaving one part for another is no leaving; the check waits until the framework has
  // finished this mouse event (the tooltip window listens to it too).
  juce::MessageManager::callAsync([safe = juce::Component::SafePointer<PianoEditor>(this)] {
    if (safe != nullptr)
      safe->stopTooltipsOutside();
  });
}

void PianoEditor::stopTooltipsOutside() {
  if (!isMouseOver(true))
    tooltips.reset();
}

void PianoEditor::handleAsyncUpdate() {
  rebuildPanel();
}

void PianoEditor::chooseLanguage(Language language) {
  if (instrument.chooseLanguage(language))
    languageChanged();
}

void PianoEditor::languageChanged() {
  using namespace foundation::i18n;
  const Language resolved =
      LanguageSetting(SharedSettings(SharedSettings::defaultFile())).resolve();
  for (size_t i = 0; i < languageButtons.size(); ++i)
    languageButtons[i]->setToggleState(kAllLanguages[i] == resolved, juce::dontSendNotification);

  transpose.languageChanged();
  presetBar.languageChanged();

  const bool libraryOpen = playerPanel != nullptr && playerPanel->isLibraryOpen();
  if (playerPanel != nullptr)
    removeChildComponent(playerPanel.get());
  playerPanel = std::make_unique<ui::MidiPlayerPanel>(instrument);
  playerPanel->setLibraryOpen(libraryOpen);
  playerPanel->onSizeChange = [this] { updateSize(); };
  addAndMakeVisible(*playerPanel);

  rebuildPanel();
}

void PianoEditor::rebuildPanel() {
  const int scrolledTo = scroller.getViewPositionY();
  scroller.setViewedComponent(nullptr, false);

  auto fresh = std::make_unique<foundation::ui::PanelView>(instrument.getParameterState(),
                                                           ui::describePianoPanel(instrument));
  panelView = std::move(fresh);
  scroller.setViewedComponent(panelView.get(), false);

  translateChoices();
  panelView->sendLookAndFeelChange();
  updateSize();
  scroller.setViewPosition(0, scrolledTo);
  ++rebuilds;
}

void PianoEditor::translateChoices() {
  if (panelView == nullptr)
    return;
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
      toggle->getButton().setTooltip(juce::translate("Compressor on or off"));
    } else if (auto* label = firstLabel(*control)) {
      label->setText(caption, juce::dontSendNotification);
    }
  }

  for (auto* parameter : processor.getParameters()) {
    auto* choices = dynamic_cast<juce::AudioParameterChoice*>(parameter);
    if (choices == nullptr)
      continue;
    const auto id = choices->getParameterID();
    auto* choice = dynamic_cast<foundation::ui::Choice*>(panelView->findControl(id));
    if (choice == nullptr)
      continue;
    auto& box = choice->getComboBox();
    // The tuning's choices show their caption and explanation; the model and the lid their
    // caption alone.
    juce::String tip = id == paramId::lid ? juce::translate("Lid") : juce::translate("Model");
    for (const ParameterSpec& spec : kParameterTable)
      if (id == spec.id && spec.section == PanelSection::tuning)
        tip = juce::translate(spec.name) + ": " + juce::translate(spec.tooltip);
    box.setTooltip(tip);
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

void PianoEditor::updateSize() {
  if (panelView == nullptr || playerPanel == nullptr)
    return;
  const int top = playerPanel->getPreferredHeight() + kHeaderHeight;
  const int wanted = panelView->getPreferredHeight() + top;
  int limit = wanted;
  if (maximumHeight > 0) {
    limit = maximumHeight;
  } else {
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display =
        isShowing() ? displays.getDisplayForRect(getScreenBounds()) : displays.getPrimaryDisplay();
    if (display != nullptr)
      limit = static_cast<int>(display->userArea.getHeight() - kScreenMargin);
  }
  const int height = std::max(top + kMinimumViewHeight, std::min(wanted, limit));
  const int panelWidth = std::max(panelView->getPreferredWidth(), kMinimumPanelWidth);
  panelView->setSize(panelWidth, panelView->getPreferredHeight());
  const int width = panelWidth + (height < wanted ? scroller.getScrollBarThickness() : 0);
  setSize(width, height);
  resized();
}

bool PianoEditor::isInterestedInFileDrag(const juce::StringArray& files) {
  return playerPanel != nullptr && playerPanel->isInterestedInFileDrag(files);
}

void PianoEditor::filesDropped(const juce::StringArray& files, int x, int y) {
  if (playerPanel != nullptr)
    playerPanel->filesDropped(files, x, y);
}

void PianoEditor::resized() {
  const int w = getWidth();
  const int h = getHeight();
  const int hh = std::clamp(h, 0, kHeaderHeight);
  juce::Rectangle<int> header(16, 0, std::max(w - 32, 0), hh);

  title.setBounds(header.removeFromLeft(std::min(header.getWidth(), 100)));
  for (size_t i = languageButtons.size(); i-- > 0;) {
    const auto slot = header.removeFromRight(std::min(header.getWidth(), kLanguageButtonWidth));
    languageButtons[i]->setBounds(
        slot.withSizeKeepingCentre(kLanguageButtonWidth, kLanguageButtonHeight));
  }
  header.removeFromRight(std::min(header.getWidth(), 8));
  transpose.setBounds(header.removeFromRight(std::min(header.getWidth(), kTransposeWidth)));
  header.removeFromLeft(std::min(header.getWidth(), 16));
  header.removeFromRight(std::min(header.getWidth(), 8));
  presetBar.setBounds(
      header.withSizeKeepingCentre(std::min(header.getWidth(), kPresetBarWidth), kPresetBarHeight));

  int y = hh;
  if (playerPanel != nullptr) {
    const int bandHeight = std::min(h - hh, playerPanel->getPreferredHeight());
    playerPanel->setBounds(0, hh, w, bandHeight);
    y += bandHeight;
  }
  scroller.setBounds(0, y, w, std::max(0, h - y));
}

void PianoEditor::paint(juce::Graphics& g) {
  g.fillAll(theme::backgroundBase);
  const int hh = std::min(getHeight(), kHeaderHeight);
  g.setColour(theme::backgroundPanel);
  g.fillRect(0, 0, getWidth(), hh);
  g.setColour(theme::borderSubtle);
  g.fillRect(0, hh - 1, getWidth(), 1);
}

} // namespace norva::piano::ui
