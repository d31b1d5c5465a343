// The main window through its handlers: start-up, settings kept across a
// restart, closing, layout, styles and the two dialogs (the controls as
// designed are checked in tests/forms).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "app/program_entry.h"
#include "forms/messages.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Runs the main form and its two dialogs from start to close by calling their handlers, with a
// settings file in a temporary folder and a scripted host for the answers. A test calls Start,
// changes controls, then Close; a second Start on the same path is a restart, so what it shows
// must have come through the file. Closing is two steps, a query that may refuse and a destroy
// that follows only when it did not. The path is read at each Start, so a test that wants another
// place sets it first.
class MainWindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<TApplicationForms> Start() { return CreateForms(host, path); }
  // Closes the window; true when the close went through.
  static bool Close(TApplicationForms& forms) {
    // The handler reports a refusal by clearing this flag, so it has to start as true.
    bool canClose = true;
    forms.form1.FormCloseQuery(canClose);
    if (canClose) forms.form1.FormDestroy();
    return canClose;
  }
  static int IndexOf(const TComboBox& box, UStringView name) {
    for (std::size_t i = 0; i < box.Items().size(); ++i)
      if (box.Items()[i] == name) return static_cast<int>(i);
    return -1;
  }

  TempDir folder;
  std::string path = folder / "Larkspire.ini";
  ScriptedHost host;
};

TEST_F(MainWindowTest, FirstStartWithoutSettingsFile) {
  auto forms = Start();
  TForm1& form = forms->form1;
  EXPECT_EQ(form.Caption(), u"Larkspire  Ver." + TForm1::GetVersionText() + u"   By Brixmoor.inc");
  EXPECT_FALSE(TForm1::GetVersionText().empty());
  EXPECT_EQ(form.settingsPath, path);
  EXPECT_FALSE(form.programFolder.empty());
  EXPECT_EQ(form.programFolder.back(), '/');
  for (const TEdit* edit : {&form.Edit1, &form.Edit2, &form.Edit3, &form.Edit4}) EXPECT_TRUE(edit->Text().empty());
  EXPECT_EQ(form.CurrentStyle(), u"Auric");
  EXPECT_EQ(form.ComboBox1.Text(), u"Auric");
  EXPECT_EQ(form.ComboBox1.ItemIndex(), IndexOf(form.ComboBox1, u"Auric"));
  EXPECT_EQ(form.ComboBox1.Items().size(), TForm1::StyleNames().size());
  EXPECT_EQ(TForm1::StyleNames().front(), u"System");
  EXPECT_NE(IndexOf(form.ComboBox1, u"Auric"), -1);

  // The built-in table fills rows 1 to 14, so pas in row 14 is its last entry and the next one
  // added takes row 15.
  EXPECT_EQ(form.languageEntryCount, 14);
  EXPECT_EQ(forms->form3.StringGrid1.Cell(3, 14), u"pas");
  EXPECT_EQ(forms->form2.Memo1.LineCount(), 0);
  EXPECT_EQ(form.Form2, &forms->form2);
  EXPECT_EQ(form.Form3, &forms->form3);

  const TStringGrid& grid = form.StringGrid1;
  EXPECT_EQ(grid.ColCount(), 15);
  // The header and the open row, which carries the number 1 though nothing is listed.
  EXPECT_EQ(grid.RowCount(), 2);
  // The designed headers and widths, written out rather than read back
  // from the constants that set them.
  const std::u16string_view headers[] = {u"No.",      u"実行",         u"チェック",   u"ファイル名", u"開始行",
                                         u"終了行",   u"開始位置",     u"終了位置",   u"内容",       u"コメント記号",
                                         u"文字コード", u"改行コード", u"EOFコード", u"更新日時",   u"ファイルサイズ"};
  const int widths[] = {40, 40, 50, 250, 50, 50, 50, 50, 300, 70, 70, 70, 70, 120, 70};
  for (int col = 0; col < 15; ++col) {
    EXPECT_EQ(grid.Cell(col, 0), headers[col]) << col;
    EXPECT_EQ(grid.ColWidth(col), widths[col]) << col;
  }
  EXPECT_EQ(grid.Cell(0, 1), u"1");
  EXPECT_TRUE(form.Memo1.LineCount() == 0 && form.Memo2.LineCount() == 0 && form.Memo3.LineCount() == 0);
}

