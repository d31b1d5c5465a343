// TIniFile on real files: reading hand-written files, writing in place,
// lossless values, failures.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

class IniFileTest : public ::testing::Test {
 protected:
  TempDir folder;
  // Members are initialised in declaration order, so path has to stay below folder, whose name it
  // uses. No file is there until a test writes one.
  std::string path = folder / "test.ini";
};

TEST_F(IniFileTest, ReadsAHandWrittenFile) {
  // The line ends are mixed on purpose: "\r\n", "\n" and, after QUOTED, a lone "\r", which must
  // end the line too or half would become part of that value.
  WriteBytes(path,
             "orphan=before any section\r\n"
             "; a comment line\r\n"
             "[File]\r\n"
             "  srcdir =  /home/a b  \r\n"
             "garbage line without equals\n"
             "SrcDir=second one is ignored\r\n"
             "QUOTED=\"  padded  \"\r"
             "half=\"open\r\n"
             "empty=\r\n"
             "[ words ]\r\n"
             "LIST[0]=" + EncodeCp932(u"著作権") + "\r\n"
             "[broken\r\n"
             "LIST[1]=still in words\r\n");
  const TIniFile ini(path);
  struct Case {
    const char* name;
    UString section, key, expected;
  } cases[] = {
      {"case and blanks ignored in names", u"FILE", u"SRCDIR", u"/home/a b"},
      {"quotes keep the blanks", u"file", u"quoted", u"  padded  "},
      {"a lone quote stays", u"FILE", u"HALF", u"\"open"},
      {"empty value", u"FILE", u"EMPTY", u""},
      {"cp932 text", u"WORDS", u"LIST[0]", u"著作権"},
      {"a line without closing bracket is no section", u"WORDS", u"LIST[1]", u"still in words"},
      {"key before any section", u"", u"orphan", u"fallback"},
      {"absent key", u"FILE", u"NONE", u"fallback"},
      {"absent section", u"WINDOW", u"STYLE", u"fallback"},
  };
  // The fallback is not empty, so an empty value and an absent key give different results: EMPTY
  // reads "", NONE reads "fallback".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ini.ReadString(c.section, c.key, u"fallback"), c.expected);
  }
  // Names come back in the file's order and spelling, without outer blanks. The second SrcDir adds
  // no key, "[broken" adds no section, and orphan, standing before any section, has none to be
  // listed under.
  EXPECT_EQ(ini.ReadSections(), (std::vector<UString>{u"File", u"words"}));
  EXPECT_EQ(ini.ReadSectionKeys(u"FILE"), (std::vector<UString>{u"srcdir", u"QUOTED", u"half", u"empty"}));
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsEverythingElse) {
  WriteBytes(path,
             "; keep me\r\n"
             "[FILE]\r\n"
             "SrcDir=old\r\n"
             "junk line\r\n"
             "\r\n"
             "[OTHER]\n"
             "X=1\n");
  TIniFile ini(path);
  ini.WriteString(u"file", u"SRCDIR", u"new");
  ini.WriteString(u"FILE", u"EDITOR", u"/usr/bin/vi");
  ini.WriteString(u"WINDOW", u"STYLE", u"Auric");
  // The replaced key keeps the file's spelling, SrcDir. EDITOR goes before the blank line that
  // closes its section, and WINDOW is added at the end. The bare "\n" ends of [OTHER] come out as
  // "\r\n".
  EXPECT_EQ(ReadBytes(path),
            "; keep me\r\n"
            "[FILE]\r\n"
            "SrcDir=new\r\n"
            "junk line\r\n"
            "EDITOR=/usr/bin/vi\r\n"
            "\r\n"
            "[OTHER]\r\n"
            "X=1\r\n"
            "[WINDOW]\r\n"
            "STYLE=Auric\r\n");
}

