/*
 * Unit tests for the render tool's setup code, in four groups. The first covers how command-line
 * options are parsed, along with their defaults. The second covers how durations are printed. The
 * third covers how `--set` texts are applied to a live `PianoProcessor`. The fourth covers the
 * parameter listing. The option tests go through `parse`, which supplies the program name. The
 * processor tests share one fixture, so values accepted in one case stay applied for the next.
 */
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace norva::tools::render {
namespace {

// The vector is taken by value, so the program name can be inserted as argv[0] without touching
// the caller's list. The returned text is the parse error, or empty when the arguments are
// accepted.
std::string parse(std::vector<const char*> arguments, Options& options) {
  arguments.insert(arguments.begin(), "norva-corvel-render");
  return parseOptions(static_cast<int>(arguments.size()), arguments.data(), options);
}

TEST(RenderOptions, TheLongestRenderingIsGivenInSecondsOrAsAClockTime) {
  const struct {
    const char* text;
    // Every refused case is checked only for naming the option, so the rest of the message may
    // change freely.
    double seconds; // negative: refused
  } cases[] = {
      {"90", 90.0},          {"2.5", 2.5},     {"1:30", 90.0}, {"1:00:00", 3600.0},
      {"24:00:00", 86400.0}, {"24:00:01", -1}, {"0", -1},      {"1:60", -1},
      {"1:2:3:4", -1},       {"-5", -1},       {"abc", -1},    {"1:", -1},
  };
  for (const auto& c : cases) {
    Options options;
    const auto error = parse({"song.mid", "--max-length", c.text}, options);
    if (c.seconds < 0) {
      EXPECT_NE(error.find("--max-length"), std::string::npos) << c.text;
    } else {
      EXPECT_EQ(error, "") << c.text;
      EXPECT_DOUBLE_EQ(options.maxLengthSeconds, c.seconds) << c.text;
    }
  }
  // Without `--max-length` the limit is 3600 s. The output name is derived from the input, so
  // `song.mid` gives `song.wav`.
  Options defaults;
  ASSERT_EQ(parse({"song.mid"}, defaults), "");
  EXPECT_EQ(defaults.maxLengthSeconds, 3600.0);
  EXPECT_EQ(defaults.output, "song.wav");
  Options toStdout;
  // With `-o -`, the text "-" is stored unchanged as the output.
  ASSERT_EQ(parse({"song.mid", "-o", "-"}, toStdout), "");
  EXPECT_EQ(toStdout.output, "-");
}

// Under a minute, durations print with one decimal and " s". From 61 s they print as m:ss, and
// from an hour as h:mm:ss. Hours are not wrapped at 24, so 37 h plus 62 s gives 37:01:02.
TEST(RenderOptions, DurationsReadAsTheyAreWritten) {
  EXPECT_EQ(formatDuration(2.25), "2.2 s");
  EXPECT_EQ(formatDuration(59.94), "59.9 s");
  EXPECT_EQ(formatDuration(61.0), "1:01");
  EXPECT_EQ(formatDuration(3600.0), "1:00:00");
  EXPECT_EQ(formatDuration(37.0 * 3600.0 + 62.0), "37:01:02");
}

class RenderSetup : public ::testing::Test {
protected:
  // Declared before `processor`, so the config folder exists before the processor is constructed
  // and outlives it.
  piano::testing::ScopedConfigFolder config;
  piano::PianoProcessor processor;

  // Converts the parameter's normalised value back to plain units with its own mapping. The id
  // must name an existing parameter.
  float plainOf(const char* id) {
    auto* parameter = processor.getParameterState().getParameter(id);
    return parameter->convertFrom0to1(parameter->getValue());
  }
};

// --set takes the texts the app shows, read by each parameter's own conversion, besides
// plain values and choice names; a text out of range or of another unit is refused whole.
TEST_F(RenderSetup, ParameterValuesAreTakenAsTheAppShowsThem) {
  // `plain` is the stored value after the text's unit is read. For example, "2.00x" for hardness
  // expects 0.5. This is consistent with the listing's mapping of -1..1 onto 0.25x..4.00x, since
  // 4^0.5 = 2.
  const struct {
    const char* id;
    const char* text;
    float plain;       // expected value when accepted
    const char* error; // a part of the message when refused
  } cases[] = {
      {"hardness", "2.00x", 0.5f, nullptr},
      {"hardness", "0.25x", -1.0f, nullptr},
      {"hardness", "0.5", 0.5f, nullptr}, // a plain value
      {"micDistance", "35 %", 0.35f, nullptr},
      {"micDistance", "60%", 0.6f, nullptr},
      {"volume", "-6 dB", -6.0f, nullptr},
      {"volume", "-6.5dB", -6.5f, nullptr},
      {"sustain", "1.50x", 1.5f, nullptr},
      {"compRatio", "4.5:1", 4.5f, nullptr},
      {"compAttack", "10 ms", 10.0f, nullptr},
      {"transpose", "-3 semitones", -3.0f, nullptr},
      {"unison", "0.50 cents", 0.5f, nullptr},
      {"lid", "half open", 1.0f, nullptr},
      {"compOn", "on", 1.0f, nullptr},
      {"micDistance", "150 %", 0.0f, "out of its range 0 % to 100 %"},
      {"hardness", "5x", 0.0f, "out of its range 0.25x to 4.00x"},
      {"hardness", "0.2x", 0.0f, "out of its range"},
      {"volume", "20 dB", 0.0f, "out of its range -24.0 dB to 12.0 dB"},
      {"volume", "-6 %", 0.0f, "is not a value of 'volume'"},
      {"micDistance", "35 x", 0.0f, "is not a value of 'micDistance'"},
      {"volume", "loud", 0.0f, "is not a value of 'volume'"},
      {"lid", "ajar", 0.0f, "is not a value of 'lid'"},
  };
  // Cases run in order on one processor. Refused ones are matched only by a fragment of the error
  // message, and `continue` skips the value check for them.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + "=" + c.text);
    const auto error = applyParameterValues(processor, {{c.id, c.text}});
    if (c.error != nullptr) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(error, "");
    // The tolerance allows for the round trip through the 0..1 range.
    EXPECT_NEAR(plainOf(c.id), c.plain, 1e-4f);
  }
  // One bad value leaves all the others unapplied.
  const float before = plainOf("micDistance");
  // The first value is valid and the second is out of range. The call is refused as a whole, so
  // `micDistance` keeps its earlier plain value.
  EXPECT_NE(applyParameterValues(processor, {{"micDistance", "80 %"}, {"volume", "99 dB"}}), "");
  EXPECT_EQ(plainOf("micDistance"), before);
}

TEST_F(RenderSetup, TheParameterListShowsRangesAsTheAppDoes) {
  // Each line gives the padded name, the plain range, the displayed range in brackets and the
  // default. Choice parameters list index-name pairs instead of a range.
  const auto listing = parameterListing(processor);
  for (const char* line : {"micDistance      0 to 1 (0 % to 100 %); default 0.35 (35 %)",
                           "hardness         -1 to 1 (0.25x to 4.00x); default 0 (1.00x)",
                           "volume           -24 to 12 (-24.0 dB to 12.0 dB); default 0 (0.0 dB)",
                           "lid              0 Closed, 1 Half open, 2 Open; default 2  (Lid)"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

} // namespace
} // namespace norva::tools::render
