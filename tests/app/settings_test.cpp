// The settings file: reading and writing its layout on real files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/settings.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A language table grid as the dialog holds it: 8 columns, 100 rows.
struct LanguageGrid {
  TStringGrid grid{u"StringGrid1", 8, 100};
  // Columns 2 to 7 become CHECK, EXT, LANGUAGE, MLSTWD, MLEDWD and SGLWD of one [LNGTYPn] section.
  // Tests count rows from 1, and row 1 is written as LNGTYP0.
  void Set(int row, UStringView flag, UStringView ext, UStringView language = u"L") {
    grid.SetCell(2, row, flag);
    grid.SetCell(3, row, ext);
    grid.SetCell(4, row, language);
    grid.SetCell(5, row, u"/*");
    grid.SetCell(6, row, u"*/");
    grid.SetCell(7, row, u"//");
  }
};

class SettingsTest : public ::testing::Test {
 protected:
  // The settings only point at the fixture's list and the caller's grid, so a temporary
  // LanguageGrid{} is enough: it lives until the call returns. Fields not set here leave their
  // keys empty (SAVEDIR, EDITOR) or out of the file (LEFT, JOBS).
  void Write(const std::vector<UString>& lines, const LanguageGrid& table) {
    exclusion.Lines() = lines;
    TSettingsWrite settings;
    settings.srcDir = u"/src";
    settings.exclusion = &exclusion;
    settings.languageTable = &table.grid;
    WriteSettings(path, settings);
  }

  TempDir folder;
  // Built from folder, so it must stay declared after it. Tests may point it elsewhere before they
  // call Write.
  std::string path = folder / "Larkspire.ini";
  TStringList exclusion;
};

TEST_F(SettingsTest, NoFileReadsAsEmpty) {
  for (const std::string& p : {path, std::string()}) {
    const TSettingsRead read = ReadSettings(p);
    EXPECT_TRUE(read.srcDir.empty() && read.saveDir.empty() && read.editor.empty() && read.compare.empty());
    EXPECT_TRUE(read.style.empty());
    EXPECT_TRUE(read.exclusion.empty());
    EXPECT_EQ(read.languageCount, 0);
  }
}

TEST_F(SettingsTest, RoundTripWithJapaneseText) {
  LanguageGrid table;
  table.Set(1, u"1", u"cpp", u"C/C++");
  table.Set(2, u"0", u"pas", u"パスカル");
  // The last entry has a blank at each end and must come back with both, although a plain value
  // such as "srcdir = /a " is read trimmed.
  exclusion.Lines() = {u"著作権", u"TODO 後で", u" 前後に空白 "};
  TSettingsWrite settings{u"/home/太郎/元", u"/home/太郎/先", u"/usr/bin/gedit", u"/usr/bin/meld", u"Carbon",
                          &exclusion, &table.grid, std::nullopt, std::nullopt, std::nullopt};
  WriteSettings(path, settings);

  const std::string bytes = ReadBytes(path);
  // The first line feed must be the one in the first CR LF pair; a bare line feed before it would
  // make the left side smaller.
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);  // CR LF lines
  EXPECT_NE(bytes.find(EncodeCp932(u"SRCDIR=/home/太郎/元\r\n")), std::string::npos);  // cp932, not UTF-8

  const TSettingsRead read = ReadSettings(path);
  EXPECT_EQ(read.srcDir, u"/home/太郎/元");
  EXPECT_EQ(read.saveDir, u"/home/太郎/先");
  EXPECT_EQ(read.editor, u"/usr/bin/gedit");
  EXPECT_EQ(read.compare, u"/usr/bin/meld");
  EXPECT_EQ(read.style, u"Carbon");
  EXPECT_EQ(read.exclusion, exclusion.Lines());
  ASSERT_EQ(read.languageCount, 2);
  // Language fields come back as cp932 bytes, not as UString, in the order CHECK, EXT, LANGUAGE,
  // MLSTWD, MLEDWD, SGLWD.
  EXPECT_EQ(read.languages[0].fields, (std::array<std::string, 6>{"1", "cpp", "C/C++", "/*", "*/", "//"}));
  EXPECT_EQ(read.languages[1].fields[2], EncodeCp932(u"パスカル"));
  EXPECT_EQ(read.languages[1].fields[0], "0");
}