TEST_F(MainWindowTest, SettingsSurviveARestart) {
  {
    auto forms = Start();
    TForm1& form = forms->form1;
    form.Edit1.SetText(u"/home/利用者/ソース");
    form.Edit2.SetText(u"/home/利用者/出力");
    form.Edit3.SetText(u"/usr/bin/gedit");
    form.Edit4.SetText(u"/usr/bin/meld");
    form.ComboBox1.Choose(IndexOf(form.ComboBox1, u"Carbon"));
    EXPECT_EQ(form.CurrentStyle(), u"Carbon");
    // Japanese and full-width text goes through the file as well, so a loss in the encoding would
    // show here.
    forms->form2.Memo1.SetLines({u"著作権", u"ＴＯＤＯ"});
    TForm3& table = forms->form3;
    table.Edit1.SetText(u"sh");
    table.Edit2.SetText(u"シェル");
    table.Edit5.SetText(u"#");
    // Adds a fifteenth entry after the 14 built-in ones. Nothing here sets the tick that column 2
    // shows after the restart; it comes with the new entry.
    table.Button1Click();
    ASSERT_TRUE(Close(*forms));
  }
  auto forms = Start();
  TForm1& form = forms->form1;
  EXPECT_EQ(form.Edit1.Text(), u"/home/利用者/ソース");
  EXPECT_EQ(form.Edit2.Text(), u"/home/利用者/出力");
  EXPECT_EQ(form.Edit3.Text(), u"/usr/bin/gedit");
  EXPECT_EQ(form.Edit4.Text(), u"/usr/bin/meld");
  EXPECT_EQ(form.CurrentStyle(), u"Carbon");
  EXPECT_EQ(form.ComboBox1.Text(), u"Carbon");
  EXPECT_EQ(form.ComboBox1.ItemIndex(), IndexOf(form.ComboBox1, u"Carbon"));
  EXPECT_EQ(forms->form2.Memo1.Lines().Lines(), (std::vector<UString>{u"著作権", u"ＴＯＤＯ"}));
  EXPECT_EQ(form.languageEntryCount, 15);
  EXPECT_EQ(forms->form3.StringGrid1.Cell(2, 15), u"1");
  EXPECT_EQ(forms->form3.StringGrid1.Cell(4, 15), u"シェル");
  EXPECT_EQ(forms->form3.StringGrid1.Cell(7, 15), u"#");
  ASSERT_TRUE(Close(*forms));
}

// A chosen style stays through restarts that never touch the style box, and
// the box shows the style in force from the start.
TEST_F(MainWindowTest, TheStyleIsKeptOverRestarts) {
  // System comes second, when Glacier is already in the file, so the choice has to replace a saved
  // style as well as the default.
  for (const UString& chosen : {UString(u"Glacier"), UString(u"System")}) {
    SCOPED_TRACE(ToUtf8(chosen));
    {
      auto forms = Start();
      EXPECT_EQ(forms->form1.ComboBox1.Text(), forms->form1.CurrentStyle());
      forms->form1.ComboBox1.Choose(IndexOf(forms->form1.ComboBox1, chosen));
      ASSERT_TRUE(Close(*forms));
    }
    // Each close saves the style again without a new choice, so a single restart would not show a
    // value that gets lost on the second save.
    for (int restart = 1; restart <= 3; ++restart) {
      SCOPED_TRACE(restart);
      auto forms = Start();
      EXPECT_EQ(forms->form1.CurrentStyle(), chosen);
      EXPECT_EQ(forms->form1.ComboBox1.Text(), chosen);
      EXPECT_EQ(forms->form1.ComboBox1.ItemIndex(), IndexOf(forms->form1.ComboBox1, chosen));
      ASSERT_TRUE(Close(*forms));
      EXPECT_EQ(TIniFile(path).ReadString(u"WINDOW", u"STYLE"), chosen);
    }
  }
}

