// boardgen: computes the three embedded board documents from a physical model of each
// instrument (see docs/boards.md) and writes them into a folder.
//
//   boardgen <folder>
//   boardgen --check      (checks the numerical parts against known answers)
//
// Every document is written to a temporary file in the folder and then renamed over the
// old one, so an interrupted run never leaves a half-written board behind.
#include "piano/model/ModelRegistry.h"
#include "tools/boardgen/BoardDocument.h"
#include "tools/boardgen/BoardModel.h"
#include "tools/boardgen/ModelSpec.h"
#include "tools/boardgen/SelfCheck.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

void writeAtomically(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
      throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

// One paragraph per model: what the physics gave before the mapping onto the ranges.
void report(const norva::boardgen::ModelSpec& spec, const norva::boardgen::GeneratedBoard& board) {
  std::printf("%s: %zu moving nodes, %zu modes, plate %.1f..%.1f Hz, loss model Q %.1f..%.1f, "
              "high mobility %.3g..%.3g m/(N s)\n",
              spec.fileName.c_str(), board.unknowns, board.frequencyHz.size(), board.rawLowestHz,
              board.rawHighestHz, board.rawLowestQ, board.rawHighestQ,
              *std::min_element(board.keyMobilityHigh.begin(), board.keyMobilityHigh.end()),
              *std::max_element(board.keyMobilityHigh.begin(), board.keyMobilityHigh.end()));
  const char* const names[2][2] = {{"close left", "close right"}, {"far left", "far right"}};
  for (int set = 0; set < 2; ++set)
    for (int side = 0; side < 2; ++side) {
      const auto& m =
          board.microphones[static_cast<std::size_t>(set)][static_cast<std::size_t>(side)];
      std::printf("  %-11s microphone at (%.3f, %.3f, %.3f) m, distance mismatch %.3f m\n",
                  names[set][side], m[0], m[1], m[2], m[3]);
    }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: boardgen <folder> | boardgen --check\n";
    return 2;
  }
  try {
    if (std::string(argv[1]) == "--check")
      return norva::boardgen::runSelfChecks() ? 0 : 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& model : norva::piano::kModels) {
      const auto& spec = norva::boardgen::modelSpec(model.kind);
      const auto board = norva::boardgen::buildBoard(spec);
      writeAtomically(folder / spec.fileName, norva::boardgen::boardDocument(spec, board));
      report(spec, board);
    }
  } catch (const std::exception& e) {
    std::cerr << "boardgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