TEST_F(SettingsTest, FileLayoutAndOrder) {
  LanguageGrid table;
  table.Set(1, u"1", u"c");
  Write({u"a"}, table);
  // Compares the whole file, so a new, moved or renamed key fails here. Keys without a value are
  // still written, while [OPTION] and the window's four numbers are left out because they were not
  // set.
  EXPECT_EQ(ReadBytes(path),
            "[FILE]\r\nSRCDIR=/src\r\nSAVEDIR=\r\nEDITOR=\r\nCOMPARE=\r\n"
            "[WINDOW]\r\nSTYLE=\r\n"
            "[WORDS]\r\nLIST[0]=a\r\n"
            "[LNGTYP0]\r\nCHECK=1\r\nEXT=c\r\nLANGUAGE=L\r\nMLSTWD=/*\r\nMLEDWD=*/\r\nSGLWD=//\r\n");
}

// The window's place: written after STYLE when known, read back only when
// all four keys are whole numbers and the size is positive.
TEST_F(SettingsTest, WindowPlaceRoundTripAndBadValues) {
  TSettingsWrite settings;
  // A negative position is valid and must survive; only width and height have to be positive.
  settings.window = TWindowPlace{-20, 40, 1300, 900};
  WriteSettings(path, settings);
  EXPECT_NE(ReadBytes(path).find("[WINDOW]\r\nSTYLE=\r\nLEFT=-20\r\nTOP=40\r\nWIDTH=1300\r\nHEIGHT=900\r\n"),
            std::string::npos);
  const auto read = ReadSettings(path).window;
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->left, -20);
  EXPECT_EQ(read->height, 900);
  const struct {
    const char* name;
    const char* keys;
  } bad[] = {{"a key missing", "LEFT=1\r\nTOP=2\r\nWIDTH=3\r\n"},
             {"not a number", "LEFT=1\r\nTOP=x\r\nWIDTH=3\r\nHEIGHT=4\r\n"},
             {"trailing text", "LEFT=1\r\nTOP=2\r\nWIDTH=3px\r\nHEIGHT=4\r\n"},
             {"no size", "LEFT=1\r\nTOP=2\r\nWIDTH=0\r\nHEIGHT=4\r\n"}};
  // Each case breaks one condition and keeps the other keys good. "3px" would pass a parser that
  // stops at the first character that is no digit, so the reader has to check the whole value.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, std::string("[WINDOW]\r\n") + c.keys);
    EXPECT_FALSE(ReadSettings(path).window.has_value());
  }
}

TEST_F(SettingsTest, JobsRoundTripAndBadValues) {
  TSettingsWrite settings;
  settings.jobs = 3;
  WriteSettings(path, settings);
  EXPECT_NE(ReadBytes(path).find("[OPTION]\r\nJOBS=3\r\n"), std::string::npos);
  EXPECT_EQ(ReadSettings(path).jobs, 3);
  // Anything but a whole number from 1 to 64 means one thread per core.
  for (const char* value : {"0", "65", "-2", "4x", "04", "", " "}) {
    // 0 and 65 lie just outside the range. "04" is refused although its number would fit, so a
    // leading zero does not count as a whole number here.
    SCOPED_TRACE(value);
    WriteBytes(path, std::string("[OPTION]\r\nJOBS=") + value + "\r\n");
    EXPECT_EQ(ReadSettings(path).jobs, 0);
  }
  // The upper limit itself is accepted, and section and key are found without regard to case.
  WriteBytes(path, "[option]\r\njobs=64\r\n");
  EXPECT_EQ(ReadSettings(path).jobs, 64);
}

TEST_F(SettingsTest, AnEmptyLineEndsTheListAtTheNextStart) {
  // The writer stores all three lines under their own index, but the reader stops at the first
  // empty value, so "three" stays in the file and is not read back.
  Write({u"one", u"", u"three"}, LanguageGrid{});
  EXPECT_NE(ReadBytes(path).find("LIST[1]=\r\nLIST[2]=three\r\n"), std::string::npos);
  EXPECT_EQ(ReadSettings(path).exclusion, std::vector<UString>{u"one"});
}

