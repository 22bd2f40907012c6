/*
 * Tests the renderer's batch mode. Covers how parseOptions splits arguments into batch settings
 * and per-job options, and how batchSettings turns those into one settings string. Also covers how
 * planBatch maps input files and folders to output names and shards, and how a Manifest is turned
 * into text and read back. The plan tests run on a scratch tree of empty MIDI and non-MIDI files;
 * the manifest tests use in-memory text only.
 */
#include "tools/render/BatchInputs.h"
#include "tools/render/BatchRun.h"
#include "tools/render/Manifest.h"
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace norva::tools::render {
namespace {

// Puts the program name first so the vector has the shape of argv.
std::string parse(std::vector<const char*> arguments, Options& options) {
  arguments.insert(arguments.begin(), "norva-corvel-render");
  return parseOptions(static_cast<int>(arguments.size()), arguments.data(), options);
}

// Each job gets the options of the rendering exactly as given, and none of the batch's own.
TEST(BatchOptions, JobsGetTheRenderingOptionsAsGiven) {
  Options options;
  // --output-dir, -j, --type, --shard and --timing belong to the batch. Only -r, --set and -f
  // reach jobOptions, in order, each with its value, while "b" becomes a further input.
  ASSERT_EQ(parse({"a.mid", "--output-dir", "out", "-j", "2", "-r", "44100", "--set",
                   "volume=-6 dB", "b", "--type", "flac", "--timing", "--shard", "2/3", "-f", "16"},
                  options),
            "");
  EXPECT_EQ(options.input, "a.mid");
  EXPECT_EQ(options.batch.moreInputs, std::vector<std::string>{"b"});
  EXPECT_EQ(options.batch.outputDir, "out");
  EXPECT_EQ(options.batch.jobs, 2);
  EXPECT_EQ(options.batch.type, "flac");
  EXPECT_EQ(options.batch.shard, 2);
  EXPECT_EQ(options.batch.shardCount, 3);
  EXPECT_EQ(options.batch.jobOptions,
            (std::vector<std::vector<std::string>>{
                {"-r", "44100"}, {"--set", "volume=-6 dB"}, {"-f", "16"}}));
  // Every named value appears, given or default, followed by each --set as set:name=value.
  EXPECT_EQ(batchSettings(options), "rate=44100 format=16 type=flac tail-threshold=-80 "
                                    "max-tail=30 max-length=3600 set:volume=-6 dB");
}

// An option the settings do not name (one added later) still goes into them as given, so an
// output rendered without it never counts as complete.
TEST(BatchOptions, EveryOptionOfTheRenderingIsInTheSettings) {
  Options options;
  // -r is a named option, so its rate comes from the Options field, still 48000 here, not from
  // jobOptions. Only --new-option and --flag are appended verbatim, values included.
  options.batch.jobOptions = {{"-r", "96000"}, {"--new-option", "a b"}, {"--flag"}};
  EXPECT_EQ(batchSettings(options), "rate=48000 format=24 type=wav tail-threshold=-80 "
                                    "max-tail=30 max-length=3600 --new-option a b --flag");
}

TEST(BatchOptions, MistakesAreRefusedInOneLine) {
  const struct {
    std::vector<const char*> arguments;
    const char* error; // a part of the message
  } cases[] = {
      {{"a.mid", "b.mid"}, "render them into a folder with --output-dir"},
      {{"a.mid", "-j", "2"}, "belong to a batch rendering"},
      {{"a.mid", "--shard", "1/2"}, "belong to a batch rendering"},
      {{"a.mid", "--output-dir", "out", "-o", "x.wav"}, "--output names one file"},
      {{"a.mid", "--output-dir"}, "--output-dir needs a folder"},
      {{"a.mid", "--output-dir", "out", "-j", "0"}, "-j needs a number of jobs"},
      {{"a.mid", "--output-dir", "out", "-j", "two"}, "-j needs a number of jobs"},
      {{"a.mid", "--output-dir", "out", "--jobs", "-1"}, "--jobs needs a number of jobs"},
      {{"a.mid", "--output-dir", "out", "--type", "mp3"}, "wav, flac or ogg"},
      {{"a.mid", "--output-dir", "out", "--shard", "3/2"}, "--shard needs K/N"},
      {{"a.mid", "--output-dir", "out", "--shard", "0/2"}, "--shard needs K/N"},
      {{"a.mid", "--output-dir", "out", "--shard", "2"}, "--shard needs K/N"},
      {{"a.mid", "--output-dir", "out", "--manifest", ""}, "--manifest needs a file name"},
  };
  // Every message must contain its fragment and fit on one line.
  for (const auto& c : cases) {
    Options options;
    const auto error = parse(c.arguments, options);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A scratch folder of MIDI files (their content does not matter to the plan).
class BatchPlanTest : public ::testing::Test {
protected:
  juce::TemporaryFile scratchFile;
  // TemporaryFile supplies a unique scratch path, and SetUp turns it into the root folder.
  juce::File root = scratchFile.getFile();

  void SetUp() override {
    root.createDirectory();
    // The .txt and .md files must be skipped, while .mid, .MIDI and .midi all count. The two b.mid
    // files in different folders set up the clash below.
    for (const char* path : {"set/b.mid", "set/a/c.MIDI", "set/a/d/e.mid", "set/notes.txt",
                             "set/a/readme.md", "other/b.mid", "other/f.midi"})
      root.getChildFile(path).create();
  }
  std::string at(const char* path) const {
    return root.getChildFile(path).getFullPathName().toStdString();
  }
  static std::vector<std::string> outputsOf(const BatchPlan& plan) {
    std::vector<std::string> outputs;
    for (const auto& item : plan.items)
      outputs.push_back(item.output);
    return outputs;
  }
};

TEST_F(BatchPlanTest, AFolderKeepsItsLayoutAndAFileItsName) {
  // Files under a folder keep their path below it, and a single file keeps only its name. The
  // expected list is sorted by output, so items[0] is the .MIDI file in set/a.
  const auto plan = planBatch({at("set"), at("other/f.midi")}, ".flac");
  ASSERT_EQ(plan.error, "");
  EXPECT_EQ(outputsOf(plan),
            (std::vector<std::string>{"a/c.flac", "a/d/e.flac", "b.flac", "f.flac"}));
  EXPECT_EQ(plan.items[0].input, at("set") + "/a/c.MIDI");
  EXPECT_EQ(plan.items[3].input, at("other/f.midi"));
}

TEST_F(BatchPlanTest, TwoInputsForOneOutputOrNoneAtAllAreRefused) {
  // set/b.mid and other/b.mid both map to b.wav, and the whole plan is refused, not just the
  // second file.
  const auto clash = planBatch({at("set"), at("other/b.mid")}, ".wav");
  EXPECT_NE(clash.error.find("would both be written to 'b.wav'"), std::string::npos) << clash.error;
  EXPECT_TRUE(clash.items.empty());
  root.getChildFile("empty").createDirectory();
  // An existing folder with no MIDI files is an error, not an empty plan.
  EXPECT_NE(planBatch({at("empty")}, ".wav").error.find("no MIDI files"), std::string::npos);
}

// The shards of a batch are disjoint and together hold every file, whatever their number.
TEST_F(BatchPlanTest, ShardsShareOutTheFiles) {
  const auto whole = outputsOf(planBatch({at("set"), at("other/f.midi")}, ".wav"));
  // With 4 files a shard may hold at most ceil(4 / count) items: 2 for count 3, and 1 for count 7,
  // where three shards stay empty. A multiset catches a file placed in two shards, which a set
  // would hide.
  for (const int count : {1, 2, 3, 4, 7}) {
    std::multiset<std::string> together;
    for (int shard = 1; shard <= count; ++shard) {
      const auto part = outputsOf(planBatch({at("set"), at("other/f.midi")}, ".wav", shard, count));
      EXPECT_LE(part.size(), (whole.size() + count - 1) / count) << shard << "/" << count;
      together.insert(part.begin(), part.end());
    }
    EXPECT_EQ(together, std::multiset<std::string>(whole.begin(), whole.end())) << count;
  }
}

TEST(Manifest, FieldsWithCommasQuotesAndLineBreaksReadBackAsWritten) {
  Manifest manifest;
  // The second field is the output and matches the key.
  manifest["b/x.wav"] = {"in/b/x.mid", "b/x.wav", "1.5", "-3.00", "0.4", "", "rate=48000", "1"};
  // The commas, quotes and line break must be quoted in the text and come back unquoted.
  manifest["a, \"odd\"\nname.wav"] = {"a, \"odd\"\nname.mid",
                                      "a, \"odd\"\nname.wav",
                                      "2",
                                      "-inf",
                                      "1",
                                      "Concert, \"bright\"",
                                      "s",
                                      "1"};
  const auto text = manifestText(manifest);
  EXPECT_EQ(text.substr(0, text.find('\n')), manifestHeader());
  Manifest read;
  ASSERT_EQ(readManifest(text, read), "");
  ASSERT_EQ(read.size(), 2u);
  for (const auto& [output, row] : manifest) {
    const auto& back = read.at(output);
    EXPECT_EQ(back.file, row.file);
    EXPECT_EQ(back.peak, row.peak);
    EXPECT_EQ(back.preset, row.preset);
    EXPECT_EQ(back.settings, row.settings);
  }
  // Writing what was read must reproduce the text exactly, so the round trip loses nothing.
  EXPECT_EQ(manifestText(read), text);
}

TEST(Manifest, ReadingMergesRowsAndRefusesDamagedTextWhole) {
  Manifest manifest;
  manifest["keep.wav"] = {"keep.mid", "keep.wav", "1", "0", "1", "", "", "1"};
  manifest["old.wav"] = {"old.mid", "old.wav", "1", "0", "1", "", "old", "1"};
  const std::string header = std::string(manifestHeader()) + "\r\n";
  // A row with an output already present replaces the old row and leaves the others alone. CRLF
  // endings and a trailing empty line are accepted.
  ASSERT_EQ(readManifest(header + "old.mid,old.wav,2,0,1,,new,1\r\n\r\n", manifest), "");
  EXPECT_EQ(manifest.size(), 2u);
  EXPECT_EQ(manifest.at("old.wav").settings, "new");
  EXPECT_EQ(manifest.at("keep.wav").settings, "");
  const Manifest before = manifest;
  // A short row, an unclosed quote, a wrong header and an empty output field each fail the whole
  // read. Even the valid row before the short one is not merged, as the unchanged text shows.
  for (const std::string& damaged :
       {header + "x.mid,x.wav,1,0,1,,s,1\nshort,row\n", header + "\"open,x.wav,1,0,1,,s,1\n",
        std::string("file,output\nx.mid,x.wav\n"), header + "x.mid,,1,0,1,,s,1\n"}) {
    EXPECT_NE(readManifest(damaged, manifest), "") << damaged;
    EXPECT_EQ(manifestText(manifest), manifestText(before)) << damaged;
  }
  Manifest empty;
  // Empty text, with no header at all, reads as an empty manifest without error.
  EXPECT_EQ(readManifest("", empty), "");
  EXPECT_TRUE(empty.empty());
}

} // namespace
} // namespace norva::tools::render
