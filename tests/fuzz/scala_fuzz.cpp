// libFuzzer harness: arbitrary bytes through the Scala scale and keyboard mapping reader. The
// bytes before the first "%%" are the scale, those after it the mapping. Any input must read
// into finite key offsets or fail with one line; anything else aborts.
#include "piano/model/ScalaScale.h"
#include "piano/model/Tuning.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("%%");
  const std::string_view scl = input.substr(0, split);
  const std::string_view kbm =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 2);
  const auto reading = norva::piano::readScala(scl, kbm);
  if (!reading.ok) {
    if (reading.error.empty() || reading.error.find('\n') != std::string::npos)
      std::abort();
    return 0;
  }
  const norva::piano::KeyValues none{};
  for (const double offset : norva::piano::scaleOffsets(reading.scale, 440.0, none))
    if (!std::isfinite(offset))
      std::abort();
  return 0;
}
