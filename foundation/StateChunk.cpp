#include "foundation/StateChunk.h"

#include "foundation/presets/PresetState.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace norva::foundation {
namespace {

// The framework's tag for binary XML chunks ("VC2!").
constexpr juce::uint32 kXmlChunkMagic = 0x21324356;
// Magic and length words in front of the text.
constexpr int kHeaderBytes = 8;

const juce::Identifier paramType{"PARAM"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

bool isUsableValue(const juce::var& value) {
  const double number = value.toString().getDoubleValue();
  return std::isfinite(number) && std::abs(number) <= std::numeric_limits<float>::max();
}

// Gives every PARAM child whose value is not a usable number the parameter's current value,
// so that such a child leaves its parameter unchanged instead of resetting it.
void keepCurrentForUnusableValues(juce::ValueTree& state,
                                  juce::AudioProcessorValueTreeState& tree) {
  for (auto child : state) {
    if (!child.hasType(paramType) || !child.hasProperty(valueProperty) ||
        isUsableValue(child.getProperty(valueProperty)))
      continue;
    if (auto* current = tree.getRawParameterValue(child.getProperty(idProperty).toString()))
      child.setProperty(valueProperty, current->load(), nullptr);
    else
      child.removeProperty(valueProperty, nullptr);
  }
}

} // namespace

std::optional<juce::String> chunkText(const void* data, int sizeInBytes) {
  if (data == nullptr || sizeInBytes <= kHeaderBytes)
    return std::nullopt;
  const auto* bytes = static_cast<const char*>(data);
  if (juce::ByteOrder::littleEndianInt(bytes) != kXmlChunkMagic)
    return std::nullopt;
  const auto statedLength = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
  if (statedLength <= 0)
    return std::nullopt;
  const int length = std::min(sizeInBytes - kHeaderBytes, statedLength);

  // A copy with zeros behind it, so that no check of the text reads past the host's buffer.
  juce::HeapBlock<char> text(static_cast<size_t>(length) + 4, true);
  std::memcpy(text.get(), bytes + kHeaderBytes, static_cast<size_t>(length));
  // The framework writes valid UTF-8 only. Anything else is damage, and the framework's
  // string iteration would run past the end of a broken multi-byte sequence.
  if (!juce::CharPointer_UTF8::isValidString(text.get(), length))
    return std::nullopt;
  return juce::String::fromUTF8(text.get(), length);
}

std::optional<juce::ValueTree> stateFromChunk(const void* data, int sizeInBytes,
                                              juce::AudioProcessorValueTreeState& tree) {
  const auto text = chunkText(data, sizeInBytes);
  if (!text.has_value())
    return std::nullopt;
  const auto xml = presets::parseStateXml(*text, tree.state.getType());
  if (xml == nullptr)
    return std::nullopt;

  auto source = juce::ValueTree::fromXml(*xml);
  keepCurrentForUnusableValues(source, tree);
  auto cleaned = source.createXml();
  if (cleaned == nullptr)
    return std::nullopt;
  return presets::stateForTree(*cleaned, tree);
}

void writeBackValues(juce::AudioProcessorValueTreeState& tree) {
  for (auto child : tree.state) {
    if (!child.hasType(paramType))
      continue;
    if (auto* value = tree.getRawParameterValue(child.getProperty(idProperty).toString()))
      child.setProperty(valueProperty, value->load(), nullptr);
  }
}

} // namespace norva::foundation
