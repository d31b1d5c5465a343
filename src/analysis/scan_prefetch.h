#pragma once
// TScanPrefetcher: reads, decodes and searches the next files of a check
// run on a worker thread while the run walks the current one. The run still
// takes every file in list order on its own thread; the worker only touches
// the file system, the decoders and the markers it was given, and FileScan
// re-checks each file's stamp, so a file changed in the meantime is read
// again.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/file_scan.h"

namespace larkspire {

// A file to read ahead, with the markers to search its lines for (none:
// the scan searches them itself).
struct TScanRequest {
  std::string path;
  std::optional<TMarkerSet> markers;
};

class TScanPrefetcher {
 public:
  // Starts reading in order, at most `depth` files ahead (fewer when they
  // are large).
  explicit TScanPrefetcher(std::vector<TScanRequest> requests, std::size_t depth = 16);
  explicit TScanPrefetcher(const std::vector<std::string>& paths, std::size_t depth = 16);
  TScanPrefetcher(const TScanPrefetcher&) = delete;
  TScanPrefetcher& operator=(const TScanPrefetcher&) = delete;
  // Stops the worker (a file being read is finished first).
  ~TScanPrefetcher();

  // The input of `path`, which must be the next path of the list; a path
  // out of order is gathered on the spot.
  TScanInput Take(const std::string& path);

 private:
  void Work();
  bool Full() const;
  bool LowWater() const;

  const std::vector<TScanRequest> m_requests;
  const std::size_t m_depth;
  std::size_t m_taken = 0;  // requests handed out (caller's thread only)
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<TScanInput> m_ready;
  std::size_t m_readyBytes = 0;  // memory the ready inputs hold, roughly
  bool m_workerWaits = false;    // the worker sleeps until the low-water mark
  bool m_stop = false;
  bool m_failed = false;  // the worker gave up (out of memory)
  std::thread m_worker;
};

}  // namespace larkspire
