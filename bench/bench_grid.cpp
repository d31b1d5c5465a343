// The check-list grid at a million rows: memory per row, the cost of
// appending one row the way the check run does (RowCount + 1, then the
// row's cells one by one), the CSV export of the whole list, and a click on
// a column header (a sort of the rows shown). Target for the sort: well
// under a second for a million rows, whatever the column.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "platform/string_grid.h"

namespace larkspire {
namespace {

constexpr int kRows = 1000000;

// Resident set size in bytes.
long ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// One check-list row as the scanner writes it; column 1 stays empty.
void AppendRow(TStringGrid& grid, int n) {
  const int row = grid.RowCount();
  grid.SetRowCount(row + 1);
  const UString number = IntToStr(n);
  grid.SetCell(0, row, number);
  grid.SetCell(2, row, u"1");
  grid.SetCell(3, row, u"/home/developer/project/src/module" + IntToStr(n % 97) + u"/file_" + number + u".cpp");
  grid.SetCell(4, row, IntToStr(n % 400));
  grid.SetCell(5, row, IntToStr(n % 400 + 2));
  grid.SetCell(6, row, u"5");
  grid.SetCell(7, row, u"41");
  grid.SetCell(8, row, u"    int count = 0;  // 初期化する  counter of the rows");
  grid.SetCell(9, row, u"//");
  grid.SetCell(10, row, u"SJIS");
  grid.SetCell(11, row, u"CRLF");
  grid.SetCell(12, row, u"NONE");
  grid.SetCell(13, row, u"2024/05/17 09:41:27");
  grid.SetCell(14, row, u"48213");
}

void BM_AppendCheckListRows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const long rssBefore = ResidentBytes();
    auto grid = std::make_unique<TStringGrid>(u"StringGrid1", 15, 1);
    state.ResumeTiming();
    for (int n = 1; n <= kRows; ++n) AppendRow(*grid, n);
    state.PauseTiming();
    const long rssAfter = ResidentBytes();
    state.counters["storage_bytes_per_row"] = static_cast<double>(grid->StorageBytes()) / kRows;
    state.counters["rss_bytes_per_row"] = static_cast<double>(rssAfter - rssBefore) / kRows;
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendCheckListRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading one cell of a full list (what the view and the runs do per row).
void BM_ReadCellOfFullList(benchmark::State& state) {
  TStringGrid grid(u"StringGrid1", 15, 1);
  for (int n = 1; n <= kRows; ++n) AppendRow(grid, n);
  int row = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grid.Cell(3, row));
    row = row % kRows + 1;
  }
}
BENCHMARK(BM_ReadCellOfFullList);

// The CSV export of a full list into a sink that only counts (the bytes'
// encoding, not the disk).
void BM_WriteCheckListCsv(benchmark::State& state) {
  TStringGrid grid(u"StringGrid1", 15, 1);
  for (int n = 1; n <= kRows; ++n) AppendRow(grid, n);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    WriteCheckListCsv(grid, [&bytes](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
  }
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteCheckListCsv)->Unit(benchmark::kMillisecond);

// A header click on a full list: the first sorts up, each next one the
// other way. Arg: the column (3 file name, 4 start line, 8 content).
void BM_SortCheckList(benchmark::State& state) {
  TStringGrid grid(u"StringGrid1", 15, 1);
  for (int n = 1; n <= kRows; ++n) AppendRow(grid, n);
  const int col = static_cast<int>(state.range(0));
  for (auto _ : state) SortCheckList(grid, col);
}
BENCHMARK(BM_SortCheckList)->Arg(3)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
}  // namespace larkspire
