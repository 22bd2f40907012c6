// The saved state chunk of the plug-in base: its bytes, and what restoring does with good,
// partial, foreign and broken chunks.
#include "tests/foundation/TestPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace norva::foundation {
namespace {

using testing::TestPlugin;

// A chunk in the framework's binary XML format holding the given text.
juce::MemoryBlock chunkOf(const juce::String& text) {
  // The chunk holds a 4-byte magic number, a 4-byte length of the UTF-8 text, the text, then one
  // zero byte. Example: "<A/>" gives 4 + 4 + 4 + 1 = 13 bytes.
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  out.writeInt(0x21324356);
  out.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
  out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
  out.writeByte(0);
  // flush trims the block to the bytes written, so its size is exactly 9 plus the text length.
  out.flush();
  return block;
}

juce::MemoryBlock stateOf(TestPlugin& processor) {
  juce::MemoryBlock block;
  processor.getStateInformation(block);
  return block;
}

void restore(TestPlugin& processor, const juce::MemoryBlock& block) {
  processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Moves every parameter away from its default.
void setNonDefaults(TestPlugin& processor) {
  // Each value lies inside its range, and shape 2 is the choice "Saw". The saved state then
  // differs from a fresh processor in every parameter.
  processor.set("gain", -6.5f);
  processor.set("tone", 0.25f);
  processor.set("shape", 2.0f);
  processor.set("mute", 1.0f);
  processor.set("transpose", -3.0f);
}

std::vector<float> valuesOf(const TestPlugin& processor) {
  std::vector<float> values;
  // The ids follow the layout's order, so two vectors compare parameter by parameter.
  for (const char* id : {"gain", "tone", "shape", "mute", "transpose"})
    values.push_back(processor.value(id));
  return values;
}

TEST(StateChunk, BytesAreMagicLengthSingleLineXmlAndZero) {
  TestPlugin processor;
  setNonDefaults(processor);
  processor.getParameterState().state.setProperty("presetName", "Bright", nullptr);
  const auto block = stateOf(processor);
  const auto* bytes = static_cast<const unsigned char*>(block.getData());
  // The 9 bytes are magic, length and terminating zero, so anything longer holds at least one byte
  // of text.
  ASSERT_GT(block.getSize(), 9u);

  EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
  const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
  // The length field counts only the text. It leaves out the 8-byte header and the final zero.
  EXPECT_EQ(length, block.getSize() - 9);
  EXPECT_EQ(bytes[block.getSize() - 1], 0);

  const auto text =
      juce::String::fromUTF8(reinterpret_cast<const char*>(bytes + 8), static_cast<int>(length));
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_FALSE(text.containsChar('\n'));
  // The declaration and root are joined by a space, not a newline. presetName is an attribute of
  // the root. Children follow the layout order, and whole numbers are written with ".0".
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS presetName=\"Bright\">"
                  "<PARAM id=\"gain\" value=\"-6.5\"/><PARAM id=\"tone\" value=\"0.25\"/>"
                  "<PARAM id=\"shape\" value=\"2.0\"/><PARAM id=\"mute\" value=\"1.0\"/>"
                  "<PARAM id=\"transpose\" value=\"-3.0\"/></PARAMETERS>");
}

TEST(StateChunk, RoundTripRestoresEveryValueAndThePresetName) {
  TestPlugin source;
  setNonDefaults(source);
  source.getParameterState().state.setProperty("presetName", "Bright", nullptr);
  const auto block = stateOf(source);

  TestPlugin target;
  restore(target, block);
  EXPECT_EQ(valuesOf(target), valuesOf(source));
  EXPECT_EQ(target.getParameterState().state.getProperty("presetName").toString(), "Bright");
  // Saving again gives the same bytes.
  EXPECT_EQ(stateOf(target), block);
}

TEST(StateChunk, PartialChunkChangesOnlyTheNamedParameters) {
  TestPlugin processor;
  setNonDefaults(processor);
  restore(processor, chunkOf("<PARAMETERS><PARAM id=\"gain\" value=\"3\"/>"
                             "<PARAM id=\"nothing\" value=\"7\"/><OTHER id=\"tone\" value=\"1\"/>"
                             "<PARAM id=\"shape\"/></PARAMETERS>"));
  EXPECT_FLOAT_EQ(processor.value("gain"), 3.0f);
  EXPECT_FLOAT_EQ(processor.value("shape"), 0.0f) << "a PARAM without value takes the default";
  EXPECT_FLOAT_EQ(processor.value("tone"), 0.25f);
  EXPECT_FLOAT_EQ(processor.value("mute"), 1.0f);
  EXPECT_FLOAT_EQ(processor.value("transpose"), -3.0f);

  // The state saved afterwards describes every parameter once, and nothing else.
  const auto xml = juce::AudioProcessor::getXmlFromBinary(
      stateOf(processor).getData(), static_cast<int>(stateOf(processor).getSize()));
  // Five children, one per layout parameter. Neither the unknown id nor the OTHER element is
  // carried into the saved state.
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(xml->getNumChildElements(), 5);
  for (auto* child : xml->getChildIterator()) {
    EXPECT_TRUE(child->hasTagName("PARAM"));
    EXPECT_TRUE(child->hasAttribute("value")) << child->getStringAttribute("id");
  }
}

TEST(StateChunk, ValuesAreClampedAndUnusableOnesKeepTheCurrentValue) {
  TestPlugin processor;
  setNonDefaults(processor);
  restore(processor, chunkOf("<PARAMETERS><PARAM id=\"gain\" value=\"1000\"/>"
                             "<PARAM id=\"tone\" value=\"nan\"/>"
                             "<PARAM id=\"shape\" value=\"-7\"/>"
                             "<PARAM id=\"mute\" value=\"inf\"/>"
                             "<PARAM id=\"transpose\" value=\"1e300\"/></PARAMETERS>"));
  // 1000 is clamped to gain's maximum of 12. -7 is clamped to shape's first choice, 0.
  EXPECT_FLOAT_EQ(processor.value("gain"), 12.0f);
  // nan, inf and 1e300 keep the values set before. 1e300 does not fit a float, so transpose stays
  // -3 instead of being clamped to 24.
  EXPECT_FLOAT_EQ(processor.value("tone"), 0.25f);
  EXPECT_FLOAT_EQ(processor.value("shape"), 0.0f);
  EXPECT_FLOAT_EQ(processor.value("mute"), 1.0f);
  EXPECT_FLOAT_EQ(processor.value("transpose"), -3.0f);

  // The last of two children for one id wins, as the tree would take it.
  restore(processor, chunkOf("<PARAMETERS><PARAM id=\"gain\" value=\"-1\"/>"
                             "<PARAM id=\"gain\" value=\"-2\"/></PARAMETERS>"));
  EXPECT_FLOAT_EQ(processor.value("gain"), -2.0f);

  // The next saved state holds the values the parameters took, not the chunk's texts, even
  // where a text meant the value a parameter already had.
  processor.set("gain", 12.0f);
  // gain already holds 12, and 1000 clamps to that same value. Whether "1.0junk" is read as 1 or
  // refused, mute ends at 1. The check is only that the saved texts are the formatted values.
  restore(processor, chunkOf("<PARAMETERS><PARAM id=\"gain\" value=\"1000\"/>"
                             "<PARAM id=\"mute\" value=\"1.0junk\"/></PARAMETERS>"));
  const auto saved = stateOf(processor);
  const auto xml =
      juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(xml->getChildByAttribute("id", "gain")->getStringAttribute("value"), "12.0");
  EXPECT_EQ(xml->getChildByAttribute("id", "mute")->getStringAttribute("value"), "1.0");
}

TEST(StateChunk, BrokenOrForeignChunksChangeNothing) {
  TestPlugin processor;
  setNonDefaults(processor);
  // Setting a preset name before the snapshot means a chunk that touched the tree at all would
  // change the saved bytes.
  processor.getParameterState().state.setProperty("presetName", "Kept", nullptr);
  const auto before = stateOf(processor);

  // 100000 nested opening tags that are never closed.
  const auto deep = juce::String::repeatedString("<a>", 100000);
  auto valid = chunkOf("<PARAMETERS><PARAM id=\"gain\" value=\"3\"/></PARAMETERS>");
  auto badMagic = valid;
  static_cast<char*>(badMagic.getData())[0] = 'X';
  auto zeroLength = valid;
  std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
  auto negativeLength = valid;
  // All bits set reads as -1 as a signed length.
  std::memset(static_cast<char*>(negativeLength.getData()) + 4, 0xff, 4);

  const std::pair<const char*, juce::MemoryBlock> cases[] = {
      {"empty", juce::MemoryBlock()},
      {"garbage", juce::MemoryBlock("garbage bytes of no kind", 24)},
      {"header only", juce::MemoryBlock(valid.getData(), 8)},
      {"cut inside the XML", juce::MemoryBlock(valid.getData(), 30)},
      {"bad magic", badMagic},
      {"zero length", zeroLength},
      {"negative length", negativeLength},
      {"another root", chunkOf("<OTHER><PARAM id=\"gain\" value=\"3\"/></OTHER>")},
      {"not XML", chunkOf("{\"gain\": 3}")},
      {"deep nesting", chunkOf("<PARAMETERS>" + deep)},
      {"cut UTF-8", chunkOf(juce::String::fromUTF8("<PARAMETERS>\xc3\xa4"))},
  };
  for (const auto& [what, block] : cases) {
    restore(processor, block);
    // Comparing whole saved chunks catches a change to any parameter or to presetName.
    EXPECT_EQ(stateOf(processor), before) << what;
  }
  // A null pointer with a positive size, and valid data with a negative size, are both ignored.
  processor.setStateInformation(nullptr, 100);
  processor.setStateInformation(valid.getData(), -1);
  EXPECT_EQ(stateOf(processor), before);
}

TEST(StateChunk, LengthFieldLongerThanTheDataReadsWhatIsThere) {
  // The framework reads at most the data it was given; a valid document inside still loads.
  TestPlugin processor;
  auto block = chunkOf("<PARAMETERS><PARAM id=\"gain\" value=\"4\"/></PARAMETERS>");
  // 2^30 bytes, far more than the block holds.
  const juce::uint32 huge = 1u << 30;
  // memcpy copies in host byte order, which matches the little-endian length field only on
  // little-endian hosts.
  std::memcpy(static_cast<char*>(block.getData()) + 4, &huge, 4);
  restore(processor, block);
  EXPECT_FLOAT_EQ(processor.value("gain"), 4.0f);
}

} // namespace
} // namespace norva::foundation
