#include "analysis/scan_prefetch.h"

#include <exception>

namespace larkspire {

TScanPrefetcher::TScanPrefetcher(std::vector<std::string> paths, std::size_t depth)
    : m_paths(std::move(paths)), m_depth(depth == 0 ? 1 : depth) {
  if (!m_paths.empty()) m_worker = std::thread([this] { Work(); });
}

TScanPrefetcher::~TScanPrefetcher() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void TScanPrefetcher::Work() {
  for (const std::string& path : m_paths) {
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_stop || m_ready.size() < m_depth; });
      if (m_stop) return;
    }
    try {
      TScanInput input = GatherScanInput(path);
      std::lock_guard lock(m_mutex);
      m_ready.push_back(std::move(input));
    } catch (const std::exception&) {
      std::lock_guard lock(m_mutex);
      m_failed = true;
      m_changed.notify_all();
      return;
    }
    m_changed.notify_all();
  }
}

TScanInput TScanPrefetcher::Take(const std::string& path) {
  if (m_taken >= m_paths.size() || m_paths[m_taken] != path) return GatherScanInput(path);
  ++m_taken;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_ready.empty() || m_failed; });
  if (m_ready.empty()) {
    lock.unlock();
    return GatherScanInput(path);
  }
  TScanInput input = std::move(m_ready.front());
  m_ready.pop_front();
  lock.unlock();
  m_changed.notify_all();
  return input;
}

}  // namespace larkspire
