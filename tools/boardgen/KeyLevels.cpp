#include "tools/boardgen/KeyLevels.h"

#include "piano/model/ModelRegistry.h"

#include <iterator>

namespace norva::boardgen {
namespace {

// Written by tools/calibrate/key_levels.py from renders of every key at velocity 80 (see
// docs/boards.md). The board and zone paths carry the model's output level (+27.7 dB) while the
// direct string pair does not, hence the levels far below 0 dB. The treble sits lower than the
// bass because its strings couple more strongly to the bridge (bridge-coupling factors up to
// 2.2) and the default treble level adds 4 dB there.
constexpr std::array<double, 88> kSmallGrandDb = {
    -35.3, -29.5, -26.6, -22.6, -22.9, -20.9, -23.1, -24.6, -25.3, -24.2, -24.8, -25.0, -27.5,
    -30.2, -31.5, -36.6, -34.7, -27.3, -24.4, -20.4, -16.4, -10.3, -11.9, -17.0, -20.5, -23.7,
    -24.1, -26.9, -28.7, -28.5, -23.7, -27.0, -28.1, -30.8, -25.3, -24.9, -16.1, -18.6, -19.2,
    -22.3, -17.2, -18.3, -15.1, -17.3, -15.5, -14.0, -15.9, -18.6, -20.3, -25.5, -22.2, -24.8,
    -25.5, -25.7, -26.1, -27.2, -26.6, -25.2, -24.7, -27.1, -26.0, -25.1, -24.1, -24.7, -23.1,
    -23.7, -26.2, -22.7, -22.7, -29.9, -34.0, -29.5, -30.9, -35.8, -37.5, -39.8, -34.1, -42.1,
    -40.6, -40.6, -39.5, -38.9, -44.3, -41.6, -41.5, -36.6, -37.6, -28.3};
constexpr std::array<double, 88> kUprightDb = {
    -28.9, -23.7, -19.9, -18.0, -18.1, -18.1, -19.0, -19.1, -19.6, -20.7, -23.9, -25.9, -25.7,
    -28.2, -30.3, -40.1, -32.7, -28.5, -25.7, -20.9, -18.5, -17.6, -18.0, -19.2, -21.0, -22.7,
    -24.0, -25.7, -23.1, -25.3, -26.4, -26.8, -24.4, -28.2, -20.8, -17.8, -10.5, -12.0, -15.1,
    -22.1, -20.9, -13.4, -10.3, -14.5, -17.9, -22.5, -23.3, -17.4, -17.3, -16.4, -13.8, -18.5,
    -18.1, -18.8, -20.4, -18.9, -17.9, -17.2, -10.1, -9.0,  -15.4, -16.2, -17.7, -19.5, -23.1,
    -23.7, -26.0, -24.0, -25.0, -27.6, -29.9, -25.8, -25.9, -30.2, -31.1, -33.5, -32.5, -34.2,
    -35.4, -38.7, -35.5, -36.4, -41.6, -41.1, -38.4, -36.1, -33.8, -29.8};
constexpr std::array<double, 88> kConcertGrandDb = {
    -42.4, -33.7, -29.9, -30.8, -31.2, -25.0, -25.3, -25.8, -27.3, -27.3, -33.6, -35.4, -30.7,
    -28.0, -35.2, -37.2, -28.9, -23.9, -24.0, -19.5, -18.1, -13.1, -14.5, -19.7, -19.9, -15.2,
    -23.2, -31.2, -27.5, -29.9, -23.6, -28.9, -26.9, -33.1, -21.9, -21.2, -19.4, -16.7, -20.3,
    -30.1, -16.1, -16.6, -17.3, -16.8, -12.8, -14.0, -12.2, -14.8, -15.3, -14.6, -17.2, -21.2,
    -25.7, -23.7, -25.7, -26.0, -24.6, -26.3, -23.7, -23.5, -25.1, -28.3, -27.1, -28.1, -25.2,
    -26.0, -22.2, -22.8, -26.2, -29.8, -33.1, -31.3, -32.1, -34.7, -38.3, -37.1, -36.8, -41.0,
    -37.4, -41.2, -35.5, -37.1, -41.5, -38.5, -40.4, -36.4, -36.5, -31.1};

} // namespace

// The levels of every model, in the order of the model registry.
constexpr const std::array<double, 88>* kLevels[] = {&kSmallGrandDb, &kUprightDb, &kConcertGrandDb};
static_assert(std::size(kLevels) == piano::kModels.size(),
              "every model of the registry needs its key levels");

const std::array<double, 88>& keyLevelDb(piano::ModelKind kind) {
  return *kLevels[static_cast<std::size_t>(piano::modelEntry(kind).kind)];
}

} // namespace norva::boardgen
