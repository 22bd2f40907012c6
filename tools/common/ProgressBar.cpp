/*
 * Draws the bar on stderr behind a carriage return, so each draw overwrites the last. update draws
 * nothing when stderr is not a terminal, during the first second after construction, or within 100
 * ms of the previous draw. finish, also run by the destructor, acts once and ends the line only if
 * a bar was drawn.
 */
#include "tools/common/ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace norva::tools {

ProgressBar::ProgressBar(std::string labelText)
    : label(std::move(labelText)), terminal(isatty(STDERR_FILENO) != 0),
      start(std::chrono::steady_clock::now()), lastDraw(start) {}

ProgressBar::~ProgressBar() {
  finish();
}

void ProgressBar::update(double fraction) {
  if (!terminal || finished)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start < std::chrono::seconds(1) || now - lastDraw < std::chrono::milliseconds(100))
    return;
  lastDraw = now;
  draw(fraction);
}

void ProgressBar::finish() {
  if (finished)
    return;
  finished = true;
  if (shown) {
    draw(1.0);
    std::fputc('\n', stderr);
  }
}

void ProgressBar::draw(double fraction) {
  constexpr int width = 40;
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Rounds to the nearest cell: 0.42 gives 0.42 * 40 + 0.5 = 17.3, so 17 '#' and 23 '.'.
  const int filled = static_cast<int>(fraction * width + 0.5);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(width - filled), '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", label.c_str(), bar.c_str(),
               static_cast<int>(fraction * 100.0 + 0.5));
  std::fflush(stderr);
  shown = true;
}

} // namespace norva::tools
