#include "piano/engine/KeyModeLibrary.h"

#include "piano/strings/PianoKey.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace norva::piano {

namespace {

// How often the worker looks for a new request: every 10 ms after a request, backing off to
// every 160 ms while nothing is asked for (an idle instrument is not woken 100 times a second).
// A stroke within this time (plus the few milliseconds of a build) after a voicing or model
// change designs its own modes.
constexpr auto kFastPoll = std::chrono::milliseconds(10);
constexpr auto kSlowPoll = std::chrono::milliseconds(160);

std::array<double, 6> voicingFields(const Voicing& v) noexcept {
  return {v.hammerWidth, v.unison, v.inharmonicity, v.sustain, v.trebleDamping, v.coupling};
}

} // namespace

bool KeyModeLibrary::Design::sameModes(const Design& other) const noexcept {
  return model == other.model && voicingFields(voicing) == voicingFields(other.voicing) &&
         frequencies == other.frequencies;
}

KeyModeLibrary::~KeyModeLibrary() {
  stop();
}

void KeyModeLibrary::stop() {
  if (!worker.joinable())
    return;
  {
    const std::lock_guard<std::mutex> lock(sleepLock);
    stopping = true;
  }
  wake.notify_all();
  worker.join();
}

void KeyModeLibrary::prepare(double newSampleRate, const Soundboard& soundboard,
                             const BoardSet& boards, const Design& initial) {
  stop();
  sampleRate = newSampleRate;
  board = &soundboard;
  boardSet = boards;
  if (!sets) {
    sets = std::make_unique<std::array<Set, 3>>();
    scratch.allocate();
  }
  if (!allocate((*sets)[0]))
    throw std::bad_alloc();
  build((*sets)[0], initial);
  front = 0;
  back = 1;
  middle.store(2, std::memory_order_relaxed);
  // The third set is marked as for another model so that it is never taken as current.
  (*sets)[1].design.model = (*sets)[2].design.model = static_cast<ModelKind>(-1);
  lentKeys.fill(false);
  lentCount = 0;
  requested = initial;
  hasRequested = true;
  slot.sequence.store(0, std::memory_order_relaxed);
  writeSlot(initial);
  builds.fetch_add(1, std::memory_order_release);
  stopping = false;
  worker = std::thread([this] { run(); });
}

void KeyModeLibrary::request(const Design& design) noexcept {
  if (hasRequested && requested.sameModes(design))
    return;
  requested = design;
  hasRequested = true;
  // A sequence lock: odd while the fields are written; the worker reads again when it changed.
  const unsigned s = slot.sequence.load(std::memory_order_relaxed);
  slot.sequence.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  writeSlot(design);
  slot.sequence.store(s + 2, std::memory_order_release);
}

void KeyModeLibrary::writeSlot(const Design& design) noexcept {
  slot.model.store(static_cast<int>(design.model), std::memory_order_relaxed);
  const auto fields = voicingFields(design.voicing);
  for (std::size_t i = 0; i < fields.size(); ++i)
    slot.voicing[i].store(fields[i], std::memory_order_relaxed);
  for (std::size_t k = 0; k < kKeys; ++k)
    slot.frequencies[k].store(design.frequencies[k], std::memory_order_relaxed);
}

const KeyModes* KeyModeLibrary::find(std::size_t key, const Design& design) noexcept {
  if (!sets || key >= kKeys)
    return nullptr;
  // The set in front is handed back to the worker only when no key reads it in place.
  if (lentCount == 0 && (middle.load(std::memory_order_relaxed) & kFresh) != 0)
    front = middle.exchange(front, std::memory_order_acq_rel) & ~kFresh;
  const Set& set = (*sets)[static_cast<std::size_t>(front)];
  if (set.design.sameModes(design))
    return &set.keys[key];
  request(design);
  return nullptr;
}

void KeyModeLibrary::lend(std::size_t key) noexcept {
  if (key < kKeys && !lentKeys[key]) {
    lentKeys[key] = true;
    ++lentCount;
  }
}

