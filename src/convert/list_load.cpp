#include "convert/list_load.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <cerrno>
#include <memory>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "analysis/check_list_json.h"
#include "analysis/file_scan.h"
#include "analysis/line_ops.h"
#include "analysis/scan_prefetch.h"
#include "convert/convert_job.h"
#include "platform/read_ahead.h"
#include "forms/messages.h"
#include "platform/files.h"

namespace larkspire {

namespace msg = messages;

namespace {

// Check lists are small next to the tree they describe; a larger file is
// no list.
constexpr std::size_t kListLimit = std::size_t{1} << 31;

// Answers whether a listed path names something below `folder` as the
// check run spells it (the folder text, a separator, the rest), with no
// "." or ".." in the rest, and lies in the folder or one of its
// subfolders. A list names each file on many rows and each folder for many
// files: the folder is resolved once, and each folder a file is in once.
class TBelowFolder {
 public:
  explicit TBelowFolder(UStringView folder) : m_folder(folder) {
    std::error_code error;
    m_base = std::filesystem::weakly_canonical(TextToPath(folder), error);
    m_baseResolved = !error;
  }

  bool operator()(UStringView path) {
    const UStringView folder = m_folder;
    if (folder.empty() || path.size() <= folder.size() || !StartsWith(path, folder)) return false;
    if (folder.back() != u'/' && path[folder.size()] != u'/') return false;
    UStringView rest = path.substr(folder.size());
    while (!rest.empty()) {
      while (!rest.empty() && rest.front() == u'/') rest.remove_prefix(1);
      const UStringView part = rest.substr(0, rest.find(u'/'));
      if (part == u"." || part == u"..") return false;
      rest.remove_prefix(part.size());
    }
    if (!m_baseResolved) return false;
    // The folder holding the file, links followed: a link to a folder
    // elsewhere is never searched by a check. A link to a file is listed
    // like a file, wherever it leads.
    const std::string directory = ExtractFileDir(TextToPath(path));
    const auto [known, added] = m_directories.try_emplace(directory, false);
    if (added) {
      std::error_code error;
      const auto real = std::filesystem::weakly_canonical(directory, error);
      const auto relative = real.lexically_relative(m_base);
      known->second = !error && !relative.empty() && *relative.begin() != "..";
    }
    return known->second;
  }

 private:
  const UString m_folder;
  std::filesystem::path m_base;
  bool m_baseResolved = false;
  std::unordered_map<std::string, bool> m_directories;
};

bool Refuse(TForm1Controls& form, const UString& message) {
  const UString text = message + msg::kListNotLoadedSuffix;
  form.Log(message);
  form.host.MessageBox(text, kApplicationTitle, TMsgButtons::OK, TMsgIcon::Warning);
  return false;
}

// Where a row says its comment is, what the cut of the row uses: the
// marker as an index into the file's markers.
struct TPlace {
  int startLine, endLine, startPos, endPos;
  std::uint32_t marker;
  auto operator<=>(const TPlace&) const = default;
};

// The comments found in one file, in file order, with the row of the list
// that names each (0 for none yet).
class TFoundPlaces {
 public:
  void Add(const TListedRow& row) { m_places.push_back({PlaceOf(row), 0, row.kept}); }
  // The comment `row` names: its index, or nullopt. Rows in the file's
  // order are matched one after the other; others are looked up.
  std::optional<std::size_t> Find(const TListedRow& row) {
    const auto marker = std::ranges::find(m_markers, row.marker);
    if (marker == m_markers.end()) return std::nullopt;
    const TPlace place{row.startLine, row.endLine, row.startPos, row.endPos,
                       static_cast<std::uint32_t>(marker - m_markers.begin())};
    if (m_next < m_places.size() && m_places[m_next].place == place) return m_next++;
    if (m_sorted.empty()) {
      m_sorted.resize(m_places.size());
      for (std::size_t i = 0; i < m_sorted.size(); ++i) m_sorted[i] = i;
      std::ranges::sort(m_sorted, {}, [this](std::size_t i) { return m_places[i].place; });
    }
    const auto at = std::ranges::lower_bound(m_sorted, place, {}, [this](std::size_t i) { return m_places[i].place; });
    if (at == m_sorted.end() || m_places[*at].place != place) return std::nullopt;
    return *at;
  }
  int& ListRow(std::size_t index) { return m_places[index].row; }
  // Why the check keeps the comment unticked (empty: it does not).
  UStringView Kept(std::size_t index) const { return m_places[index].kept; }