TEST_F(MainWindowTest, TheHundredthLanguageSectionHasNoRowAndIsDropped) {
  // Sections count from 0 and rows from 1, so LNGTYP98 lands in row 99 and LNGTYP99 would need a
  // row 100.
  std::string bytes;
  for (int n = 0; n < 100; ++n)
    bytes += "[LNGTYP" + std::to_string(n) + "]\r\nCHECK=1\r\nEXT=e" + std::to_string(n) + "\r\n";
  WriteBytes(path, bytes);
  {
    auto forms = Start();
    EXPECT_EQ(forms->form3.StringGrid1.Cell(3, 99), u"e98");
    // The close writes the table back; a section without a row has nothing to be written from and
    // must not linger in the file.
    ASSERT_TRUE(Close(*forms));
  }
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(u"LNGTYP98", u"EXT"), u"e98");
  EXPECT_EQ(ini.ReadSectionKeys(u"LNGTYP99"), std::vector<UString>{});
}

TEST_F(MainWindowTest, SavedStyleIsRestoredOnlyByItsExactName) {
  // An exact match is needed: glacier and an unknown name both fall back to Auric. System, the
  // first name of the list, counts as a style of its own and not as a missing one.
  struct Case {
    UString saved;
    UString style, boxText;
  } cases[] = {
      {u"Glacier", u"Glacier", u"Glacier"},
      {u"glacier", u"Auric", u"Auric"},
      {u"System", u"System", u"System"},
      {u"NoSuchStyle", u"Auric", u"Auric"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.saved));
    WriteBytes(path, "[WINDOW]\r\nSTYLE=" + ToUtf8(c.saved) + "\r\n");
    auto forms = Start();
    EXPECT_EQ(forms->form1.CurrentStyle(), c.style);
    EXPECT_EQ(forms->form1.ComboBox1.Text(), c.boxText);
  }
}

TEST_F(MainWindowTest, StyleChoiceNotifiesTheWindow) {
  auto forms = Start();
  std::vector<UString> applied;
  forms->form1.OnStyleChanged = [&](const UString& name) { applied.push_back(name); };
  forms->form1.ComboBox1.Choose(IndexOf(forms->form1.ComboBox1, u"System"));
  forms->form1.ComboBox1.Choose(IndexOf(forms->form1.ComboBox1, u"Moss"));
  EXPECT_EQ(applied, (std::vector<UString>{u"System", u"Moss"}));
  EXPECT_FALSE(forms->form1.TrySetStyle(u"moss"));
  EXPECT_EQ(forms->form1.CurrentStyle(), u"Moss");
}

TEST_F(MainWindowTest, AFailedWriteRefusesTheCloseAndLosesNothing) {
  // A plain file takes the place of the settings folder, so the file below it cannot be created
  // and the save has to fail.
  const std::string blocker = folder / "plain";
  WriteBytes(blocker, "x");
  path = blocker + "/Larkspire.ini";
  auto forms = Start();
  forms->form1.Edit1.SetText(u"/keep");
  forms->form2.Memo1.SetLines({u"keep"});
  bool canClose = true;
  forms->form1.FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(PathToText(path)), UString::npos);
  EXPECT_EQ(forms->form1.Edit1.Text(), u"/keep");
  EXPECT_EQ(forms->form2.Memo1.Lines().Lines(), std::vector<UString>{u"keep"});
  EXPECT_EQ(forms->form1.languageEntryCount, 14);
  EXPECT_EQ(ReadBytes(blocker), "x");

  // Once the folder can be written the close goes through.
  forms->form1.settingsPath = folder / "Larkspire.ini";
  // The path is read at the close and not remembered from the start, so pointing settingsPath
  // elsewhere is enough to save what the first attempt kept.
  EXPECT_TRUE(Close(*forms));
  EXPECT_EQ(TIniFile(folder / "Larkspire.ini").ReadString(u"FILE", u"SRCDIR"), u"/keep");
}

