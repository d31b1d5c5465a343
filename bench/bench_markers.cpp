// One long line of comment markers: the file scan of the check run and the
// comment removal of the convert run on a file of up to 1 MiB that holds
// a single line of "/*", of "x */" (inside a comment opened on the line
// before), of "\"/*" or of "//". Both must stay linear in the line length.
// The argument is the file size in bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/check_list.h"
#include "analysis/file_scan.h"
#include "forms/main_form.h"
#include "analysis/line_ops.h"
#include "convert/removal.h"
#include "support/scripted_host.h"
#include "text/text_load.h"

namespace larkspire {
namespace {

// A folder of its own for the generated files, removed at exit.
class TScratch {
 public:
  TScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_markers.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_folder = pattern;
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  ~TScratch() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
};

TScratch& Scratch() {
  static TScratch scratch;
  return scratch;
}

// `head` then `unit` repeated up to `bytes` bytes in all, written to a
// fresh .c file; returns its path ("" when it cannot be written).
std::string WriteMarkerFile(const std::string& name, const std::string& head, const std::string& unit,
                            std::size_t bytes) {
  std::string text = head;
  while (text.size() + unit.size() <= bytes) text += unit;
  const std::string path = Scratch().Folder() + "/" + name + "_" + std::to_string(bytes) + ".c";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written ? path : std::string();
}

// What the check run does for one file: the file scan into a fresh list.
void ScanOnce(TForm1Controls& form, const std::string& path) {
  ClearCheckList(form.StringGrid1);
  form.runningFlag = 1;
  FileScan(form, path);
  form.runningFlag = 0;
}

void BM_CheckScan(benchmark::State& state, const char* name, const char* head, const char* unit) {
  const std::string path = WriteMarkerFile(name, head, unit, static_cast<std::size_t>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("cannot write the marker file");
    return;
  }
  ScriptedHost host;
  TForm1Controls form(host);
  for (auto _ : state) {
    ScanOnce(form, path);
    benchmark::DoNotOptimize(form.StringGrid1.RowCount());
  }
  state.counters["rows"] = form.StringGrid1.RowCount() - 2;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The removal of every row the scan lists, as the convert run hands them
// over, then the lines after the last row.
void BM_ConvertRemoval(benchmark::State& state, const char* name, const char* head, const char* unit) {
  const std::string path = WriteMarkerFile(name, head, unit, static_cast<std::size_t>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("cannot write the marker file");
    return;
  }
  ScriptedHost host;
  TForm1Controls form(host);
  ScanOnce(form, path);
  const TStringGrid& grid = form.StringGrid1;
  const TMarkerSet markers = LanguageLookupFor(form, grid.Cell(colFile, 1));
  std::vector<TRemovalRow> rows;
  for (int row = 1; row < grid.RowCount() - 1; ++row) {
    rows.push_back({static_cast<int>(StrToIntDef(grid.Cell(colStartLine, row), 0)),
                    static_cast<int>(StrToIntDef(grid.Cell(colEndLine, row), 0)),
                    static_cast<int>(StrToIntDef(grid.Cell(colStartPos, row), 0)),
                    static_cast<int>(StrToIntDef(grid.Cell(colEndPos, row), 0)), grid.Cell(colMarker, row)});
  }
  const std::optional<TLoadResult> loaded = LoadTextFile(path);
  if (!loaded) {
    state.SkipWithError("cannot load the marker file");
    return;
  }
  std::size_t emitted = 0;
  for (auto _ : state) {
    TCommentRemoval removal(form);
    removal.Load(markers, loaded->text);
    for (const TRemovalRow& row : rows) removal.HandleRow(row);
    removal.PassRest(true);
    emitted = removal.Output().size();
    benchmark::DoNotOptimize(emitted);
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["lines_out"] = static_cast<double>(emitted);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

constexpr std::int64_t kMiB = 1 << 20;

#define LARKSPIRE_MARKER_BENCH(kind, head, unit)                                                  \
  BENCHMARK_CAPTURE(BM_CheckScan, kind, #kind, head, unit)                                         \
      ->RangeMultiplier(4)->Range(16 << 10, kMiB)->Unit(benchmark::kMillisecond);                 \
  BENCHMARK_CAPTURE(BM_ConvertRemoval, kind, #kind, head, unit)                                    \
      ->RangeMultiplier(4)->Range(16 << 10, kMiB)->Unit(benchmark::kMillisecond)

LARKSPIRE_MARKER_BENCH(block_starts, "", "/*");
LARKSPIRE_MARKER_BENCH(block_ends, "/*\n", "x */");
LARKSPIRE_MARKER_BENCH(quoted_starts, "", "\"/*");
LARKSPIRE_MARKER_BENCH(single_line, "", "//");

}  // namespace
}  // namespace larkspire
