// Lists edited at random (rows reordered or repeated, places and markers
// moved, names changed, listed files edited to the same size and time):
// every such list is either refused whole, with nothing written, or
// converts exactly as a fresh check of the tree as it is would.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <map>
#include <random>

#include "analysis/check_list_csv.h"
#include "convert/convert_run.h"
#include "convert/list_load.h"
#include "convert_test_support.h"

namespace larkspire::test {
namespace {

namespace fs = std::filesystem;

// Every file below `root`, by its path below it.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = ReadBytes(it->path());
  return files;
}

// The list's lines (each with its CR LF).
std::vector<std::string> Lines(const std::string& csv) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at) + 2;
    lines.push_back(csv.substr(at, end - at));
    at = end;
  }
  return lines;
}

// The fields of a line the export wrote ("a","b",...,), and back.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t at = 1; at < line.size() && line[at - 1] == '"';) {
    const std::size_t end = line.find("\",", at);
    fields.push_back(line.substr(at, end - at));
    at = end + 3;
  }
  return fields;
}
std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += "\"" + field + "\",";
  return line + "\r\n";
}

class ListMutation : public ::testing::Test {
 protected:
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  std::string list = dir / "list.csv";

  void SetUp() override {
    WriteBytes(src + "/a.c", "int a; // one\n/* two */ int b;\nint c; /* three\n   more */ int d;\n// four\n");
    WriteBytes(src + "/b.js", "var x = 1; // x\nvar y = '//'; /* y */\n");
    WriteBytes(src + "/sub/c.c", "/* head */\nint e; // five\n");
  }

  // The check list of the tree as it is, every row ticked, and what a
  // convert by it writes.
  std::pair<std::string, std::map<std::string, std::string>> Fresh() {
    Rig rig;
    rig.SetFolders(src, dst);
    rig.form.BitBtn3.Click();
    const std::string csv = CheckListCsv(rig.form.StringGrid1);
    fs::remove_all(dst);
    EXPECT_EQ(ConvertRun(rig.form), TConvertResult::Finished);
    auto written = Files(dst);
    fs::remove_all(dst);
    return {csv, written};
  }

  // Loads `csv` and converts by it: nullopt when the list was refused
  // (and then nothing was written), else what was written.
  std::optional<std::map<std::string, std::string>> ConvertBy(const std::string& csv) {
    WriteBytes(list, csv);
    Rig rig;
    rig.SetFolders(src, dst);
    if (!LoadCheckListFile(rig.form, list)) {
      EXPECT_FALSE(fs::exists(dst));
      return std::nullopt;
    }
    EXPECT_EQ(ConvertRun(rig.form), TConvertResult::Finished);
    auto written = Files(dst);
    fs::remove_all(dst);
    return written;
  }
};

TEST_F(ListMutation, EveryMutatedListIsRefusedOrConvertsAsAFreshCheck) {
  const auto [csv, expected] = Fresh();
  const std::vector<std::string> lines = Lines(csv);
  ASSERT_GT(lines.size(), 4u);
  const std::vector<std::string> originals = {ReadBytes(src + "/a.c"), ReadBytes(src + "/b.js"),
                                              ReadBytes(src + "/sub/c.c")};
  std::mt19937 random(20261218);
  const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int refused = 0, converted = 0;
  for (int round = 0; round < 120; ++round) {
    // Header first, the empty row last; data rows between.
    std::vector<std::string> rows(lines.begin() + 1, lines.end() - 1);
    std::string edited;  // a listed file edited to the same size and time
    const std::size_t kind = pick(6);
    SCOPED_TRACE("round " + std::to_string(round) + ", kind " + std::to_string(kind));
    if (kind == 0) {
      std::shuffle(rows.begin(), rows.end(), random);
    } else if (kind == 1) {
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(pick(rows.size())), rows[pick(rows.size())]);
    } else if (kind == 2 || kind == 3) {
      // A place moved, or a marker swapped for another row's.
      const std::size_t at = pick(rows.size());
      std::vector<std::string> fields = Fields(rows[at]);
      if (kind == 2) {
        const std::size_t field = 3 + pick(4);  // start line .. end position
        const int by = static_cast<int>(pick(5)) - 2;
        fields[field] = std::to_string(std::max(0, std::atoi(fields[field].c_str()) + by));
      } else {
        fields[8] = Fields(rows[pick(rows.size())])[8];
      }
      rows[at] = Line(fields);
    } else if (kind == 4) {
      // A name of the file changed.
      const std::size_t at = pick(rows.size());
      std::vector<std::string> fields = Fields(rows[at]);
      const char* names[] = {"", "SJIS", "EUC", "JIS", "UTF8", "LF", "CRLF", "CR", "NONE"};
      fields[9 + pick(3)] = names[pick(std::size(names))];
      rows[at] = Line(fields);
    } else {
      // A file edited to the same size, its time put back: one byte of
      // the text moved, or a letter changed.
      const std::size_t file = pick(3);
      const std::string path = src + (file == 0 ? "/a.c" : file == 1 ? "/b.js" : "/sub/c.c");
      struct stat before {};
      ::stat(path.c_str(), &before);
      std::string bytes = originals[file];
      const std::size_t at = pick(bytes.size() - 1);
      if (pick(2) == 0) std::swap(bytes[at], bytes[at + 1]);
      else if (bytes[at] >= 'a' && bytes[at] <= 'y') ++bytes[at];
      WriteBytes(path, bytes);
      const struct utimbuf times{before.st_atime, before.st_mtime};
      ::utime(path.c_str(), &times);
      edited = path;
    }
    std::string mutated = lines.front();
    for (const std::string& row : rows) mutated += row;
    mutated += lines.back();
    const auto written = ConvertBy(mutated);
    if (written) {
      ++converted;
      // What a fresh check of the tree as it is now converts to.
      EXPECT_EQ(*written, edited.empty() ? expected : Fresh().second);
    } else {
      ++refused;
    }
    if (!edited.empty()) {
      struct stat before {};
      ::stat(edited.c_str(), &before);
      WriteBytes(edited, originals[edited.ends_with("a.c") ? 0 : edited.ends_with("b.js") ? 1 : 2]);
      const struct utimbuf times{before.st_atime, before.st_mtime};
      ::utime(edited.c_str(), &times);
    }
  }
  // Both outcomes were met: the mutations are neither all harmless nor all
  // refused.
  EXPECT_GT(refused, 0);
  EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace larkspire::test
