#include "tests/hosts/StateWrapping.h"

namespace norva::hosts {
namespace {

// The plug-in chunk's own length: magic, length word, text and the zero byte.
std::optional<size_t> chunkLength(const juce::MemoryBlock& blob) {
  if (blob.getSize() < 9)
    return std::nullopt;
  const auto length =
      juce::ByteOrder::littleEndianInt(static_cast<const char*>(blob.getData()) + 4);
  if (8 + static_cast<size_t>(length) + 1 > blob.getSize())
    return std::nullopt;
  return 8 + static_cast<size_t>(length) + 1;
}

// Where the base64 text of the LV2 state string sits in the Turtle text: (start, end).
std::optional<std::pair<int, int>> lv2StateString(const juce::String& turtle) {
  const int property = turtle.indexOf("StateString");
  if (property < 0)
    return std::nullopt;
  const int open = turtle.indexOfChar(property, '"');
  const int close = open < 0 ? -1 : turtle.indexOfChar(open + 1, '"');
  if (close < 0)
    return std::nullopt;
  return std::make_pair(open + 1, close);
}

// The component blob of the framework's VST3 host state.
std::optional<juce::MemoryBlock> vst3Component(const juce::XmlElement& state) {
  const auto* component = state.getChildByName("IComponent");
  if (component == nullptr)
    return std::nullopt;
  juce::MemoryBlock blob;
  if (!blob.fromBase64Encoding(component->getAllSubText()))
    return std::nullopt;
  return blob;
}

// Rewrites the plug-in chunk at the start of a blob with the preset name set, keeping what
// follows it (the framework's private data).
std::optional<juce::MemoryBlock> renamed(const juce::MemoryBlock& blob, const juce::String& name) {
  const auto length = chunkLength(blob);
  if (!length)
    return std::nullopt;
  auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(*length));
  if (xml == nullptr)
    return std::nullopt;
  xml->setAttribute("presetName", name);
  juce::MemoryBlock result;
  juce::AudioProcessor::copyXmlToBinary(*xml, result);
  result.append(static_cast<const char*>(blob.getData()) + *length, blob.getSize() - *length);
  return result;
}

} // namespace

std::optional<juce::MemoryBlock> pluginChunkOf(const juce::String& format,
                                               const juce::MemoryBlock& hostState) {
  std::optional<juce::MemoryBlock> blob;
  if (format == "VST3") {
    if (auto state = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                            static_cast<int>(hostState.getSize())))
      blob = vst3Component(*state);
  } else {
    const auto turtle = hostState.toString();
    if (const auto range = lv2StateString(turtle)) {
      juce::MemoryBlock decoded;
      if (decoded.fromBase64Encoding(turtle.substring(range->first, range->second)))
        blob = decoded;
    }
  }
  if (!blob)
    return std::nullopt;
  const auto length = chunkLength(*blob);
  if (!length)
    return std::nullopt;
  return juce::MemoryBlock(blob->getData(), *length);
}

std::optional<juce::MemoryBlock> withPresetName(const juce::String& format,
                                                const juce::MemoryBlock& hostState,
                                                const juce::String& presetName) {
  if (format == "VST3") {
    auto state = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                        static_cast<int>(hostState.getSize()));
    if (state == nullptr)
      return std::nullopt;
    const auto blob = vst3Component(*state);
    const auto changed = blob ? renamed(*blob, presetName) : std::nullopt;
    if (!changed)
      return std::nullopt;
    auto* component = state->getChildByName("IComponent");
    component->deleteAllTextElements();
    component->addTextElement(changed->toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*state, result);
    return result;
  }
  const auto turtle = hostState.toString();
  const auto range = lv2StateString(turtle);
  if (!range)
    return std::nullopt;
  juce::MemoryBlock decoded;
  if (!decoded.fromBase64Encoding(turtle.substring(range->first, range->second)))
    return std::nullopt;
  const auto changed = renamed(decoded, presetName);
  if (!changed)
    return std::nullopt;
  const auto text = turtle.replaceSection(range->first, range->second - range->first,
                                          changed->toBase64Encoding());
  return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace norva::hosts