// An exclusion list is never saved over a file of the source tree; the
// settings file, the program's own, is written wherever it lies.
TEST_F(MainWindowTest, NamedFilesPassTheWriteGate) {
  const std::string src = folder / "src";
  WriteBytes(src + "/a.c", "int a; // c\n");
  // The settings file lies inside the source folder, so one and the same place has to refuse an
  // exclusion list and take the settings.
  path = src + "/Larkspire.ini";
  WriteBytes(path, "[FILE]\r\n");
  auto forms = Start();
  forms->form1.Edit1.SetText(PathToText(src));
  forms->form2.Memo1.SetLines({u"*.bak"});

  // The first answer names a source file and the second a file outside the source tree, one for
  // each press of the save button.
  host.dialogAnswers = {PathToText(src + "/a.c"), PathToText(folder / "list.txt")};
  forms->form2.BitBtn2Click();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(u"読込元フォルダのファイルには保存できません"), UString::npos) << ToUtf8(host.errors[0]);
  EXPECT_EQ(ReadBytes(src + "/a.c"), "int a; // c\n");
  forms->form2.BitBtn2Click();
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(ReadBytes(folder / "list.txt"), "*.bak\r\n");

  EXPECT_TRUE(Close(*forms));
  EXPECT_EQ(TIniFile(path).ReadString(u"FILE", u"SRCDIR"), PathToText(src));
}

// Closing the window during either run asks first; Yes stops the run, which
// says so in its log, No lets it go on to its end.
TEST_F(MainWindowTest, ClosingDuringARunAsksAndStopsItOnYes) {
  // Three files leave work to be cut short once the first has been handled.
  for (const char* name : {"a.c", "b.c", "c.c"}) WriteBytes(folder / ("src/" + std::string(name)), "int x; // c\n");
  const struct {
    const char* name;
    bool convert;
    TModalResult answer;
  } cases[] = {{"check, Yes", false, TModalResult::Yes},
               {"check, No", false, TModalResult::No},
               {"convert, Yes", true, TModalResult::Yes},
               {"convert, No", true, TModalResult::No}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A host for each case, so answers, boxes and the message callback of one do not reach the
    // next.
    ScriptedHost runHost;
    auto forms = CreateForms(runHost, std::string());
    TForm1& form = forms->form1;
    form.Edit1.SetText(PathToText(folder / "src"));
    // The destination is named after the case; the check for c.c at the end cannot find a copy
    // from another case.
    form.Edit2.SetText(PathToText(folder / c.name));
    // A conversion works from a check list, so the list is made first, before the callback is in
    // place to interrupt it.
    if (c.convert) form.BitBtn3Click();
    bool asked = false;
    bool stopped = false;
    // The click does not return until the run is over, but the run lets the host process messages
    // on the way; this callback is how the test acts in mid-run.
    runHost.onProcessMessages = [&] {
      // Asked once the run has handled its first file; a second close
      // while it stops asks nothing more.
      if (asked || form.Memo1.LineCount() < 1 || !form.RunInProgress()) return;
      asked = true;
      // Queued only now, so that no earlier box of the run can use up the answer.
      runHost.boxAnswers.push_back(c.answer);
      stopped = form.StopRunToClose();
      if (stopped) {
        EXPECT_TRUE(form.StopRunToClose());
      }
    };
    if (c.convert) form.BitBtn4Click();
    else form.BitBtn3Click();
    ASSERT_TRUE(asked);
    EXPECT_EQ(stopped, c.answer == TModalResult::Yes);
    ASSERT_FALSE(runHost.boxes.empty());
    EXPECT_EQ(runHost.boxes[0].text, messages::kStopRunToClose);
    EXPECT_EQ(runHost.boxes[0].buttons, TMsgButtons::YesNo);
    const std::vector<UString> log = form.Memo1.Lines().Lines();
    const bool abortLogged = std::find(log.begin(), log.end(), UString(messages::kAborted)) != log.end();
    EXPECT_EQ(abortLogged, stopped);
    EXPECT_FALSE(form.RunInProgress());
    if (c.convert) {
      // c.c is the last of the three by name: missing after a stop, written when the run went on.
      EXPECT_EQ(std::filesystem::exists(folder / (std::string(c.name) + "/c.c")), !stopped);
    }
  }
}

