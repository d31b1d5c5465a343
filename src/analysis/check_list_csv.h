#pragma once
// The check list as a CSV file, byte for byte as the export writes it:
// code page 932 without a byte-order mark (UTF-8 after one when a listed
// file's name does not fit cp932, so that every name reads back as the
// very file it names), one line per grid row from row 0
// (the headers) to RowCount-1 (the empty last row included), columns 1 to
// ColCount-1, every field in double quotes with its quotes doubled and
// followed by a comma, every line ended by CR LF.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/check_sink.h"
#include "platform/string_grid.h"

namespace larkspire {

// Hands the CSV bytes to `sink` in pieces of at most 64 KiB, in
// order. Stops and returns false as soon as `sink` returns false; true when
// every byte was taken.
bool WriteCheckListCsv(const TStringGrid& grid, const std::function<bool(std::string_view)>& sink);

// The CSV of a check run written while the run goes on, as the sink of
// that run instead of a grid holding the rows: the same bytes
// WriteCheckListCsv gives for the grid the run would have filled.
class TCheckListCsvStream final : public TCheckSink {
 public:
  TCheckListCsvStream(const TStringGrid& grid, std::function<bool(std::string_view)> sink);
  ~TCheckListCsvStream() override;
  TCheckListCsvStream(const TCheckListCsvStream&) = delete;
  TCheckListCsvStream& operator=(const TCheckListCsvStream&) = delete;

  // The files the run will list: when a name does not fit cp932, the
  // list is written in UTF-8 after a byte-order mark.
  void Listing(std::span<const std::string> paths) override;
  // The run's next row (cells in column order; the others empty).
  void Row(std::span<const TCellValue> cells, const TListedRow& row) override;
  // After the run: the rows the grid still holds (the empty last row),
  // then every byte to the sink. False when the sink refused some.
  bool Close();
  // The files the rows name, each once, in list order (complete after
  // Finish).
  const std::vector<UString>& ListedFiles() const { return m_files; }

 private:
  // Bytes gathered before they go to the sink.
  static constexpr std::size_t kFlushBytes = 1 << 20;
  struct TState;
  void Encode(int first, int last);
  void Send();
  void Listed(UStringView file);

  const TStringGrid& m_grid;
  std::function<bool(std::string_view)> m_sink;
  std::unique_ptr<TState> m_state;
  int m_next = 0;  // the grid row the next row stands for
  bool m_failed = false;
  bool m_utf8 = false;
  std::vector<UString> m_files;
};

// Every listed file's name (the file column) fits cp932.
bool NamesFitCp932(const TStringGrid& grid);

// A name in a UTF-8 list: each byte that is no UTF-8 (a name in Shift_JIS
// or EUC-JP bytes) as "\xHH", and a backslash as "\\", so that a
// spreadsheet, which would turn such bytes into U+FFFD, keeps the name.
UString EscapeListedName(UStringView name);
// The name an escaped one stands for.
UString UnescapeListedName(UStringView name);

// The whole CSV text at once.
std::string CheckListCsv(const TStringGrid& grid);

// Why a list was not read: the line (from 1) and what is wrong with it.
struct TCheckListCsvError {
  int line = 0;
  UString reason;  // in the window's words
};

// Reads a check list as the export writes it, or as a spreadsheet saves it
// back: the 14 headers on the first line, fields in double quotes or bare
// where they hold no comma, quote or line break, the trailing comma optional, CR LF or LF line breaks, cp932 or UTF-8
// after a byte-order mark, the empty last row optional. Data rows name a
// file and hold numbers where the list does.
// Read into the rows of `grid` (fresh, of the list's columns) from 1 on,
// numbered, with the empty last row a check run leaves. False with `error`
// set for anything else; the grid then holds what was read before.
bool ReadCheckListCsv(std::string_view bytes, TStringGrid& grid, TCheckListCsvError& error);

}  // namespace larkspire
