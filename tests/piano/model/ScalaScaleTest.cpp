#include "piano/model/ScalaScale.h"
#include "piano/model/Tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace norva::piano;

namespace {

// The corpus folder: beside this file, or found from the working folder upwards (the compiler
// may have been given a relative path).
std::filesystem::path corpusFolder() {
  const std::filesystem::path beside =
      std::filesystem::path(__FILE__).parent_path() / "corpus/scala";
  if (std::filesystem::is_directory(beside))
    return beside;
  for (auto folder = std::filesystem::current_path(); folder.has_relative_path();
       folder = folder.parent_path())
    if (std::filesystem::is_directory(folder / "tests/piano/model/corpus/scala"))
      return folder / "tests/piano/model/corpus/scala";
  return beside;
}

std::string textOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* kEqual = "equal\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n"
                               "800.0\n900.0\n1000.0\n1100.0\n2/1\n";

// Every failure is one line that says which file and, where there is one, which line.
void expectOneLine(const ScalaReading& reading) {
  EXPECT_FALSE(reading.error.empty());
  EXPECT_EQ(reading.error.find('\n'), std::string::npos) << reading.error;
  EXPECT_LT(reading.error.size(), 120u) << reading.error;
}

} // namespace

// Pitches in cents and as ratios, comments, blank description, CRLF line ends, text after the
// pitch, and the default mapping (degree 0 on note 60, note 69 the reference).
TEST(ScalaScale, ReadsScalesOfEveryForm) {
  struct Case {
    const char* text;
    std::vector<double> pitches;
  };
  const Case cases[] = {
      {"! c\n!\nfive\n 5\n!\n 9/8\n 5/4 third\n 3/2\n 5/3\n 2\n",
       {203.910, 386.314, 701.955, 884.359, 1200.0}},
      {"\n2\n-50.5\n1200.\n", {-50.5, 1200.0}},
      {"crlf\r\n2\r\n700.0 fifth\r\n1200.0\r\n", {700.0, 1200.0}},
      {"tritave\n1\n3/1\n", {1901.955}},
      {"+ sign\n1\n+1200.0\n", {1200.0}},
  };
  for (const Case& c : cases) {
    const ScalaReading reading = readScala(c.text);
    ASSERT_TRUE(reading.ok) << c.text << reading.error;
    ASSERT_EQ(reading.scale.pitches.size(), c.pitches.size());
    for (std::size_t i = 0; i < c.pitches.size(); ++i)
      EXPECT_NEAR(reading.scale.pitches[i], c.pitches[i], 0.001) << c.text;
    EXPECT_EQ(reading.scale.referenceFrequency, 0.0);
    EXPECT_EQ(reading.scale.centsFromReference[69], 0.0);
  }
  const ScalaReading five = readScala(cases[0].text);
  EXPECT_EQ(five.scale.description, "five");
  // Note 60 is degree 0, 69 degree 9 = 5/3 an octave up; 61 is degree 1.
  EXPECT_NEAR(five.scale.centsFromReference[60], -(1200.0 + 884.359), 0.001);
  EXPECT_NEAR(five.scale.centsFromReference[61], 203.910 - 2084.359, 0.001);
}

// A keyboard mapping: keys left out, a reference of its own and a formal octave.
TEST(ScalaScale, KeyboardMappingPlacesDegreesOnKeys) {
  const char* whiteKeys = "! white keys\n12\n0\n127\n60\n69\n432.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\n"
                          "x\n5\nx\n6\n";
  const char* major = "major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
  const ScalaReading reading = readScala(major, whiteKeys);
  ASSERT_TRUE(reading.ok) << reading.error;
  const auto& c = reading.scale.centsFromReference;
  EXPECT_EQ(reading.scale.referenceFrequency, 432.0);
  EXPECT_NEAR(c[60], -884.359, 0.001);         // C4: 1/1 below A's 5/3
  EXPECT_NEAR(c[72], 1200.0 - 884.359, 0.001); // C5, the formal octave on
  EXPECT_NEAR(c[64], 386.314 - 884.359, 0.001);
  EXPECT_TRUE(std::isnan(c[61]));
  EXPECT_TRUE(std::isnan(c[66]));
  // Keys outside first..last are left out too.
  const ScalaReading narrow = readScala(kEqual, "0\n60\n72\n60\n69\n440.0\n0\n");
  ASSERT_TRUE(narrow.ok) << narrow.error;
  EXPECT_TRUE(std::isnan(narrow.scale.centsFromReference[59]));
  EXPECT_NEAR(narrow.scale.centsFromReference[72], 300.0, 1e-9);

  // Left-out keys keep the fallback; mapped ones land on the scale at the reference.
  KeyValues fallback{};
  fallback.fill(7.0);
  const KeyValues offsets = scaleOffsets(reading.scale, 440.0, fallback);
  EXPECT_EQ(offsets[61 - 21], 7.0);
  EXPECT_NEAR(offsets[69 - 21], 1200.0 * std::log2(432.0 / 440.0), 1e-9);
  EXPECT_NEAR(offsets[64 - 21], 1200.0 * std::log2(432.0 / 440.0) + 386.314 - 884.359 + 500.0,
              0.001);
}