TEST_F(SettingsTest, AllStringsAreWrittenAndTwoThousandReadBack) {
  std::vector<UString> lines;
  // 300 more than the reader takes: LIST[0] to LIST[2299] are written, LIST[0] to LIST[1999] are
  // read, so the last word read is word1999.
  for (int i = 0; i < 2300; ++i) lines.push_back(u"word" + IntToStr(i));
  Write(lines, LanguageGrid{});
  EXPECT_EQ(TIniFile(path).ReadString(u"WORDS", u"LIST[2299]"), u"word2299");
  const TSettingsRead read = ReadSettings(path);
  ASSERT_EQ(read.exclusion.size(), 2000u);
  EXPECT_EQ(read.exclusion.back(), u"word1999");
}

TEST_F(SettingsTest, LanguageRowsWithoutFlagAreSkippedAndEmptyExtensionEndsTheTable) {
  LanguageGrid table;
  // Row 1 becomes LNGTYP0. Row 2 has no flag and uses up no number, so row 3 is LNGTYP1, row 4
  // LNGTYP2 and row 5 LNGTYP3. The reader stops at LNGTYP2 for its empty EXT and reports 2
  // languages, although LNGTYP3 is in the file.
  table.Set(1, u"1", u"c");
  table.Set(2, u"", u"skipped");
  table.Set(3, u"0", u"h");
  table.Set(4, u"1", u"");
  table.Set(5, u"1", u"after");
  Write({}, table);
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(u"LNGTYP1", u"EXT"), u"h");
  EXPECT_EQ(ini.ReadString(u"LNGTYP2", u"CHECK"), u"1");
  EXPECT_EQ(ini.ReadString(u"LNGTYP3", u"EXT"), u"after");
  const TSettingsRead read = ReadSettings(path);
  ASSERT_EQ(read.languageCount, 2);
  EXPECT_EQ(read.languages[1].fields[1], "h");
}

TEST_F(SettingsTest, AShorterListLeavesNoStaleKeys) {
  // A comment line and a foreign section stand in the file before the first write; both must
  // outlive two rewrites.
  WriteBytes(path, "; my notes\r\n[CUSTOM]\r\nkeep=1\r\n");
  LanguageGrid longTable;
  for (int row = 1; row <= 5; ++row) longTable.Set(row, u"1", u"e" + IntToStr(row));
  Write({u"a", u"b", u"c", u"d"}, longTable);
  LanguageGrid shortTable;
  shortTable.Set(1, u"1", u"x");
  Write({u"z"}, shortTable);

  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadSectionKeys(u"WORDS"), std::vector<UString>{u"LIST[0]"});
  // The second write has to drop LNGTYP1 to LNGTYP4 left by the longer table. CUSTOM stays first
  // because existing sections keep their place.
  EXPECT_EQ(ini.ReadSections(), (std::vector<UString>{u"CUSTOM", u"FILE", u"WINDOW", u"WORDS", u"LNGTYP0"}));
  EXPECT_EQ(ini.ReadString(u"CUSTOM", u"keep"), u"1");
  EXPECT_EQ(ReadBytes(path).rfind("; my notes\r\n", 0), 0u);
  const TSettingsRead read = ReadSettings(path);
  EXPECT_EQ(read.exclusion, std::vector<UString>{u"z"});
  EXPECT_EQ(read.languageCount, 1);
}

TEST_F(SettingsTest, BadInputIsToleratedByTheReader) {
  // The undecodable first line and the line without "=" are passed over. EXT before CHECK still
  // fills the fixed field order, keys that are absent give empty fields, and LIST[1] without
  // LIST[0] gives an empty list because reading starts at index 0.
  WriteBytes(path,
             "\xFF\xFE garbage \x81\r\n"
             "[file]\r\n"
             "srcdir = /a \r\n"
             "nonsense\r\n"
             "[LNGTYP0]\r\n"
             "ext=cpp\r\n"
             "check=1\r\n"
             "[LNGTYP2]\r\n"          // LNGTYP1 missing: the table ends
             "EXT=vb\r\n"
             "[WORDS]\r\n"
             "LIST[1]=no LIST[0]\r\n");
  const TSettingsRead read = ReadSettings(path);
  EXPECT_EQ(read.srcDir, u"/a");
  EXPECT_TRUE(read.exclusion.empty());
  ASSERT_EQ(read.languageCount, 1);
  EXPECT_EQ(read.languages[0].fields, (std::array<std::string, 6>{"1", "cpp", "", "", "", ""}));
}

