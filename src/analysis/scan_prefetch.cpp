#include "analysis/scan_prefetch.h"

#include <exception>

namespace larkspire {

namespace {

// Ready inputs may hold this much before the worker waits.
constexpr std::size_t kMaxReadyBytes = 32u << 20;

std::size_t Weight(const TScanInput& input) {
  std::size_t bytes = sizeof input + input.lines.size() * (sizeof(UStringView) + sizeof(TMarkerPositions));
  if (input.loaded) bytes += input.loaded->rawBytes.size() + input.loaded->text.size() * sizeof(char16_t);
  return bytes;
}

std::vector<TScanRequest> PlainRequests(const std::vector<std::string>& paths) {
  std::vector<TScanRequest> requests;
  requests.reserve(paths.size());
  for (const std::string& path : paths) requests.push_back({path, std::nullopt});
  return requests;
}

}  // namespace

TScanPrefetcher::TScanPrefetcher(std::vector<TScanRequest> requests, std::size_t depth)
    : m_requests(std::move(requests)), m_depth(depth == 0 ? 1 : depth) {
  if (!m_requests.empty()) m_worker = std::thread([this] { Work(); });
}

TScanPrefetcher::TScanPrefetcher(const std::vector<std::string>& paths, std::size_t depth)
    : TScanPrefetcher(PlainRequests(paths), depth) {}

TScanPrefetcher::~TScanPrefetcher() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

bool TScanPrefetcher::Full() const { return m_ready.size() >= m_depth || m_readyBytes >= kMaxReadyBytes; }

bool TScanPrefetcher::LowWater() const { return m_ready.size() <= m_depth / 2 && m_readyBytes <= kMaxReadyBytes / 2; }

void TScanPrefetcher::Work() {
  for (const TScanRequest& request : m_requests) {
    {
      std::unique_lock lock(m_mutex);
      if (Full()) {
        // Woken only once the queue is half empty: one wake-up per several
        // files instead of one per file.
        m_workerWaits = true;
        m_changed.wait(lock, [this] { return m_stop || !m_workerWaits; });
      }
      if (m_stop) return;
    }
    bool wake = false;
    try {
      TScanInput input = GatherScanInput(request.path, request.markers ? &*request.markers : nullptr);
      const std::size_t weight = Weight(input);
      std::lock_guard lock(m_mutex);
      // The run waits only when it has caught up with the worker.
      wake = m_ready.empty();
      m_readyBytes += weight;
      m_ready.push_back(std::move(input));
    } catch (const std::exception&) {
      std::lock_guard lock(m_mutex);
      m_failed = true;
      m_changed.notify_all();
      return;
    }
    if (wake) m_changed.notify_all();
  }
}

TScanInput TScanPrefetcher::Take(const std::string& path) {
  if (m_taken >= m_requests.size() || m_requests[m_taken].path != path) return GatherScanInput(path);
  ++m_taken;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_ready.empty() || m_failed; });
  if (m_ready.empty()) {
    lock.unlock();
    return GatherScanInput(path);
  }
  TScanInput input = std::move(m_ready.front());
  m_ready.pop_front();
  const std::size_t weight = Weight(input);
  m_readyBytes = m_readyBytes > weight ? m_readyBytes - weight : 0;
  const bool wake = m_workerWaits && LowWater();
  if (wake) m_workerWaits = false;
  lock.unlock();
  if (wake) m_changed.notify_all();
  return input;
}

}  // namespace larkspire
