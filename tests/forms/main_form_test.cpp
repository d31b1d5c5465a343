// The main window's controls as designed, and the named accessors through
// which the runs read its option boxes.
#include "forms/main_form.h"

#include <gtest/gtest.h>

#include "support/scripted_host.h"

namespace larkspire {
namespace {

// The controls are plain models that need a host but no window, so the designed state can be read
// straight after construction. The host is declared first because the form is built from it and
// must be gone before it.
class MainFormTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  TForm1Controls form{host};
};

TEST_F(MainFormTest, ControlsAsDesigned) {
  EXPECT_EQ(form.ClientWidth(), 1184);
  EXPECT_EQ(form.ClientHeight(), 862);
  EXPECT_TRUE(form.BitBtn3.Default);
  EXPECT_EQ(form.BitBtn3.Caption(), u"ファイルチェック");
  EXPECT_EQ(form.BitBtn5.ButtonKind, TButton::Kind::Abort);
  EXPECT_EQ(form.BitBtn9.Caption(), u"拡張子と言語の設定");
  EXPECT_TRUE(form.ComboBox1.Sorted);
  EXPECT_FALSE(form.Memo2.WordWrap);
  EXPECT_FALSE(form.Memo3.WordWrap);
  EXPECT_TRUE(form.Edit1.ImeOff && form.Edit2.ImeOff);
  EXPECT_EQ(form.Edit3.Hint(), u"gedit、kate、mousepadなどをお勧めします。 (/usr/bin/gedit など)");
  EXPECT_EQ(form.Edit4.Hint(), u"meld、kdiff3などをお勧めします。 (/usr/bin/meld など)");
  EXPECT_EQ(form.CheckBox7.Hint(), u"/---------\u3000などに挟まれたコメント行は残します [ / - = * など]");
  // Safe lexing and keeping working comments are on from the start.
  const bool ticked[] = {true, true, true, false, true, false, false, false, false, true, false, true, false, true};
  // Runs in the order of the ticked array, so index i is CheckBox(i + 1): ticked[11] is true and
  // belongs to CheckBox12. A new box needs an entry in both arrays at the same place.
  const TCheckBox* boxes[] = {&form.CheckBox1, &form.CheckBox2, &form.CheckBox3,  &form.CheckBox4,
                              &form.CheckBox5, &form.CheckBox6, &form.CheckBox7,  &form.CheckBox8,
                              &form.CheckBox9, &form.CheckBox10, &form.CheckBox11, &form.CheckBox12,
                              &form.CheckBox13, &form.CheckBox14};
  for (std::size_t i = 0; i < std::size(boxes); ++i) {
    SCOPED_TRACE(ToUtf8(boxes[i]->Name()));
    EXPECT_EQ(boxes[i]->Checked(), ticked[i]);
  }
  // Points to the common base, so that grid, memos, buttons and edits share one table. The numbers
  // fit together: Memo2 ends at 455 + 170 = 625 and Memo3 starts 6 below it, Memo1 and Memo3 both
  // end at 825, and the status bar ends at 831 + 31 = 862, the client height. Moving one control
  // usually means moving its neighbours.
  struct Bounds {
    const TControl* control;
    int left, top, width, height;
  } bounds[] = {
      {&form.StringGrid1, 8, 171, 1208, 278}, {&form.Memo1, 8, 455, 434, 370}, {&form.Memo2, 448, 455, 768, 170},
      {&form.Memo3, 448, 631, 768, 194},      {&form.StatusBar1, 0, 831, 1184, 31},
      {&form.BitBtn6, 413, 8, 129, 34},       {&form.Edit3, 680, 64, 386, 21},
      // The one free place among the option boxes.
      {&form.CheckBox12, 8, 125, 156, 17},
      // A row of their own at the spacing of the others, above the grid.
      {&form.CheckBox13, 8, 148, 156, 17},
      {&form.CheckBox14, 168, 148, 250, 17},
  };
  for (const auto& b : bounds) {
    SCOPED_TRACE(ToUtf8(b.control->Name()));
    EXPECT_EQ(b.control->Left(), b.left);
    EXPECT_EQ(b.control->Top(), b.top);
    EXPECT_EQ(b.control->Width(), b.width);
    EXPECT_EQ(b.control->Height(), b.height);
  }
}

// The map from designer names to meaning: each accessor follows its own box
// and no other.
TEST_F(MainFormTest, EachAccessorReadsItsOwnBox) {
  // Member pointers let one loop go through all the pairs on the fixture's form. An option box
  // added to the form needs a row here, or nothing checks that its accessor reads the right one.
  const struct {
    bool (TForm1Controls::*accessor)() const;
    TCheckBox TForm1Controls::*box;
    const char* designerName;
  } cases[] = {
      {&TForm1Controls::CopyFilesWithoutComments, &TForm1Controls::CheckBox1, "CheckBox1"},
      {&TForm1Controls::RemoveSingleLineComments, &TForm1Controls::CheckBox2, "CheckBox2"},
      {&TForm1Controls::RemoveBlockComments, &TForm1Controls::CheckBox3, "CheckBox3"},
      {&TForm1Controls::KeepJapaneseComments, &TForm1Controls::CheckBox4, "CheckBox4"},
      {&TForm1Controls::SearchSubfolders, &TForm1Controls::CheckBox5, "CheckBox5"},
      {&TForm1Controls::UpdatedFilesOnly, &TForm1Controls::CheckBox6, "CheckBox6"},
      {&TForm1Controls::KeepSeparatedComments, &TForm1Controls::CheckBox7, "CheckBox7"},
      {&TForm1Controls::KeepJapaneseLineStartComments, &TForm1Controls::CheckBox8, "CheckBox8"},
      {&TForm1Controls::JoinLines, &TForm1Controls::CheckBox9, "CheckBox9"},
      {&TForm1Controls::DeleteBlankLines, &TForm1Controls::CheckBox10, "CheckBox10"},
      {&TForm1Controls::DeleteLeadingBlanks, &TForm1Controls::CheckBox11, "CheckBox11"},
      {&TForm1Controls::SafeLexing, &TForm1Controls::CheckBox12, "CheckBox12"},
      {&TForm1Controls::CopyOtherFiles, &TForm1Controls::CheckBox13, "CheckBox13"},
      {&TForm1Controls::KeepWorkingComments, &TForm1Controls::CheckBox14, "CheckBox14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.designerName);
    TCheckBox& own = form.*c.box;
    // Ties the row to the real control, so a box pointer that doesn't match its designer name is
    // noticed.
    EXPECT_EQ(ToUtf8(own.Name()), c.designerName);
    // Both states are needed: an accessor that returned a constant would pass one of them.
    for (const bool state : {true, false}) {
      // Every other box the other way round.
      for (const auto& other : cases) (form.*other.box).SetChecked(!state);
      // Has to come after the loop, which sets this box to !state as well. With state true the
      // other thirteen are then off, so an accessor reading a wrong box returns false.
      own.SetChecked(state);
      EXPECT_EQ((form.*c.accessor)(), state);
    }
  }
}

TEST_F(MainFormTest, LogAndLogSkipped) {
  form.Log(u"status");
  form.LogSkipped(u"/a  skipped", true);
  // Still the text of Log: LogSkipped adds its line to the memo and the list but leaves the status
  // bar alone.
  EXPECT_EQ(form.StatusBar1.SimpleText(), u"status");
  EXPECT_EQ(form.Memo1.Lines().Lines(), (std::vector<UString>{u"status", u"/a  skipped"}));
  ASSERT_EQ(form.skippedFiles.size(), 1u);
  EXPECT_EQ(form.skippedFiles[0].line, u"/a  skipped");
  // The second argument of LogSkipped comes back as this flag.
  EXPECT_TRUE(form.skippedFiles[0].shownInBox);
}

}  // namespace
}  // namespace larkspire
