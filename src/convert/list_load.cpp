#include "convert/list_load.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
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

}  // namespace

bool LoadCheckListFile(TForm1Controls& form, const std::string& path) {
  if (form.RunInProgress()) return false;
  const UString pathText = PathToText(path);
  std::string bytes;
  if (!FileExists(path) || !ReadFileBytes(path, bytes, kListLimit))
    return Refuse(form, FormatMessage(msg::kListUnreadable, {pathText}) + u"\n" + PathToText(ErrnoText(errno)));
  // Read aside: a list refused changes nothing.
  TStringGrid& grid = form.StringGrid1;
  TStringGrid read(u"", grid.ColCount(), 2);
  TCheckListCsvError error;
  if (!ReadCheckListCsv(bytes, read, error))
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
  previous = {};
  for (int row = 1; row <= rowCount; ++row) {
    const UStringView file = read.CellView(colFile, row);
    if (row > 1 && file == previous) continue;
    previous = file;
    const FileStamp stamp = GetFileStamp(TextToPath(file));
    const UString size = stamp.exists ? IntToStr(stamp.size) : UString();
    const UString time = stamp.exists ? PathToText(FileAgeText(stamp)) : UString();
    if (!stamp.regular || read.CellView(colModified, row) != time || read.CellView(colSize, row) != size)
      return Refuse(form, FormatMessage(msg::kListStale, {UString(file), time, size}));
  }

  // The header stays the window's, and an empty list leaves row 1's number
  // as emptying the list does.
  UStringView header[kCheckListColumns];
  const std::size_t headers = grid.RowViews(0, header, kCheckListColumns);
  for (std::size_t col = 0; col < headers; ++col) read.SetCell(static_cast<int>(col), 0, header[col]);
  if (rowCount == 0) read.SetCell(colNo, 1, grid.CellView(colNo, 1));
  grid.TakeRows(read);
  // What the check read of each file is not known; the times and sizes
  // above are what the convert run compares.
  form.checkedFiles.clear();
  form.listSafeLexing = form.SafeLexing();
  form.Log(FormatMessage(msg::kListLoaded, {pathText, IntToStr(rowCount)}));
  return true;
}

}  // namespace larkspire