TEST_F(MainWindowTest, NoSettingsFileReadsAndWritesNothing) {
  // The file has content that a start could read, but the forms get an empty path, so the fields
  // stay empty and the close changes no byte.
  WriteBytes(path, "[FILE]\r\nSRCDIR=/a\r\n");
  auto forms = CreateForms(host, std::string());
  EXPECT_TRUE(forms->form1.Edit1.Text().empty());
  EXPECT_EQ(forms->form1.languageEntryCount, 14);
  EXPECT_TRUE(Close(*forms));
  EXPECT_EQ(ReadBytes(path), "[FILE]\r\nSRCDIR=/a\r\n");
}

TEST_F(MainWindowTest, WindowSizeLimit) {
  auto forms = Start();
  // Both limits are inclusive and each is enough to refuse: 1200 by 700 passes, one less in either
  // direction does not.
  struct Case {
    int width, height;
    bool allowed;
  } cases[] = {
      {1200, 700, true}, {1199, 700, false}, {1200, 699, false}, {1199, 699, false}, {1920, 1080, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    int w = c.width, h = c.height;
    bool resize = true;
    forms->form1.FormCanResize(w, h, resize);
    EXPECT_EQ(resize, c.allowed);
  }
}

TEST_F(MainWindowTest, LayoutFollowsTheClientSize) {
  auto forms = Start();
  TForm1& form = forms->form1;
  // With half as (h - 502) / 2, the right memos are half high and Memo3 starts at 463 + half: h
  // 862 gives 180 and 643. These apply from half 51 up; h 603 gives 101 / 2 = 50 and leaves the
  // former values. The widths and Memo1 follow regardless: w - 16 for the grid, w - 456 for the
  // right memos and h - 494 for Memo1's height.
  struct Case {
    int w, h;
    int gridWidth, memoWidth, memo1Height, memo2Height, memo3Top, memo3Height;
  } cases[] = {
      {1184, 862, 1168, 728, 368, 180, 643, 180},  // the design size
      {1600, 1000, 1584, 1144, 506, 249, 712, 249},
      {1184, 603, 1168, 728, 109, 249, 712, 249},  // half = 50: the right memos keep their layout
      {1184, 605, 1168, 728, 111, 51, 514, 51},    // half = 51
      {1184, 604, 1168, 728, 110, 51, 514, 51},    // 102 / 2
      {1184, 603, 1168, 728, 109, 51, 514, 51},    // 101 / 2 truncates to 50: kept again
  };
  // One form goes through the rows in order, so a row that keeps its layout repeats the numbers of
  // the row before it; reordering the cases breaks them.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    form.SetClientSize(c.w, c.h);
    form.FormResize();
    EXPECT_EQ(form.StringGrid1.Width(), c.gridWidth);
    EXPECT_EQ(form.StringGrid1.Height(), 278);
    EXPECT_EQ(form.Memo2.Width(), c.memoWidth);
    EXPECT_EQ(form.Memo3.Width(), c.memoWidth);
    EXPECT_EQ(form.Memo1.Height(), c.memo1Height);
    EXPECT_EQ(form.Memo2.Height(), c.memo2Height);
    EXPECT_EQ(form.Memo3.Top(), c.memo3Top);
    EXPECT_EQ(form.Memo3.Height(), c.memo3Height);
    EXPECT_EQ(form.StatusBar1.Top(), c.h - 31);
  }
}