void KeyModeLibrary::giveBack(std::size_t key) noexcept {
  if (key < kKeys && lentKeys[key]) {
    lentKeys[key] = false;
    --lentCount;
  }
}

bool KeyModeLibrary::readRequest(Design& design) const noexcept {
  const unsigned before = slot.sequence.load(std::memory_order_acquire);
  if ((before & 1u) != 0)
    return false;
  const int model = slot.model.load(std::memory_order_relaxed);
  std::array<double, 6> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i] = slot.voicing[i].load(std::memory_order_relaxed);
  for (std::size_t k = 0; k < kKeys; ++k)
    design.frequencies[k] = slot.frequencies[k].load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (slot.sequence.load(std::memory_order_relaxed) != before)
    return false;
  if (model < 0 || model >= kModelCount)
    return false;
  design.model = static_cast<ModelKind>(model);
  design.voicing.hammerWidth = fields[0];
  design.voicing.unison = fields[1];
  design.voicing.inharmonicity = fields[2];
  design.voicing.sustain = fields[3];
  design.voicing.trebleDamping = fields[4];
  design.voicing.coupling = fields[5];
  return true;
}

bool KeyModeLibrary::allocate(Set& set) noexcept {
  if (set.storage.size() != 0)
    return true;
  // Room for every key at full capacity, not filled: a build lays the keys one after the other,
  // each with room for just its modes, and writes every value that is read (by the worker, or
  // by the audio thread after the set was handed over), so the audio thread never meets a page
  // not yet in memory, and the pages beyond the set's modes are never touched at all.
  try {
    set.storage.allocate(kKeys * KeyModes::storageBytes());
  } catch (const std::bad_alloc&) {
    return false;
  }
  allocations.fetch_add(1, std::memory_order_release);
  return true;
}

void KeyModeLibrary::build(Set& set, const Design& design) noexcept {
  const ScaleDesign& scale = scaleDesign(design.model);
  const BoardData& data = boardSet[design.model];
  std::array<float, KeyModes::kMaxPartials> levels{};
  set.storage.rewind();
  for (std::size_t k = 0; k < kKeys; ++k) {
    const int note = noteOfKey(k);
    // The same inputs the engine gives a key when it selects the model.
    const NoteParameters parameters = computeTunedNote(scale, note, design.frequencies[k]);
    for (int n = 1; n <= static_cast<int>(KeyModes::kMaxPartials); ++n)
      levels[static_cast<std::size_t>(n - 1)] = static_cast<float>(data.partialLevel(note, n));
    // Designed at full capacity, then copied into just the room it takes.
    PianoKey::designModes(scratch, sampleRate, parameters, design.voicing,
                          board->bridgeCoupling(design.model, static_cast<int>(k)), levels);
    tableRestLogs(scratch);
    set.keys[k].placeIn(set.storage, scratch.paddedCount);
    set.keys[k].assign(scratch);
  }
  set.design = design;
}

void KeyModeLibrary::run() {
  Design built = (*sets)[0].design;
  auto interval = kFastPoll;
  unsigned seen = slot.sequence.load(std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(sleepLock);
  while (!stopping) {
    lock.unlock();
    const unsigned sequence = slot.sequence.load(std::memory_order_relaxed);
    interval = sequence != seen ? kFastPoll : std::min(interval * 2, kSlowPoll);
    seen = sequence;
    Design wanted;
    if (readRequest(wanted) && !wanted.sameModes(built)) {
      Set& set = (*sets)[static_cast<std::size_t>(back)];
      // Without memory for the set the strokes design their own modes (tried again at the
      // next request).
      if (allocate(set)) {
        build(set, wanted);
        back = middle.exchange(back | kFresh, std::memory_order_acq_rel) & ~kFresh;
        builds.fetch_add(1, std::memory_order_release);
      }
      built = wanted;
    }
    lock.lock();
    wake.wait_for(lock, interval, [this] { return stopping; });
  }
}

} // namespace norva::piano
