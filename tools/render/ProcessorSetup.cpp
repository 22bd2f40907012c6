/*
 * Turns the command line's requests into processor state and lists what can be asked for.
 * applyStateFile takes a binary state chunk, or pulls one out of a settings XML, and checks its
 * root tag before handing it to the processor. applyParameterValues resolves each id and text to a
 * plain value through parseNumber, choice texts, switch words or plainFromDisplayText. It collects
 * every value before setting any, so one bad value leaves all parameters as they were. The
 * listings print values through formatValue and displayText, the same forms applyParameterValues
 * accepts. Every error is returned as a one-line string; an empty string means success.
 */
#include "tools/render/ProcessorSetup.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace norva::tools::render {
namespace {

// The framework's binary XML chunk begins with this 32-bit little-endian magic number.
constexpr juce::uint32 kChunkMagic = 0x21324356;

// Accepts only text that strtod reads as a finite number to its very end: "", "12abc", an overflow
// such as "1e999" (errno set) and "nan" all give nothing.
std::optional<double> parseNumber(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The chunk inside a standalone settings file (a properties XML with "filterState").
juce::MemoryBlock chunkFromSettings(const juce::File& file) {
  juce::MemoryBlock chunk;
  // A file that does not parse, or whose root is not PROPERTIES, yields an empty chunk, which the
  // caller's tag check then refuses.
  const auto xml = juce::parseXML(file);
  if (xml == nullptr || !xml->hasTagName("PROPERTIES"))
    return chunk;
  // A failed Base64 decode empties the chunk, so a damaged value is reported as holding no state.
  for (const auto* entry : xml->getChildWithTagNameIterator("VALUE"))
    if (entry->getStringAttribute("name") == "filterState")
      if (!chunk.fromBase64Encoding(entry->getStringAttribute("val")))
        chunk.reset();
  return chunk;
}

juce::String formatValue(const juce::RangedAudioParameter& parameter, float plain) {
  // Choices, switches and integers print as whole numbers; other values get three decimals with
  // trailing zeros dropped, so 0.500 gives "0.5" and 2.000 gives "2".
  if (dynamic_cast<const juce::AudioParameterChoice*>(&parameter) != nullptr ||
      dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr ||
      dynamic_cast<const juce::AudioParameterInt*>(&parameter) != nullptr)
    return juce::String(juce::roundToInt(plain));
  return juce::String(plain, 3).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
}

// The number a text starts with and the rest of it, trimmed; nothing when it starts with none.
std::optional<std::pair<double, juce::String>> splitNumber(const juce::String& text) {
  const auto trimmed = text.trim();
  const char* start = trimmed.toRawUTF8();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(start, &end);
  if (end == start || errno != 0 || !std::isfinite(value))
    return std::nullopt;
  // `end` points into trimmed's buffer, which is still alive here, so " -6 dB " gives -6 and "dB".
  return std::pair{value, juce::String::fromUTF8(end).trim()};
}

// Decimals of the number a text starts with.
int decimalsOf(const juce::String& text) {
  // "2.00x" gives "2.00", so 2 decimals; "35 %" gives 0.
  const auto number = text.trim().initialSectionContainingOnly("+-0123456789.");
  const int point = number.indexOfChar('.');
  return point < 0 ? 0 : number.length() - point - 1;
}

// The plain value of a text written as the app shows the parameter ("35 %", "2.00x",
// "-6 dB"), read by the parameter's own text conversion. Nothing when the text is no such
// display; `outOfRange` is set when it is one but lies outside the parameter's range.
std::optional<float> plainFromDisplayText(juce::RangedAudioParameter& parameter,
                                          const std::string& text, bool& outOfRange) {
  outOfRange = false;
  const auto typed = splitNumber(juce::String(text));
  // The default value's text serves as a sample of how this parameter writes its unit after the
  // number.
  const auto shown = splitNumber(parameter.getText(parameter.getDefaultValue(), 100));
  if (!typed || !shown)
    return std::nullopt;
  // The unit after the number: as the parameter's texts show it, or its label.
  const auto unit = typed->second.removeCharacters(" ");
  if (!unit.equalsIgnoreCase(shown->second.removeCharacters(" ")) &&
      !unit.equalsIgnoreCase(parameter.getLabel().removeCharacters(" ")))
    return std::nullopt;
  const float normalised = parameter.getValueForText(juce::String(text));
  if (!std::isfinite(normalised))
    return std::nullopt;
  // The conversion clamps to the range: a value at an end that shows another number than
  // the one typed lay outside.
  if (normalised <= 0.0f || normalised >= 1.0f) {
    const auto limitText = parameter.getText(normalised, 100);
    const auto limit = splitNumber(limitText);
    // The tolerance is half a unit in the last decimal shown (0.05 for one decimal), so typing
    // "-60" against "-60.0" passes.
    const double tolerance = 0.5 * std::pow(10.0, -decimalsOf(limitText)) + 1e-9;
    if (!limit || std::abs(limit->first - typed->first) > tolerance) {
      outOfRange = true;
      return std::nullopt;
    }
  }
  return parameter.convertFrom0to1(normalised);
}

// A value as the app shows it, with the unit label: "35 %", "-6.0 dB".
juce::String displayText(const juce::RangedAudioParameter& parameter, float plain) {
  auto text = parameter.getText(parameter.convertTo0to1(plain), 100);
  if (parameter.getLabel().isNotEmpty())
    text << " " << parameter.getLabel();
  return text;
}

} // namespace

std::string applyStateFile(piano::PianoProcessor& processor, const std::string& path) {
  // A relative path is resolved against the working directory; messages show the full path.
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
  const std::string shown = file.getFullPathName().toStdString();
  if (!file.existsAsFile())
    return "the state file '" + shown + "' does not exist";
  juce::MemoryBlock chunk;
  if (!file.loadFileAsData(chunk))
    return "cannot read the state file '" + shown + "'";
  // Any file shorter than 8 bytes, or not starting with the magic number, is read as a standalone
  // settings file instead.
  if (chunk.getSize() < 8 || juce::ByteOrder::littleEndianInt(chunk.getData()) != kChunkMagic)
    chunk = chunkFromSettings(file);

  const auto xml =
      juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
  // The root tag must match the processor's parameter tree type, so a chunk from anything else is
  // refused before setStateInformation touches the parameters.
  if (xml == nullptr || !xml->hasTagName(processor.getParameterState().state.getType()))
    return "'" + shown + "' holds no Norva Corvel state";
  processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
  return {};
}

std::string applyScale(piano::PianoProcessor& processor, const std::string& scalePath,
                       const std::string& mappingPath) {
  const auto here = juce::File::getCurrentWorkingDirectory();
  const juce::File scale = here.getChildFile(scalePath);
  // An empty mapping path becomes a default File, which the existence check below skips.
  const juce::File mapping = mappingPath.empty() ? juce::File() : here.getChildFile(mappingPath);
  for (const auto& file : {scale, mapping})
    if (file != juce::File() && !file.existsAsFile())
      return ("the file '" + file.getFullPathName() + "' does not exist").toStdString();
  if (const auto loaded = processor.loadScale(scale, mapping); !loaded)
    return ("'" + scale.getFullPathName() + "': " + loaded.error().message).toStdString();
  return {};
}

std::string applyPreset(piano::PianoProcessor& processor, const std::string& name) {
  auto& manager = processor.getPresetManager();
  const auto& presets = manager.getPresets();
  int found = -1;
  // Pass 0 matches exactly and pass 1 ignores case, so an exact match wins over an earlier preset
  // whose name differs only in case.
  for (int pass = 0; pass < 2 && found < 0; ++pass)
    for (std::size_t i = 0; i < presets.size() && found < 0; ++i)
      if (pass == 0 ? presets[i].name == juce::String(name)
                    : presets[i].name.equalsIgnoreCase(juce::String(name)))
        found = static_cast<int>(i);
  if (found < 0)
    return "unknown preset '" + name + "' (see --list-presets)";
  const auto loaded = manager.load(found);
  if (!loaded)
    return loaded.error().message.toStdString();
  return {};
}

std::string applyParameterValues(piano::PianoProcessor& processor,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
  // Checked values wait here and are applied only once every pair has passed.
  std::vector<std::pair<juce::RangedAudioParameter*, float>> checked;
  for (const auto& [id, text] : values) {
    auto* parameter = processor.getParameterState().getParameter(juce::String(id));
    if (parameter == nullptr)
      return "unknown parameter id '" + id + "' (see --list-parameters)";
    const auto& range = parameter->getNormalisableRange();
    std::optional<float> plain;
    if (const auto number = parseNumber(text)) {
      // Plain numbers are checked against the range ends, which the message prints as formatValue
      // does.
      if (*number < static_cast<double>(range.start) || *number > static_cast<double>(range.end))
        return "the value " + text + " of '" + id + "' is out of its range " +
               formatValue(*parameter, range.start).toStdString() + " to " +
               formatValue(*parameter, range.end).toStdString();
      // A fraction such as 1.5 for a stepped parameter leaves `plain` empty and ends in the "not a
      // value" error below.
      const bool stepped = dynamic_cast<juce::AudioParameterChoice*>(parameter) != nullptr ||
                           dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr ||
                           dynamic_cast<juce::AudioParameterInt*>(parameter) != nullptr;
      // Choices, switches and integers take whole numbers only.
      if (!stepped || *number == std::floor(*number))
        plain = static_cast<float>(*number);
    } else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter)) {
      // The loop does not stop at a match, so if two choices differ only in case, the later index
      // is used.
      for (int i = 0; i < choice->choices.size(); ++i)
        if (choice->choices[i].equalsIgnoreCase(juce::String(text)))
          plain = static_cast<float>(i);
    } else if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr) {
      const juce::String word(text);
      if (word.equalsIgnoreCase("on") || word.equalsIgnoreCase("true"))
        plain = 1.0f;
      else if (word.equalsIgnoreCase("off") || word.equalsIgnoreCase("false"))
        plain = 0.0f;
    } else {
      // Other parameters accept the app's display text, such as "-6 dB".
      bool outOfRange = false;
      plain = plainFromDisplayText(*parameter, text, outOfRange);
      if (outOfRange)
        return "the value '" + text + "' of '" + id + "' is out of its range " +
               displayText(*parameter, range.start).toStdString() + " to " +
               displayText(*parameter, range.end).toStdString();
    }
    // Every rejected text without its own message ends here.
    if (!plain)
      return "'" + text + "' is not a value of '" + id + "' (see --list-parameters)";
    checked.emplace_back(parameter, *plain);
  }
  // Reached only when every value passed, so no parameter changes on any error.
  for (const auto& [parameter, plain] : checked)
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
  return {};
}

