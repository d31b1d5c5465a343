#pragma once
// What a check run hands on as it lists: a front end that writes the list
// out (a CSV stream) or converts right after the check (the staging) takes
// the rows here instead of the grid holding them.

#include <memory>
#include <span>
#include <string>

#include "platform/string_grid.h"
#include "platform/ustring.h"

namespace larkspire {

struct TScanInput;  // analysis/file_scan.h

// One completed row of the list as numbers and names: the views hold
// while the row is being handed over.
struct TListedRow {
  UStringView path, encoding, lineBreak, eof, modified, size, marker;
  bool ticked = false;
  int startLine = 0, endLine = 0, startPos = 0, endPos = 0;
  // Why the row is left unticked as a comment that does work (empty when
  // it is not): its file is still written, with this comment in it.
  UStringView kept;
};

// The same row read from its cells (a cell the row lacks reads as empty),
// or from the texts of all its columns in order.
TListedRow ListedRowOf(std::span<const TCellValue> cells);
TListedRow ListedRowOf(std::span<const UStringView> columns);

// The check run calls, in list order on the run's thread: BeginFile, then
// Row for each of the file's rows, then EndFile; Finish once when the run
// ends. None of them can stop the run: the run stops on its abort flag or
// a second press of the check button, after which no Row or EndFile
// comes (a row left unfinished stays in the grid) and Finish still does.
// While a sink is given, the grid keeps only the header, the count of
// rows and an unfinished last row, unless the sink leaves the rows there.
class TCheckSink {
 public:
  virtual ~TCheckSink() = default;

  // True when the grid is to hold every row as without a sink, each row
  // then handed over as the grid holds it.
  virtual bool LeavesRowsInGrid() const { return false; }
  // False when Row needs the row as numbers and names only: a row begun in
  // an empty grid row then comes without its cells (they are not made).
  virtual bool TakesCells() const { return true; }

  // True when Ahead does work: the run then walks every file's lines ahead
  // on a worker, even with one worker.
  virtual bool WorksAhead() const { return false; }
  // On a worker, once a file has been read and its lines walked ahead
  // (never with the run's thread's state): what the sink makes of the file
  // comes back to EndFile in input.followed, unless the run had to read or
  // walk the file again.
  virtual std::shared_ptr<void> Ahead(const TScanInput& input) const {
    (void)input;
    return nullptr;
  }
  // Once the folder search has ended, before any row: the files the run
  // will scan, in list order.
  virtual void Listing(std::span<const std::string> paths) { (void)paths; }
  // A file's rows follow.
  virtual void BeginFile(const UString& path) { (void)path; }
  // A completed row: its cells as the grid would hold them (see
  // TakesCells), and the same row as numbers and names.
  virtual void Row(std::span<const TCellValue> cells, const TListedRow& row) = 0;
  // The file's rows are in (all but an unfinished last one), with what the
  // run read of it.
  virtual void EndFile(const UString& path, TScanInput& input) {
    (void)path;
    (void)input;
  }
  // The run has ended, `complete` unless it was stopped.
  virtual void Finish(bool complete) { (void)complete; }
};

// Two sinks that follow one run, each called in turn: `lister` writes the
// list out as it comes and never works ahead; `follower` may (what it
// makes ahead comes back to its EndFile only).
class TSinkPair final : public TCheckSink {
 public:
  TSinkPair(TCheckSink& lister, TCheckSink& follower) : m_lister(lister), m_follower(follower) {}

  bool LeavesRowsInGrid() const override { return m_lister.LeavesRowsInGrid() || m_follower.LeavesRowsInGrid(); }
  bool TakesCells() const override { return m_lister.TakesCells() || m_follower.TakesCells(); }
  bool WorksAhead() const override { return m_follower.WorksAhead(); }
  std::shared_ptr<void> Ahead(const TScanInput& input) const override { return m_follower.Ahead(input); }
  void Listing(std::span<const std::string> paths) override {
    m_lister.Listing(paths);
    m_follower.Listing(paths);
  }
  void BeginFile(const UString& path) override {
    m_lister.BeginFile(path);
    m_follower.BeginFile(path);
  }
  void Row(std::span<const TCellValue> cells, const TListedRow& row) override {
    m_lister.Row(cells, row);
    m_follower.Row(cells, row);
  }
  void EndFile(const UString& path, TScanInput& input) override {
    m_lister.EndFile(path, input);
    m_follower.EndFile(path, input);
  }
  void Finish(bool complete) override {
    m_lister.Finish(complete);
    m_follower.Finish(complete);
  }

 private:
  TCheckSink& m_lister;
  TCheckSink& m_follower;
};

}  // namespace larkspire