TEST_F(SettingsTest, StagingFieldsAreCutAt63BytesOnACharacterBoundary) {
  // あ takes two bytes in cp932. After "a", 31 pairs fit exactly: 1 + 62 = 63. After "ab", 30 pairs
  // make 62 and the 63rd byte would be half a character, so it is dropped.
  struct Case {
    const char* name;
    UString value;
    std::size_t bytes;
  } cases[] = {
      {"ascii", UString(70, u'x'), 63},
      {"odd start keeps the last pair", u"a" + UString(40, u'あ'), 63},
      {"even start drops a split pair", u"ab" + UString(40, u'あ'), 62},
      {"exactly 63", UString(63, u'y'), 63},
      {"short", u"あい", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = CutCp932(c.value, kStagingFieldBytes);
    EXPECT_EQ(cut.size(), c.bytes);
    EXPECT_EQ(cut, EncodeCp932(c.value).substr(0, c.bytes));
  }
  LanguageGrid table;
  // The same limit through the file: "a" and 40 pairs are 81 bytes, and reading gives back "a" and
  // 31 pairs.
  table.Set(1, u"1", u"c", u"a" + UString(40, u'あ'));
  Write({}, table);
  EXPECT_EQ(ReadSettings(path).languages[0].fields[2], EncodeCp932(u"a" + UString(31, u'あ')));
}

TEST_F(SettingsTest, AFailedWriteThrowsAndChangesNothing) {
  // A plain file stands where the settings folder would have to be, so neither the folder nor the
  // file can be created, whatever rights the test runs with.
  const std::string blocker = folder / "plain";
  WriteBytes(blocker, "x");
  path = blocker + "/Larkspire.ini";
  try {
    Write({u"a"}, LanguageGrid{});
    FAIL() << "no error";
  } catch (const EIniFileError& error) {
    // The message has to name the path, so that the user can tell which file failed.
    EXPECT_NE(error.Message().find(PathToText(path)), UString::npos);
  }
  EXPECT_EQ(ReadBytes(blocker), "x");
}

TEST_F(SettingsTest, WritingCreatesTheSettingsFolder) {
  // Neither config nor config/larkspire exists yet; the writer has to make both levels.
  path = folder / "config/larkspire/Larkspire.ini";
  Write({u"a"}, LanguageGrid{});
  EXPECT_EQ(ReadSettings(path).srcDir, u"/src");
}

// Sets or, with a null value, removes an environment variable for one scope. The destructor puts
// back the earlier state, so later tests in the same process don't see the change.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    // An empty m_old means the variable did not exist, which is not the same as an empty value, so
    // it is removed again.
    if (m_old) ::setenv(m_name, m_old->c_str(), 1);
    else ::unsetenv(m_name);
  }

 private:
  // Not copied: the name must outlive the object, as the string literals used here do.
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST_F(SettingsTest, SettingsPathBesideTheProgramOrInTheConfigFolder) {
  EXPECT_EQ(DefaultSettingsPath(folder.Path() + "/"), folder / "Larkspire.ini");
  // A program folder that cannot be written (here: one that does not exist).
  const std::string missing = folder / "no/such/";
  {
    // An absolute XDG_CONFIG_HOME is used as it is, even though the xdg folder has not been
    // created.
    ScopedEnv xdg("XDG_CONFIG_HOME", (folder / "xdg").c_str());
    EXPECT_EQ(DefaultSettingsPath(missing), folder / "xdg/larkspire/Larkspire.ini");
  }
  {
    // A relative XDG_CONFIG_HOME is passed over, and the path falls back to .config under HOME.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv home("HOME", (folder / "home").c_str());
    EXPECT_EQ(DefaultSettingsPath(missing), folder / "home/.config/larkspire/Larkspire.ini");
  }
}

}  // namespace
}  // namespace larkspire