TEST_F(IniFileTest, EveryValueReadsBackUnchanged) {
  const UString values[] = {u"", u" leading", u"trailing\t", u"\"quoted\"", u"\"", u"a=b=c", u"[not a section]",
                            u"; not a comment", u"日本語のテキスト", u"ｶﾀｶﾅ"};
  {
    TIniFile ini(path);
    for (std::size_t i = 0; i < std::size(values); ++i) ini.WriteString(u"V", IntToStr(static_cast<long>(i)), values[i]);
  }
  // A second object must load the values from disk, so the check covers what the file holds and
  // not what the writer kept in memory.
  const TIniFile ini(path);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(ToUtf8(values[i]));
    // With u"absent" as the default, a lost key cannot pass for the empty first value.
    EXPECT_EQ(ini.ReadString(u"V", IntToStr(static_cast<long>(i)), u"absent"), values[i]);
  }
  EXPECT_EQ(ini.ReadSections(), std::vector<UString>{u"V"});
}

TEST_F(IniFileTest, ALineBreakInAValueCannotOpenANewKey) {
  TIniFile ini(path);
  // Each line break character becomes one blank, so "\r\n" leaves two and "\n" one: "a  [FILE]
  // EDITOR=evil".
  ini.WriteString(u"FILE", u"SRCDIR", u"a\r\n[FILE]\nEDITOR=evil");
  const TIniFile again(path);
  EXPECT_EQ(again.ReadString(u"FILE", u"SRCDIR"), u"a  [FILE] EDITOR=evil");
  EXPECT_EQ(again.ReadSectionKeys(u"FILE"), std::vector<UString>{u"SRCDIR"});
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection) {
  WriteBytes(path, "[A]\r\nk=1\r\nj=2\r\n[B]\r\nx=1\r\n[a]\r\nm=3\r\n[C]\r\ny=1\r\n");
  TIniFile ini(path);
  ini.DeleteKey(u"A", u"K");
  ini.DeleteKey(u"A", u"absent");
  ini.DeleteKey(u"absent", u"k");
  // Section names match without regard to case, so both [A] and the later [a] go, with j and m in
  // them. Deleting absent names before and after changes nothing.
  ini.EraseSection(u"A");
  ini.EraseSection(u"absent");
  EXPECT_EQ(ReadBytes(path), "[B]\r\nx=1\r\n[C]\r\ny=1\r\n");
}

TEST_F(IniFileTest, BatchedWritesGoToTheFileOnce) {
  TIniFile ini(path);
  ini.BeginUpdate();
  ini.WriteString(u"S", u"K", u"V");
  // ReadBytes gives an empty string for a file it cannot open, so this holds while the file does
  // not exist yet. The read below already sees the pending value.
  EXPECT_TRUE(ReadBytes(path).empty());
  EXPECT_EQ(ini.ReadString(u"S", u"K"), u"V");
  ini.EndUpdate();
  EXPECT_EQ(ReadBytes(path), "[S]\r\nK=V\r\n");
}

TEST_F(IniFileTest, AFailedWriteThrowsNamingTheFile) {
  const std::string blocker = folder / "plain";
  WriteBytes(blocker, "x");
  // A plain file stands where a folder is needed, so the path cannot be created, even by root.
  // Reading just gives the default; only the write throws.
  TIniFile ini(blocker + "/test.ini");
  EXPECT_EQ(ini.ReadString(u"S", u"K", u"f"), u"f");
  try {
    ini.WriteString(u"S", u"K", u"V");
    FAIL() << "no error";
  } catch (const EIniFileError& error) {
    EXPECT_NE(error.Message().find(PathToText(blocker + "/test.ini")), UString::npos);
  }
  EXPECT_EQ(ReadBytes(blocker), "x");
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  // A folder stands in for an unreadable file (tests may run as root).
  const std::string unreadable = folder / "dir.ini";
  ASSERT_TRUE(std::filesystem::create_directory(unreadable));
  TIniFile ini(unreadable);
  // The failed load stays silent here and surfaces at the first write.
  EXPECT_EQ(ini.ReadString(u"S", u"K"), u"");
  EXPECT_THROW(ini.WriteString(u"S", u"K", u"V"), EIniFileError);
  EXPECT_TRUE(std::filesystem::is_directory(unreadable));
}

}  // namespace
}  // namespace larkspire