std::string presetListing(piano::PianoProcessor& processor) {
  juce::String text;
  for (const auto& preset : processor.getPresetManager().getPresets())
    text << preset.name << "  (" << (preset.isFactory ? preset.category : juce::String("user"))
         << ")\n";
  return text.toStdString();
}

std::string parameterListing(piano::PianoProcessor& processor) {
  juce::String text;
  for (auto* base : processor.getParameters()) {
    // Only ranged parameters are listed; any others are skipped.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(base);
    if (parameter == nullptr)
      continue;
    const auto& range = parameter->getNormalisableRange();
    const float defaultPlain = parameter->convertFrom0to1(parameter->getDefaultValue());
    // The id is padded to 15 characters so the columns line up for shorter ids.
    text << parameter->getParameterID().paddedRight(' ', 15) << "  ";
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter)) {
      juce::StringArray items;
      for (int i = 0; i < choice->choices.size(); ++i)
        items.add(juce::String(i) + " " + choice->choices[i]);
      text << items.joinIntoString(", ");
    } else if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr) {
      text << "0 off, 1 on";
    } else {
      text << formatValue(*parameter, range.start) << " to " << formatValue(*parameter, range.end)
           << " (" << displayText(*parameter, range.start) << " to "
           << displayText(*parameter, range.end) << ")";
    }
    text << "; default " << formatValue(*parameter, defaultPlain);
    // Choices and switches already list their texts above, so only other parameters add the
    // default's display form.
    if (dynamic_cast<juce::AudioParameterChoice*>(parameter) == nullptr &&
        dynamic_cast<juce::AudioParameterBool*>(parameter) == nullptr)
      text << " (" << displayText(*parameter, defaultPlain) << ")";
    text << "  (" << parameter->getName(100) << ")\n";
  }
  return text.toStdString();
}

} // namespace norva::tools::render
