/*
 * Turns a list of scan requests into read-ahead jobs, each gathering one file's input, and hands
 * the results over by path. The jobs refer to the stored requests instead of copying them, so that
 * list must stay in place while the reader exists. When the reader has no input for a path, Take
 * gathers it before returning.
 */
#include "analysis/scan_prefetch.h"

namespace larkspire {

namespace {

std::size_t Weight(const TScanInput& input) {
  std::size_t bytes = sizeof input + input.lines.size() * (sizeof(UStringView) + sizeof(TMarkerPositions)) +
                      input.spans.size() * sizeof(TCommentSpan) + input.steps.size() * sizeof(TRowStep);
  if (input.loaded) bytes += input.loaded->rawBytes.size() + input.loaded->text.size() * sizeof(char16_t);
  return bytes;
}

std::vector<TReadAhead<TScanInput>::TRequest> Reads(const std::vector<TScanRequest>& requests) {
  std::vector<TReadAhead<TScanInput>::TRequest> reads;
  reads.reserve(requests.size());
  for (const TScanRequest& request : requests) {
    // The lambda holds a reference into `requests`, so the vector passed here must be the lasting
    // member, not a temporary.
    reads.push_back({request.path, [&request] {
                       return GatherScanInput(request.path, request.markers ? &*request.markers : nullptr,
                                              request.lexing, request.exclusions, request.sink);
                     }});
  }
  return reads;
}

std::vector<TScanRequest> PlainRequests(const std::vector<std::string>& paths) {
  std::vector<TScanRequest> requests;
  requests.reserve(paths.size());
  for (const std::string& path : paths) requests.push_back({path, std::nullopt, {}});
  return requests;
}

}  // namespace

// m_requests is declared before m_reader, so it is filled before the jobs are built and destroyed
// after the reader.
TScanPrefetcher::TScanPrefetcher(std::vector<TScanRequest> requests, std::size_t depth, unsigned workers)
    : m_requests(std::move(requests)), m_reader(Reads(m_requests), Weight, depth, 32u << 20, workers) {}

TScanPrefetcher::TScanPrefetcher(const std::vector<std::string>& paths, std::size_t depth, unsigned workers)
    : TScanPrefetcher(PlainRequests(paths), depth, workers) {}

TScanInput TScanPrefetcher::Take(const std::string& path) {
  std::optional<TScanInput> input = m_reader.Take(path);
  // The fallback passes the path alone, without the request's markers, lexing, exclusions or sink.
  return input ? std::move(*input) : GatherScanInput(path);
}

}  // namespace larkspire
