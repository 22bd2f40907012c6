// The modes of all 88 keys, designed ahead of time on a worker thread and handed to the audio
// thread without waiting, so that a stroke only takes them.
#pragma once

#include "piano/board/Soundboard.h"
#include "piano/model/Keyboard.h"
#include "piano/model/Tuning.h"
#include "piano/strings/KeyModes.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace norva::piano {

// Designs the keys' modes for the model and voicing the audio thread last asked for. The
// audio thread asks and takes without waiting (a sequence-counted request slot and a triple
// buffer of finished sets); a set built for another design is never handed out, so a stroke
// that finds none designs its modes itself, with the same result.
class KeyModeLibrary {
public:
  static constexpr std::size_t kKeys = piano::kKeys;

  // What the keys' modes depend on besides the board and the rate.
  struct Design {
    ModelKind model = ModelKind::smallGrand;
    Voicing voicing;                            // only the fields the modes depend on are compared
    KeyValues frequencies = equalFrequencies(); // Hz, what each key is tuned to
    // Whether two designs give the same modes.
    bool sameModes(const Design& other) const noexcept;
  };

  KeyModeLibrary() = default;
  ~KeyModeLibrary();
  KeyModeLibrary(const KeyModeLibrary&) = delete;
  KeyModeLibrary& operator=(const KeyModeLibrary&) = delete;

  // Stops the worker (before the soundboard is prepared again).
  void stop();
  // Allocates the first set, designs `initial` in it at once and starts the worker (which
  // allocates the other two when it first needs them). The soundboard must be prepared for
  // `sampleRate` and stay so until the next stop.
  void prepare(double sampleRate, const Soundboard& soundboard, const BoardSet& boards,
               const Design& initial);

  // Audio thread: asks the worker for a design (does nothing while it is the last asked).
  void request(const Design& design) noexcept;
  // Audio thread: the designed modes of a key (index 0..87) for `design`, or null while the
  // newest finished set is for another design (the design is then asked for).
  const KeyModes* find(std::size_t key, const Design& design) noexcept;
  // Audio thread: `key` reads its modes in place from the set find() returned; no newer set
  // is taken (the worker may rewrite the one given back) until every lent key is given back.
  void lend(std::size_t key) noexcept;
  // Audio thread: `key` no longer reads the set in place.
  void giveBack(std::size_t key) noexcept;
  // Audio thread: whether `key` is lent.
  bool isLent(std::size_t key) const noexcept { return key < kKeys && lentKeys[key]; }
  // Audio thread: whether a newer set waits for the lent keys to be given back.
  bool waitsForLentKeys() const noexcept {
    return lentCount > 0 && (middle.load(std::memory_order_relaxed) & kFresh) != 0;
  }
  // Sets designed so far (any thread).
  int builtCount() const noexcept { return builds.load(std::memory_order_acquire); }
  // Sets with storage of their own so far, 1 to 3 after prepare (any thread).
  int allocatedCount() const noexcept { return allocations.load(std::memory_order_acquire); }

private:
  struct Set {
    Design design;
    std::array<KeyModes, kKeys> keys;
    dsp::AlignedBlock storage; // the keys' arrays, one after the other; empty until first built
  };
  // The request slot: written by the audio thread, read by the worker.
  struct Request {
    std::atomic<unsigned> sequence{0};
    std::atomic<int> model{0};
    std::array<std::atomic<double>, 6> voicing{};
    std::array<std::atomic<double>, kKeys> frequencies{};
  };
  static constexpr int kFresh = 4; // flag beside the middle index: a set not yet taken

  // Gives a set its storage unless it has some (not on the audio thread); false when there is
  // no memory for it.
  bool allocate(Set& set) noexcept;
  void build(Set& set, const Design& design) noexcept;
  bool readRequest(Design& design) const noexcept;
  void writeSlot(const Design& design) noexcept;
  void run();

  double sampleRate = 48000.0;
  const Soundboard* board = nullptr;
  BoardSet boardSet;
  std::unique_ptr<std::array<Set, 3>> sets;
  KeyModes scratch;           // a key designed at full capacity by build (prepare, then the worker)
  int front = 0;              // the audio thread's set
  int back = 1;               // the worker's set
  std::atomic<int> middle{2}; // the set between them, with kFresh when newer than front
  std::array<bool, kKeys> lentKeys{}; // keys reading the front set in place
  std::size_t lentCount = 0;
  Design requested; // the audio thread's last request
  bool hasRequested = false;
  Request slot;
  std::atomic<int> builds{0};
  std::atomic<int> allocations{0};

  std::thread worker;
  std::mutex sleepLock;
  std::condition_variable wake;
  bool stopping = false; // guarded by sleepLock
};

} // namespace norva::piano
