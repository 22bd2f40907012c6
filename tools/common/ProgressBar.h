// A one-line progress bar for long command-line jobs; silent when stderr is not a terminal.
#pragma once

#include <chrono>
#include <string>

namespace norva::tools {

// Draws "label [#####.....] 42%" on stderr, at most 10 times a second, only on a terminal
// and only once the job has run for a second.
class ProgressBar {
public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();
  // Reports progress as a fraction 0..1.
  void update(double fraction);
  // Draws 100 % (if the bar was shown) and ends the line.
  void finish();

private:
  std::string label;
  bool terminal = false;
  bool shown = false;
  bool finished = false;
  std::chrono::steady_clock::time_point start, lastDraw;
  void draw(double fraction);
};

} // namespace norva::tools