TEST_F(MainWindowTest, ClosingEitherDialogEmptiesTheCheckList) {
  auto forms = Start();
  TForm1& form = forms->form1;
  // Both buttons go through the same steps, so the list is filled anew for each.
  for (void (TForm1::*click)() : {&TForm1::BitBtn8Click, &TForm1::BitBtn9Click}) {
    form.StringGrid1.SetRowCount(4);
    for (int row = 1; row < 4; ++row) {
      form.StringGrid1.SetCell(0, row, IntToStr(row));
      form.StringGrid1.SetCell(3, row, u"/src/a.cpp");
    }
    (form.*click)();
    EXPECT_EQ(form.StringGrid1.RowCount(), 2);
    EXPECT_EQ(form.StringGrid1.Cell(0, 1), u"1");
    EXPECT_TRUE(form.StringGrid1.CellIsEmpty(3, 1));
    EXPECT_EQ(form.StringGrid1.Cell(3, 0), u"ファイル名");
  }
  ASSERT_EQ(host.shownForms.size(), 2u);
  EXPECT_EQ(host.shownForms[0], &forms->form2);
  EXPECT_EQ(host.shownForms[1], &forms->form3);
  EXPECT_EQ(forms->form2.Caption(), u"除外する文字列一覧");
  EXPECT_EQ(forms->form3.Caption(), u"拡張子と言語のコメント記号設定");
}

// A dialog that empties the list leaves no status text and no text view of
// it on show; one that keeps the list (its drop refused) leaves them. The
// run log stays either way.
TEST_F(MainWindowTest, ADialogThatEmptiesTheListEmptiesTheStatusAndTheTextViews) {
  WriteBytes(folder / "src/a.c", "int x; // c\n");
  auto forms = Start();
  TForm1& form = forms->form1;
  form.Edit1.SetText(PathToText(folder / "src"));
  const UString found = UString(u"1") + messages::kRowsFoundSuffix;
  for (void (TForm1::*click)() : {&TForm1::BitBtn8Click, &TForm1::BitBtn9Click}) {
    // Checked again for each button, as the Yes of the round before has emptied the list.
    form.BitBtn3Click();
    ASSERT_EQ(form.StatusBar1.SimpleText(), found);
    // The one changed mark is what makes the dialog ask; without it the list would go at once and
    // the No below would have nothing to answer.
    form.ToggleMarks({1});
    host.boxAnswers = {TModalResult::No};
    (form.*click)();
    EXPECT_FALSE(CheckListIsEmpty(form.StringGrid1));
    EXPECT_EQ(form.StatusBar1.SimpleText(), found);
    EXPECT_EQ(form.Memo2.Line(0), u"int x; // c");
    EXPECT_EQ(form.Memo3.Line(0), u"int x; // c");

    host.boxAnswers = {TModalResult::Yes};
    (form.*click)();
    EXPECT_TRUE(CheckListIsEmpty(form.StringGrid1));
    EXPECT_EQ(form.StatusBar1.SimpleText(), u"");
    EXPECT_EQ(form.Memo2.LineCount(), 0);
    EXPECT_EQ(form.Memo3.LineCount(), 0);
    EXPECT_EQ(form.Memo1.Lines().Lines().back(), u" ");
  }
}

