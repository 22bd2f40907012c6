// Cost of synthesising the body responses on the message thread: one stereo plate (120 ms,
// FFTs of 16384 points at 48 kHz), stereo rooms of size 0, 0.5 and 1 (0.6 s to 4.23 s), and
// the zone arrivals the audio thread recomputes when the microphone distance moves.
//
//   build/bench/bench_body_response --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include "piano/documents/BoardDocuments.h"
#include "piano/body/BodyResponse.h"

#include <benchmark/benchmark.h>

namespace {

using namespace norva::piano;
constexpr double kRate = 48000.0;

void Plate(benchmark::State& state) {
  const BoardData& board = boardData(static_cast<ModelKind>(state.range(0)));
  for (auto _ : state) {
    StereoResponse plate = synthesisePlate(board, 0.5, kRate, 1931);
    benchmark::DoNotOptimize(plate.left.data());
    benchmark::DoNotOptimize(plate.right.data());
  }
}
BENCHMARK(Plate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Room size in percent.
void Room(benchmark::State& state) {
  const RoomShape shape = roomShapeFor(static_cast<double>(state.range(0)) / 100.0);
  for (auto _ : state) {
    StereoResponse room = synthesiseRoom(shape, kRate, 2718);
    benchmark::DoNotOptimize(room.left.data());
    benchmark::DoNotOptimize(room.right.data());
  }
  state.counters["samples"] = static_cast<double>(std::floor(shape.lengthSeconds * kRate));
}
BENCHMARK(Room)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// What the body pays on the audio thread when the distance moves: 4 zones x 2 sides.
void Arrivals(benchmark::State& state) {
  const BoardData& board = boardData(ModelKind::concertGrand);
  double distance = 0.0;
  for (auto _ : state) {
    for (int zone = 0; zone < 4; ++zone) {
      for (const BoardData::Side side : {BoardData::left, BoardData::right}) {
        ZoneArrival a = zoneArrivals(board, zone, side, distance, kRate);
        benchmark::DoNotOptimize(a);
      }
    }
    distance = distance < 1.0 ? distance + 0.001 : 0.0;
  }
}
BENCHMARK(Arrivals)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
