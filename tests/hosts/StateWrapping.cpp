/*
 * Finds and swaps the plug-in's own state chunk inside the state a host keeps for a VST3 or LV2
 * instance. For "VST3" the host state is the framework's binary XML, and its IComponent child
 * holds base64 of a blob that starts with the chunk. Any other format string is read as LV2 Turtle
 * text, whose first StateString property carries the chunk as base64. pluginChunkOf decodes the
 * container and cuts the chunk to its declared length, withPluginChunk rebuilds the container
 * around new bytes, and withPresetName chains the two, editing the chunk's XML root in between.
 * Failure to parse or find any piece gives std::nullopt, never a partial result.
 */
#include "tests/hosts/StateWrapping.h"

namespace norva::hosts {
namespace {

// The plug-in chunk's own length: magic, length word, text and the zero byte.
std::optional<size_t> chunkLength(const juce::MemoryBlock& blob) {
  // Nine bytes is the smallest possible chunk: four bytes of magic, the four-byte little-endian
  // length read at offset 4, empty text and the closing zero byte.
  if (blob.getSize() < 9)
    return std::nullopt;
  const auto length =
      juce::ByteOrder::littleEndianInt(static_cast<const char*>(blob.getData()) + 4);
  // A length word of 100 needs 8 + 100 + 1 = 109 bytes, so a blob of 108 bytes or fewer is refused
  // rather than read past its end.
  if (8 + static_cast<size_t>(length) + 1 > blob.getSize())
    return std::nullopt;
  return 8 + static_cast<size_t>(length) + 1;
}

// Where the base64 text of the LV2 state string sits in the Turtle text: (start, end).
std::optional<std::pair<int, int>> lv2StateString(const juce::String& turtle) {
  const int property = turtle.indexOf("StateString");
  if (property < 0)
    return std::nullopt;
  // The value is the text between the first quote after the property name and the next quote. The
  // pair is a start index and an exclusive end, the form that substring and replaceSection take.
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
  // Text that is not valid base64 gives no blob.
  if (!blob.fromBase64Encoding(component->getAllSubText()))
    return std::nullopt;
  return blob;
}

// A blob whose plug-in chunk at the start is replaced, keeping what follows it (the
// framework's private data).
std::optional<juce::MemoryBlock> replaced(const juce::MemoryBlock& blob,
                                          const juce::MemoryBlock& chunk) {
  const auto length = chunkLength(blob);
  if (!length)
    return std::nullopt;
  juce::MemoryBlock result(chunk);
  // Everything after the old chunk's declared length is copied unchanged behind the new chunk, so
  // the new chunk may be longer or shorter than the old one.
  result.append(static_cast<const char*>(blob.getData()) + *length, blob.getSize() - *length);
  return result;
}

} // namespace

std::optional<juce::MemoryBlock> pluginChunkOf(const juce::String& format,
                                               const juce::MemoryBlock& hostState) {
  // Any format other than "VST3" is treated as LV2 Turtle text.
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
  // Only the declared chunk is returned, so for VST3 whatever the framework keeps after it is
  // dropped.
  const auto length = chunkLength(*blob);
  if (!length)
    return std::nullopt;
  return juce::MemoryBlock(blob->getData(), *length);
}

std::optional<juce::MemoryBlock> withPluginChunk(const juce::String& format,
                                                 const juce::MemoryBlock& hostState,
                                                 const juce::MemoryBlock& chunk) {
  if (format == "VST3") {
    auto state = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                        static_cast<int>(hostState.getSize()));
    if (state == nullptr)
      return std::nullopt;
    const auto blob = vst3Component(*state);
    // replaced needs the old blob to start with a well-formed chunk, so the old chunk must pass
    // chunkLength here as well.
    const auto changed = blob ? replaced(*blob, chunk) : std::nullopt;
    if (!changed)
      return std::nullopt;
    // vst3Component found this child above, so the pointer is not null here.
    auto* component = state->getChildByName("IComponent");
    // Clearing the text first leaves the new base64 as the element's only content.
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
  // For LV2 the new chunk's base64 replaces the whole quoted value. Unlike VST3, nothing follows
  // the chunk here, and the old chunk's length is never checked.
  const auto text =
      turtle.replaceSection(range->first, range->second - range->first, chunk.toBase64Encoding());
  return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<juce::MemoryBlock> withPresetName(const juce::String& format,
                                                const juce::MemoryBlock& hostState,
                                                const juce::String& presetName) {
  const auto chunk = pluginChunkOf(format, hostState);
  if (!chunk)
    return std::nullopt;
  // The chunk must itself be the framework's binary XML, otherwise the result is std::nullopt.
  auto xml =
      juce::AudioProcessor::getXmlFromBinary(chunk->getData(), static_cast<int>(chunk->getSize()));
  if (xml == nullptr)
    return std::nullopt;
  xml->setAttribute("presetName", presetName);
  juce::MemoryBlock renamed;
  juce::AudioProcessor::copyXmlToBinary(*xml, renamed);
  return withPluginChunk(format, hostState, renamed);
}

} // namespace norva::hosts
