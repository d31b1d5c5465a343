#pragma once
// TReadAhead: does the reading of the next items of a run on worker threads
// while the run handles the current one. The run still takes every item in
// list order on its own thread; what a worker does must touch nothing the
// run touches (the file system and the decoders only), and the run must
// check that what was read ahead is still what it would read now.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace larkspire {

// The worker count a run uses for `jobs` ("JOBS", --jobs): for 0, one per
// core beside the one the run's own thread keeps busy (adding rows,
// writing), at least one; else `jobs` capped at 64. On two cores a second
// worker only competes with the run's thread: both runs measured slower.
inline unsigned WorkerCount(int jobs) {
  if (jobs > 0) return static_cast<unsigned>(std::min(jobs, 64));
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 2 ? cores - 1 : 1u;
}

template <typename Input>
class TReadAhead {
 public:
  struct TRequest {
    std::string key;  // what the run asks for it by (a path)
    std::function<Input()> read;
  };
  // Roughly how much memory an input holds.
  using TWeigh = std::function<std::size_t(const Input&)>;

  // Starts `workers` threads reading in order: at most `depth` items (never
  // fewer than two per worker) are in flight or waiting to be taken, and no
  // item is begun while those waiting weigh `maxBytes` or more. Each worker
  // reads one item at a time.
  TReadAhead(std::vector<TRequest> requests, TWeigh weigh, std::size_t depth = 16, std::size_t maxBytes = 32u << 20,
             unsigned workers = 1)
      : m_requests(std::move(requests)), m_weigh(std::move(weigh)),
        m_depth(std::max<std::size_t>({depth, 1, 2 * std::size_t{workers}})), m_maxBytes(maxBytes),
        m_slots(std::min(m_requests.size(), m_depth + 1)) {
    const std::size_t count = std::min<std::size_t>(std::max(workers, 1u), m_requests.size());
    m_workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) m_workers.emplace_back([this] { Work(); });
  }
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;
  // Stops the workers (items being read are finished first).
  ~TReadAhead() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers) worker.join();
  }

  // The input of the next request when its key is `key`; nullopt when the
  // run asks out of order or the worker gave up on it (the run reads it
  // itself).
  std::optional<Input> Take(const std::string& key) {
    if (m_taken >= m_requests.size() || m_requests[m_taken].key != key) return std::nullopt;
    const std::size_t index = m_taken++;
    TSlot& slot = Slot(index);
    std::unique_lock lock(m_mutex);
    m_runWaitsFor = index;
    // An item nobody began is never begun once a worker has given up.
    m_changed.wait(lock, [&] { return slot.done || (m_failed && index >= m_claimed); });
    m_runWaitsFor = kNone;
    if (index >= m_claimed) m_claimed = index + 1;  // passed over for good
    std::optional<Input> input = std::move(slot.input);
    slot.input.reset();
    if (slot.done) {
      m_readyBytes -= slot.weight;
      --m_inFlight;
    }
    // The slot serves a later item now.
    slot.weight = 0;
    slot.done = false;
    const bool wake = m_workersWait && LowWater();
    if (wake) m_workersWait = false;
    lock.unlock();
    if (wake) m_changed.notify_all();
    return input;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct TSlot {
    std::optional<Input> input;
    std::size_t weight = 0;
    bool done = false;
  };

  // Items begun and not yet taken are never more than the depth, so a ring
  // of depth + 1 slots holds them all, whatever the length of the list.
  TSlot& Slot(std::size_t index) { return m_slots[index % m_slots.size()]; }

  bool Full() const { return m_inFlight >= m_depth || m_readyBytes >= m_maxBytes; }
  bool LowWater() const { return m_inFlight <= m_depth / 2 && m_readyBytes <= m_maxBytes / 2; }

  void Work() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(m_mutex);
        for (;;) {
          if (m_stop || m_failed || m_claimed >= m_requests.size()) return;
          // Never held back while the run waits for the very next item:
          // then everything before it has been taken.
          if (!Full() || m_runWaitsFor == m_claimed) break;
          // Woken only once the queue is half empty: one wake-up per
          // several items instead of one per item.
          m_workersWait = true;
          m_changed.wait(lock);
        }
        index = m_claimed++;
        ++m_inFlight;
      }
      std::optional<Input> input;
      std::size_t weight = 0;
      try {
        input.emplace(m_requests[index].read());
        weight = m_weigh(*input);
      } catch (const std::exception&) {
        // Out of memory: the run reads this item and the rest itself.
        input.reset();
      }
      bool wake = false;
      {
        std::lock_guard lock(m_mutex);
        TSlot& slot = Slot(index);
        if (!input) m_failed = true;
        slot.input = std::move(input);
        slot.weight = weight;
        slot.done = true;
        m_readyBytes += weight;
        // The run sleeps only when it has caught up with the workers.
        wake = m_runWaitsFor == index || m_failed;
      }
      if (wake) m_changed.notify_all();
    }
  }

  const std::vector<TRequest> m_requests;
  const TWeigh m_weigh;
  const std::size_t m_depth, m_maxBytes;
  std::size_t m_taken = 0;  // requests handed out (the run's thread only)
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<TSlot> m_slots;          // a ring over the items in flight, filled in any order
  std::size_t m_claimed = 0;           // requests begun (or passed over)
  std::size_t m_inFlight = 0;          // begun and not yet taken
  std::size_t m_readyBytes = 0;        // weight of those done and not taken
  std::size_t m_runWaitsFor = kNone;   // the item the run sleeps on
  bool m_workersWait = false;          // workers sleep until the low-water mark
  bool m_stop = false;
  bool m_failed = false;               // a worker gave up (out of memory)
  std::vector<std::thread> m_workers;
};

}  // namespace larkspire