// A dialog empties the list at once unless the user changed its marks;
// then it asks first, and No leaves the dialog closed and the list as it is.
TEST_F(MainWindowTest, ADialogAsksBeforeDroppingChangedMarks) {
  WriteBytes(folder / "src/a.c", "int x; // c\n");
  auto forms = Start();
  TForm1& form = forms->form1;
  form.Edit1.SetText(PathToText(folder / "src"));
  form.BitBtn3Click();
  form.BitBtn8Click();  // marks as found: no question
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.shownForms.size(), 1u);
  EXPECT_TRUE(CheckListIsEmpty(form.StringGrid1));

  form.BitBtn3Click();
  form.ToggleMarks({1});
  host.boxAnswers = {TModalResult::No};
  form.BitBtn9Click();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, messages::kDropChangedMarks);
  EXPECT_EQ(host.boxes[0].buttons, TMsgButtons::YesNo);
  // Still 1, from the earlier BitBtn8Click: the question comes before the form is shown.
  EXPECT_EQ(host.shownForms.size(), 1u);
  EXPECT_EQ(form.StringGrid1.Cell(colCheck, 1), u"0");
  host.boxAnswers = {TModalResult::Yes};
  form.BitBtn9Click();
  EXPECT_EQ(host.shownForms.size(), 2u);
  EXPECT_TRUE(CheckListIsEmpty(form.StringGrid1));

  // A bulk box changes marks too.
  form.BitBtn3Click();
  form.CheckBox2.SetChecked(false);
  form.CheckBox2Click();
  form.BitBtn8Click();
  EXPECT_EQ(host.boxes.size(), 3u);
}

// A new check (button or Enter) or a dropped list replaces a reviewed list
// only after asking; No keeps every mark.
TEST_F(MainWindowTest, ARecheckOrALoadedListAsksBeforeDroppingChangedMarks) {
  WriteBytes(folder / "src/a.c", "int x; // c\nint y; // d\n");
  auto forms = Start();
  TForm1& form = forms->form1;
  form.Edit1.SetText(PathToText(folder / "src"));
  form.BitBtn3Click();
  form.BitBtn3Click();  // marks as found: no question
  EXPECT_TRUE(host.boxes.empty());
  std::string csv;
  // Written before any mark is toggled, so the saved list holds the marks as found; the load
  // further down brings back the 1 in row 1.
  ASSERT_TRUE(WriteCheckListCsv(form.StringGrid1, [&csv](std::string_view bytes) {
    csv += bytes;
    return true;
  }));
  WriteBytes(folder / "list.csv", csv);

  form.ToggleMarks({1});
  host.boxAnswers = {TModalResult::No, TModalResult::No};
  form.BitBtn3Click();
  EXPECT_FALSE(form.LoadListFile(folder / "list.csv"));
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text, messages::kRecheckDropsMarks);
  EXPECT_EQ(host.boxes[1].text, messages::kLoadDropsMarks);
  EXPECT_EQ(form.StringGrid1.Cell(colCheck, 1), u"0");

  host.boxAnswers = {TModalResult::Yes};
  EXPECT_TRUE(form.LoadListFile(folder / "list.csv"));
  EXPECT_EQ(form.StringGrid1.Cell(colCheck, 1), u"1");
  // Changing a mark of the loaded list makes the next check ask too, so loading does not switch
  // the question off.
  form.ToggleMarks({2});
  host.boxAnswers = {TModalResult::Yes};
  form.BitBtn3Click();
  EXPECT_EQ(host.boxes.size(), 4u);
  EXPECT_EQ(form.StringGrid1.Cell(colCheck, 2), u"1");
}

TEST_F(MainWindowTest, DialogsDoNotOpenDuringARun) {
  auto forms = Start();
  TForm1& form = forms->form1;
  // Text in the list shows whether a dialog ran: closing one would have emptied this cell.
  form.StringGrid1.SetCell(3, 1, u"/src/a.cpp");
  form.runningFlag = 1;
  // Pressed through the button rather than the handler. Each flag is set alone, so either kind of
  // run by itself has to hold the dialogs back.
  form.BitBtn8.Click();
  form.runningFlag = 0;
  form.convertRunning = true;
  form.BitBtn9.Click();
  EXPECT_TRUE(host.shownForms.empty());
  EXPECT_EQ(form.StringGrid1.Cell(3, 1), u"/src/a.cpp");
}

}  // namespace
}  // namespace larkspire
