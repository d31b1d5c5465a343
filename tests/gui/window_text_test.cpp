// What the window shows of the files it lists: the "内容" column of the
// grid as its cells are drawn, the two text views, and the status bar and
// the views once the list is emptied.
#include <QImage>
#include <QStatusBar>
#include <cstdlib>
#include <string>

#include "analysis/check_list.h"
#include "gui/qt_text.h"
#include "gui/window_fixture.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using guitest::ModalAnswerer;
using guitest::WindowTest;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

class WindowTextTest : public WindowTest {
 protected:
  // Types the source folder and clicks the check button.
  void CheckRun(const std::string& source) {
    Type("Edit1", source);
    Click("BitBtn3");
    QCoreApplication::processEvents();
    Grid().SyncNow();
  }
  // What the view shows in the "内容" column of grid row `row`.
  QString ContentShown(int row) { return Grid().model()->index(row - 1, colContent - 1).data().toString(); }
  // How wide the drawing of that cell is: from the first to the last column
  // of pixels that differ clearly from the cell's background.
  int InkWidth(int row) {
    const QModelIndex index = Grid().model()->index(row - 1, colContent - 1);
    Grid().selectionModel()->clear();  // no selection tint
    Grid().scrollTo(index);
    QCoreApplication::processEvents();
    const QRect rect = Grid().visualRect(index).adjusted(0, 0, -2, -2);  // without the grid lines
    const QImage cell = Grid().viewport()->grab(rect).toImage();
    const QColor background = cell.pixelColor(0, cell.height() / 2);
    int first = -1, last = -1;
    for (int x = 0; x < cell.width(); ++x)
      for (int y = 0; y < cell.height(); ++y) {
        const QColor pixel = cell.pixelColor(x, y);
        if (std::abs(pixel.lightness() - background.lightness()) > 64) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    return first < 0 ? 0 : last - first + 1;
  }
};

// A line indented by many tabs shows its text in the "内容" column: drawn
// to tab stops 80 pixels apart, a dozen tabs were wider than the column,
// which then showed an ellipsis alone. The cell keeps the tabs.
TEST_F(WindowTextTest, ALineIndentedByManyTabsShowsItsText) {
  TempDir folder;
  const std::string line = std::string(12, '\t') + "x = 1; // the value";
  WriteBytes(folder / "src/a.js", "var a;\n" + line + "\n");
  CheckRun(folder / "src");
  ASSERT_EQ(Form().StringGrid1.RowCount(), 3);
  EXPECT_EQ(Form().StringGrid1.Cell(colContent, 1), FromUtf8(line));
  EXPECT_TRUE(ContentShown(1).endsWith(QStringLiteral("x = 1; // the value")));
  const int text = Grid().fontMetrics().horizontalAdvance(QStringLiteral("x = 1; // the value"));
  EXPECT_GT(InkWidth(1), text / 2);
}

// Both text views show the file read in its own encoding, whatever it is.
TEST_F(WindowTextTest, TextViewsShowEachFileInItsOwnEncoding) {
  const std::u16string text = u"// 日本語のコメントです。\nint a;\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8", EncodeUtf8(text)},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + EncodeUtf8(text)},
      {"Shift_JIS", EncodeCp932(text)},
      {"EUC-JP", EncodeEucJp(text)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteBytes(folder / "src/a.c", c.bytes);
    CheckRun(folder / "src");
    for (const char* memo : {"Memo2", "Memo3"})
      EXPECT_EQ(MemoText(memo), QStringLiteral("// 日本語のコメントです。\nint a;")) << memo;
  }
}

// Shift_JIS codes of the NEC-selected IBM rows (lead byte ED or EE) stay
// their bytes in the list and the converted file; the grid shows their
// characters.
TEST_F(WindowTextTest, ShiftJisNecSelectedCodesShowAsTheirCharacters) {
  TempDir folder;
  const std::string kanji = "\xEE\xE0\xED\x95";  // 髙﨑 in the NEC-selected rows
  const std::string first = EncodeCp932(u"日本語のテキストです。") + "\r\n";
  const std::string code = "s = \"" + kanji + "\";";
  WriteBytes(folder / "src/a.c", first + code + " // " + kanji + "\r\n");
  CheckRun(folder / "src");
  const TStringGrid& grid = Form().StringGrid1;
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cell(colEncoding, 1), u"SJIS");
  EXPECT_EQ(grid.Cell(colContent, 1), DecodeCp932(code + " // " + kanji));
  EXPECT_EQ(ContentShown(1), QStringLiteral("s = \"髙﨑\"; // 髙﨑"));
  const QString shown = QStringLiteral("日本語のテキストです。\ns = \"髙﨑\"; // 髙﨑");
  EXPECT_EQ(MemoText("Memo2"), shown);
  EXPECT_EQ(MemoText("Memo3"), shown);

  ModalAnswerer answerer;
  Type("Edit2", folder / "out");
  Click("BitBtn4");
  EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text.toStdString();
  const std::string converted = ReadBytes(folder / "out/a.c");
  EXPECT_EQ(converted.substr(0, first.size() + code.size()), first + code);
  EXPECT_EQ(converted.find("//"), std::string::npos);
  EXPECT_EQ(MemoText("Memo2"), shown);
  EXPECT_EQ(MemoText("Memo3"), QStringLiteral("日本語のテキストです。\ns = \"髙﨑\"; "));
}

// Closing a dialog that empties the list leaves neither the last run's
// count in the status bar nor its last file in the text views.
TEST_F(WindowTextTest, ClosingADialogLeavesNothingOfTheListOnShow) {
  TempDir folder;
  WriteBytes(folder / "src/a.c", "int a; // c\n");
  for (const char* button : {"BitBtn8", "BitBtn9"}) {
    SCOPED_TRACE(button);
    CheckRun(folder / "src");
    QStatusBar* status = Find<QStatusBar>("StatusBar1");
    ASSERT_EQ(status->currentMessage(), QStringLiteral("1行見つかりました。"));
    ASSERT_FALSE(MemoText("Memo2").isEmpty());
    ModalAnswerer answerer;
    Click(button);
    ASSERT_EQ(answerer.dialogs.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid().model()->rowCount(), 1);
    EXPECT_EQ(status->currentMessage(), QString());
    EXPECT_EQ(MemoText("Memo2"), QString());
    EXPECT_EQ(MemoText("Memo3"), QString());
    EXPECT_TRUE(MemoText("Memo1").contains(QStringLiteral("1行見つかりました。")));
  }
}

}  // namespace
}  // namespace larkspire