// Bad scales and mappings: one line each, naming what is wrong.
TEST(ScalaScale, BadFilesGetOneClearLine) {
  struct Case {
    const char* scl;
    const char* kbm;
    const char* words;
  };
  const Case cases[] = {
      {"", "", "no description"},
      {"d\n", "", "ends before the number of notes"},
      {"d\nmany\n", "", "line 2: the number of notes"},
      {"d\n0\n", "", "number of notes"},
      {"d\n2000\n", "", "number of notes"},
      {"d\n3\n100.0\n", "", "ends before all its notes"},
      {"d\n2\n100.0\nabc\n", "", "line 4: not a pitch"},
      {"d\n1\n-3/2\n", "", "not a pitch"},
      {"d\n1\n3/0\n", "", "not a pitch"},
      {"d\n1\n1.2.3\n", "", "not a pitch"},
      {"d\n1\n99999999999/1\n", "", "not a pitch"},
      {"d\n1\n9999999.0\n", "", "not a pitch"},
      {"d\n2\n100.0\n-1200.0\n", "", "period"},
      {"d\n1\n1/1\n", "", "period"},
      {"a\0b", "", "binary"},
      {kEqual, "12\n0\n127\n", "header"},
      {kEqual, "200\n0\n127\n60\n69\n440.0\n12\n", "line 1: the map size"},
      {kEqual, "12\n0\n128\n60\n69\n440.0\n12\n", "line 3: the last note"},
      {kEqual, "12\n0\n127\n60\n69\nfast\n12\n", "line 6: the reference frequency"},
      {kEqual, "12\n0\n127\n60\n69\n0.0\n12\n", "reference frequency"},
      {kEqual, "12\n0\n127\n60\n69\n440.0\n", "octave degree"},
      {kEqual, "1\n0\n127\n60\n69\n440.0\n12\nq\n", "line 8: a key's entry"},
      {kEqual, "12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\nx\n", "reference note"},
  };
  for (const Case& c : cases) {
    const std::string scl = c.scl == std::string_view("a\0b") ? std::string("a\0b", 3) : c.scl;
    const ScalaReading reading = readScala(scl, c.kbm);
    EXPECT_FALSE(reading.ok) << c.scl << " | " << c.kbm;
    expectOneLine(reading);
    EXPECT_NE(reading.error.find(c.words), std::string::npos) << reading.error;
  }
  EXPECT_FALSE(readScala(std::string(kMostScalaBytes + 1, ' ')).ok);
}

// The corpus (hand-made seeds and what the fuzzer found): seeds read, the bad ones fail with
// one line, and nothing found by the fuzzer crashes or reads into keys that are not finite.
TEST(ScalaScale, CorpusReplays) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpusFolder())) {
    const std::string name = entry.path().filename().string();
    const std::string text = textOf(entry.path());
    const bool mapping = entry.path().extension() == ".kbm";
    const ScalaReading reading = mapping ? readScala(kEqual, text) : readScala(text);
    ++files;
    if (name.rfind("seed-", 0) == 0) {
      EXPECT_TRUE(reading.ok) << name << ": " << reading.error;
    } else if (name.rfind("bad-", 0) == 0) {
      EXPECT_FALSE(reading.ok) << name;
    }
    if (!reading.ok) {
      expectOneLine(reading);
      continue;
    }
    KeyValues none{};
    for (const double offset : scaleOffsets(reading.scale, 440.0, none))
      EXPECT_TRUE(std::isfinite(offset)) << name;
  }
  EXPECT_GE(files, 10u);
}
