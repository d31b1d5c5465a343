// Language lookup and the folder-search test on the language table grid.
#include <gtest/gtest.h>

#include "forms/language_form.h"
#include "support/scripted_host.h"
#include "tables/language_table.h"

namespace larkspire {
namespace {

class LanguageTableTest : public ::testing::Test {
 protected:
  void SetUp() override { form.FormCreate(); }
  void SetRow(int row, UStringView flag, UStringView ext, UStringView start, UStringView end, UStringView single) {
    form.StringGrid1.SetCell(lcFlag, row, flag);
    form.StringGrid1.SetCell(lcExt, row, ext);
    form.StringGrid1.SetCell(lcBlockStart, row, start);
    form.StringGrid1.SetCell(lcBlockEnd, row, end);
    form.StringGrid1.SetCell(lcSingle, row, single);
  }

  // Members are built in this order and destroyed in reverse. The form's constructor takes the
  // host, staging and count, so they must stay declared ahead of it.
  ScriptedHost host;
  TLanguageStaging staging{};
  int count = 0;
  TForm3 form{host, staging, count};
};

// Only the last dot of the file name counts: a.b.xml is looked up as xml, while the dot in
// /x/dir.vb/README belongs to a folder and leaves the defaults.
TEST_F(LanguageTableTest, LookupOnTheBuiltInTable) {
  struct Case {
    const char* name;
    UString path;
    UString start, end, single;
  } cases[] = {
      {"plain cpp", u"/src/a/main.cpp", u"/*", u"*/", u"//"},
      {"capital extension is lower-cased", u"/src/MAIN.CPP", u"/*", u"*/", u"//"},
      {"visual basic", u"/src/form.vb", u"/*", u"*/", u"'"},
      {"xml", u"/x/a.b.xml", u"<!--", u"-->", u"//"},
      {"ruby", u"/x/t.rb", u"=begin", u"=end", u"#"},
      {"pascal", u"/x/unit1.pas", u"{", u"}", u"//"},
      {"unregistered keeps defaults", u"/x/run.sh", u"/*", u"*/", u"//"},
      {"no extension", u"/x/Makefile", u"/*", u"*/", u"//"},
      {"dot only in a folder name", u"/x/dir.vb/README", u"/*", u"*/", u"//"},
      {"hidden file is its own extension", u"/x/.rb", u"=begin", u"=end", u"#"},
      {"trailing dot", u"/x/file.", u"/*", u"*/", u"//"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TMarkerSet markers = LanguageLookup(form.StringGrid1, c.path);
    EXPECT_EQ(markers.blockStart, c.start);
    EXPECT_EQ(markers.blockEnd, c.end);
    EXPECT_EQ(markers.singleLine, c.single);
  }
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"a.xml").BlockPair(), u"<!-- -->");
}

TEST_F(LanguageTableTest, OnlyFlagOneIsActiveAndFirstMatchWins) {
  SetRow(1, u"0", u"cpp", u"A", u"B", u"C");       // inactive: skipped
  SetRow(2, u"", u"c", u"A", u"B", u"C");          // never ticked: skipped
  SetRow(15, u"1", u"cpp", u"(*", u"*)", u"--");   // second cpp entry
  SetRow(16, u"1", u"SH", u"", u"", u"#");         // capitals never match
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.cpp").blockStart, u"(*");
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.c").blockStart, u"/*");
  // The path's extension is lower-cased but the cell is not, so x.sh and x.SH both look for sh and
  // miss the cell SH.
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.sh").singleLine, u"//");
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.SH").singleLine, u"//");
  EXPECT_FALSE(IsRegisteredExtension(form.StringGrid1, u".c"));
  EXPECT_TRUE(IsRegisteredExtension(form.StringGrid1, u".cpp"));
  EXPECT_FALSE(IsRegisteredExtension(form.StringGrid1, u".sh"));
}

TEST_F(LanguageTableTest, ActiveEntryWithoutExtensionHidesTheRowsBelow) {
  SetRow(4, u"1", u"", u"A", u"B", u"C");
  // The defaults have // too, so only the registration check that follows proves that h, above row
  // 4, is still found.
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.h").singleLine, u"//");
  EXPECT_TRUE(IsRegisteredExtension(form.StringGrid1, u".h"));
  // Row 4 ends the walk before vb is reached. The result is the default //, neither the ' of vb
  // nor row 4's own C.
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.vb").singleLine, u"//");
  EXPECT_FALSE(IsRegisteredExtension(form.StringGrid1, u".vb"));
  EXPECT_FALSE(IsRegisteredExtension(form.StringGrid1, u""));
  // An inactive row without extension does not stop the walk.
  form.StringGrid1.SetCell(lcFlag, 4, u"0");
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.vb").singleLine, u"'");
  EXPECT_TRUE(IsRegisteredExtension(form.StringGrid1, u".vb"));
}

TEST_F(LanguageTableTest, MovedRowsChangePrecedence) {
  SetRow(15, u"1", u"c", u"(*", u"*)", u"--");
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.c").blockStart, u"/*");
  // The added row lost to the built-in c row above it; at row 1 it is met first and wins.
  form.StringGrid1.MoveRow(15, 1);
  EXPECT_EQ(LanguageLookup(form.StringGrid1, u"x.c").blockStart, u"(*");
}

}  // namespace
}  // namespace larkspire