 private:
  TPlace PlaceOf(const TListedRow& row) {
    auto marker = std::ranges::find(m_markers, row.marker);
    if (marker == m_markers.end()) marker = m_markers.emplace(marker, row.marker);
    return {row.startLine, row.endLine, row.startPos, row.endPos,
            static_cast<std::uint32_t>(marker - m_markers.begin())};
  }
  struct TFound {
    TPlace place;
    int row;
    UStringView kept;  // a reason of the working-comment table
  };
  std::vector<UString> m_markers;
  std::vector<TFound> m_places;
  std::vector<std::size_t> m_sorted;
  std::size_t m_next = 0;
};

// One listed file: its rows in list order (grid rows of the list read).
struct TListedFile {
  UStringView path;
  std::vector<int> rows;
};

// The files of the list in the order they first appear, each with its
// rows, wherever they stand.
std::vector<TListedFile> ListedFilesOf(const TStringGrid& read, int rowCount) {
  std::vector<TListedFile> files;
  std::unordered_map<UStringView, std::size_t> index;
  for (int row = 1; row <= rowCount; ++row) {
    const UStringView file = read.CellView(colFile, row);
    const auto [known, added] = index.try_emplace(file, files.size());
    if (added) files.push_back({file, {}});
    files[known->second].rows.push_back(row);
  }
  return files;
}

// Why the listed rows of `file` are not those of the file as the check
// reads it now (`input`, walked with the list's reading); empty when every
// row is a comment found there, with the file's names; else `line` is the
// list line at fault. With `keepWorkingOf`, each unticked row that the
// check keeps as a working comment goes to `kept` with its reason (a list
// saved to CSV does not carry it).
UString RowsMismatch(const TStringGrid& read, const TListedFile& file, const TScanInput& input,
                     const TLexicalProfile* keepWorkingOf, std::vector<std::pair<int, UStringView>>& kept, int& line) {
  namespace msg = messages;
  line = file.rows.front() + 1;
  if (!input.loaded || !input.markers || input.loaded->rawBytes.empty()) {
    const UString reason = input.error != 0                 ? FromUtf8(ErrnoText(input.error))
                           : input.stamp.size > kMaxScanBytes ? UString(msg::kLogTooLarge).substr(2)
                                                              : UString(msg::kReasonEmpty);
    return FormatMessage(msg::kListNotScannable, {reason});
  }
  TFoundPlaces found;
  UString encoding, lineBreak, eof;
  bool first = true;
  const bool whole = RowsOfWalk(
      input,
      [&](const TListedRow& row) {
        if (first) {
          first = false;
          encoding.assign(row.encoding);
          lineBreak.assign(row.lineBreak);
          eof.assign(row.eof);
        }
        found.Add(row);
      },
      keepWorkingOf);
  if (!whole) return FormatMessage(msg::kListNotScannable, {UString(msg::kAborted)});
  UStringView cell[kCheckListColumns];
  for (const int row : file.rows) {
    line = row + 1;
    const TListedRow listed = ListedRowAt(read, row, cell);
    const std::pair<int, const UString*> names[] = {
        {colEncoding, &encoding}, {colLineBreak, &lineBreak}, {colEof, &eof}};
    for (const auto& [col, now] : names) {
      if (cell[col] != *now)
        return FormatMessage(msg::kListFactDiffers, {kCheckListHeaders[static_cast<std::size_t>(col)], *now});
    }
    const std::optional<std::size_t> place = found.Find(listed);
    if (!place) return msg::kListNoSuchComment;
    if (found.ListRow(*place) != 0) return msg::kListRowTwice;
    found.ListRow(*place) = row;
    if (!listed.ticked && !found.Kept(*place).empty()) kept.emplace_back(row, found.Kept(*place));
  }
  return {};
}

}  // namespace

bool LoadCheckListFile(TForm1Controls& form, const std::string& path, TCheckSink* follower) {
  if (form.RunInProgress()) return false;
  const UString pathText = PathToText(path);
  std::string bytes;
  // A folder is named as one (errno may hold anything from before).
  errno = DirectoryExists(path) ? EISDIR : 0;
  if (errno != 0 || !FileExists(path) || !ReadFileBytes(path, bytes, kListLimit))
    return Refuse(form, FormatMessage(msg::kListUnreadable, {pathText}) + u"\n" + PathToText(ErrnoText(errno)));
  // Read aside: a list refused changes nothing.
  TStringGrid& grid = form.StringGrid1;
  TStringGrid read(u"", grid.ColCount(), 2);
  TCheckListCsvError error;
  // JSON lines (check --format jsonl) begin with an object.
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  const bool jsonLines = first != std::string::npos && bytes[first] == '{';
  if (!(jsonLines ? ReadCheckListJsonLines(bytes, form.Edit1.Text(), read, error) : ReadCheckListCsv(bytes, read, error)))
    return Refuse(form, FormatMessage(msg::kListBadLine, {pathText, IntToStr(error.line), error.reason}));
  const int rowCount = read.RowCount() - 2;

  const UString source = form.Edit1.Text();
  // Every row first, then every file: nothing is taken from a list that
  // names a single file it must not.
  TBelowFolder belowSource(source);
  UStringView previous;
  for (int row = 1; row <= rowCount; ++row) {
    const UStringView file = read.CellView(colFile, row);
    if (row > 1 && file == previous) continue;
    previous = file;
    if (!belowSource(file))
      return Refuse(form, FormatMessage(msg::kListOutsideSource, {pathText, IntToStr(row + 1), UString(file)}));
  }
  // Every listed file as the check reads it now, on workers: its time and
  // size as listed (to the minute when the list has lost the seconds), and
  // each of its rows a comment found there by this reading, so a cut never
  // lands where no comment is. What was read is what the run then expects.
  const std::vector<TListedFile> files = ListedFilesOf(read, rowCount);
  const unsigned workers = WorkerCount(form.jobs);
  const std::span<const UString> excluded = ExclusionStrings(form);
  const auto exclusions = std::make_shared<const std::vector<UString>>(excluded.begin(), excluded.end());
  std::vector<TScanRequest> requests;
  requests.reserve(files.size());
  for (const TListedFile& file : files) {
    const TReading reading = ReadingFor(form, file.path, form.SafeLexing());
    requests.push_back({TextToPath(file.path), reading.markers, reading.lexing, exclusions, follower});
  }
  TScanPrefetcher prefetcher(std::move(requests), std::max<std::size_t>(16, 4 * std::size_t{workers}), workers);
  std::unordered_map<UString, TCheckedFile> checked;
  // Each unticked row the check keeps as a working comment, with why: set
  // once every file is through (a write may move the cells viewed above).
  std::vector<std::pair<int, UStringView>> kept, keptRows;
  for (const TListedFile& file : files) {
    form.host.ProcessMessages();
    if (form.abortFlag != 0) {
      form.Log(msg::kAborted);
      return false;
    }
    TScanInput input = prefetcher.Take(TextToPath(file.path));
    const FileStamp& stamp = input.stamp;
    const TListedStamp now(stamp);
    for (const int row : file.rows) {
      if (!stamp.regular || !now.Shows(read.CellView(colModified, row), read.CellView(colSize, row)))
        return Refuse(form, FormatMessage(msg::kListStale, {UString(file.path), now.time, now.size}));
    }
    int line = 0;
    kept.clear();
    const TLexicalProfile* keepWorkingOf =
        form.KeepWorkingComments() ? SafeLexingFor(form, file.path).profile : nullptr;
    if (const UString reason = RowsMismatch(read, file, input, keepWorkingOf, kept, line); !reason.empty())
      return Refuse(form, FormatMessage(msg::kListRowNotInFile, {pathText, IntToStr(line), UString(file.path), reason}));
    keptRows.insert(keptRows.end(), kept.begin(), kept.end());
    const UString filePath(file.path);
    checked[filePath] = {stamp, input.contentHash};
    if (follower) {
      follower->BeginFile(filePath);
      UStringView cell[kCheckListColumns];
      auto keptRow = kept.begin();
      for (const int row : file.rows) {
        TListedRow listed = ListedRowAt(read, row, cell);
        if (keptRow != kept.end() && keptRow->first == row) listed.kept = (keptRow++)->second;
        follower->Row({}, listed);
      }
      follower->EndFile(filePath, input);
    }
  }
  if (follower) follower->Finish(true);
  for (const auto& [row, why] : keptRows) read.SetCell(colRun, row, why);

  // The header stays the window's, and an empty list leaves row 1's number
  // as emptying the list does.
  UStringView header[kCheckListColumns];
  const std::size_t headers = grid.RowViews(0, header, kCheckListColumns);
  for (std::size_t col = 0; col < headers; ++col) read.SetCell(static_cast<int>(col), 0, header[col]);
  if (rowCount == 0) read.SetCell(colNo, 1, grid.CellView(colNo, 1));
  grid.TakeRows(read);
  form.checkedFiles = std::move(checked);
  form.listSafeLexing = form.SafeLexing();
  form.Log(FormatMessage(msg::kListLoaded, {pathText, IntToStr(rowCount)}));
  return true;
}

}  // namespace larkspire
