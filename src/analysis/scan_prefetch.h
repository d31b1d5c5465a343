#pragma once
// TScanPrefetcher: reads, decodes and searches the next files of a check
// run on worker threads while the run walks the current one. FileScan
// re-checks each file's stamp, so a file changed in the meantime is read
// again.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/file_scan.h"
#include "platform/read_ahead.h"

namespace larkspire {

// A file to read ahead, with the markers to search its lines for (none:
// the scan searches them itself), or to lex them with.
struct TScanRequest {
  std::string path;
  std::optional<TMarkerSet> markers;
  TLexing lexing = {};
  // Given: the lines are walked ahead too, with these excluded strings.
  std::shared_ptr<const std::vector<UString>> exclusions = nullptr;
  // Given: its Ahead runs after the walk.
  const TCheckSink* sink = nullptr;
};

class TScanPrefetcher {
 public:
  // Starts `workers` threads reading in order, at most `depth` files ahead
  // (fewer when they are large).
  explicit TScanPrefetcher(std::vector<TScanRequest> requests, std::size_t depth = 16, unsigned workers = 1);
  explicit TScanPrefetcher(const std::vector<std::string>& paths, std::size_t depth = 16, unsigned workers = 1);

  // The input of `path`, which must be the next path of the list; a path
  // out of order is gathered on the spot.
  TScanInput Take(const std::string& path);

 private:
  const std::vector<TScanRequest> m_requests;  // the workers read them in place
  TReadAhead<TScanInput> m_reader;
};

}  // namespace larkspire
