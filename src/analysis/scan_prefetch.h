#pragma once
// TScanPrefetcher: reads and decodes the next few files of a check run on a
// worker thread while the run walks the current one. The run still takes
// every file in list order on its own thread; the worker only touches the
// file system and the decoders, and FileScan re-checks each file's stamp,
// so a file changed in the meantime is read again.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/file_scan.h"

namespace larkspire {

class TScanPrefetcher {
 public:
  // Starts reading `paths` in order, at most `depth` files ahead.
  explicit TScanPrefetcher(std::vector<std::string> paths, std::size_t depth = 4);
  TScanPrefetcher(const TScanPrefetcher&) = delete;
  TScanPrefetcher& operator=(const TScanPrefetcher&) = delete;
  // Stops the worker (a file being read is finished first).
  ~TScanPrefetcher();

  // The input of `path`, which must be the next path of the list; a path
  // out of order is gathered on the spot.
  TScanInput Take(const std::string& path);

 private:
  void Work();

  const std::vector<std::string> m_paths;
  const std::size_t m_depth;
  std::size_t m_taken = 0;  // paths handed out (caller's thread only)
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<TScanInput> m_ready;
  bool m_stop = false;
  bool m_failed = false;  // the worker gave up (out of memory)
  std::thread m_worker;
};

}  // namespace larkspire
