#pragma once
// TReadAhead: does the reading of the next few items of a run on a worker
// thread while the run handles the current one. The run still takes every
// item in list order on its own thread; what the worker does must touch
// nothing the run touches (the file system and the decoders only), and the
// run must check that what was read ahead is still what it would read now.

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

template <typename Input>
class TReadAhead {
 public:
  struct TRequest {
    std::string key;  // what the run asks for it by (a path)
    std::function<Input()> read;
  };
  // Roughly how much memory an input holds.
  using TWeigh = std::function<std::size_t(const Input&)>;

  // Starts reading in order, at most `depth` items and `maxBytes` ahead.
  TReadAhead(std::vector<TRequest> requests, TWeigh weigh, std::size_t depth = 16, std::size_t maxBytes = 32u << 20)
      : m_requests(std::move(requests)), m_weigh(std::move(weigh)), m_depth(depth == 0 ? 1 : depth),
        m_maxBytes(maxBytes) {
    if (!m_requests.empty()) m_worker = std::thread([this] { Work(); });
  }
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;
  // Stops the worker (an item being read is finished first).
  ~TReadAhead() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable()) m_worker.join();
  }

  // The input of the next request when its key is `key`; nullopt when the
  // run asks out of order or the worker gave up (the run reads it itself).
  std::optional<Input> Take(const std::string& key) {
    if (m_taken >= m_requests.size() || m_requests[m_taken].key != key) return std::nullopt;
    ++m_taken;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_failed; });
    if (m_ready.empty()) return std::nullopt;
    std::optional<Input> input(std::move(m_ready.front().first));
    m_readyBytes -= m_ready.front().second;
    m_ready.pop_front();
    const bool wake = m_workerWaits && LowWater();
    if (wake) m_workerWaits = false;
    lock.unlock();
    if (wake) m_changed.notify_all();
    return input;
  }

 private:
  bool Full() const { return m_ready.size() >= m_depth || m_readyBytes >= m_maxBytes; }
  bool LowWater() const { return m_ready.size() <= m_depth / 2 && m_readyBytes <= m_maxBytes / 2; }

  void Work() {
    for (const TRequest& request : m_requests) {
      {
        std::unique_lock lock(m_mutex);
        if (Full()) {
          // Woken only once the queue is half empty: one wake-up per
          // several items instead of one per item.
          m_workerWaits = true;
          m_changed.wait(lock, [this] { return m_stop || !m_workerWaits; });
        }
        if (m_stop) return;
      }
      bool wake = false;
      try {
        Input input = request.read();
        const std::size_t weight = m_weigh(input);
        std::lock_guard lock(m_mutex);
        // The run waits only when it has caught up with the worker.
        wake = m_ready.empty();
        m_readyBytes += weight;
        m_ready.emplace_back(std::move(input), weight);
      } catch (const std::exception&) {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_changed.notify_all();
        return;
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
  std::deque<std::pair<Input, std::size_t>> m_ready;
  std::size_t m_readyBytes = 0;
  bool m_workerWaits = false;  // the worker sleeps until the low-water mark
  bool m_stop = false;
  bool m_failed = false;  // the worker gave up (out of memory)
  std::thread m_worker;
};

}  // namespace larkspire
