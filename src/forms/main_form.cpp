#include "forms/main_form.h"

#include <array>

namespace larkspire {

namespace {

// The option boxes as designed: caption, place, ticked at start.
struct TCheckBoxDesign {
  TCheckBox TForm1Controls::*box;
  const char16_t* caption;
  int left, top, width;
  bool checked;
};

constexpr int kCheckBoxHeight = 17;

// Three columns at 8, 168 and 323; a box reaches to 4 pixels before the
// next column (the labels, for the third): the boxes share one font size,
// the largest at which every caption fits.
const std::array<TCheckBoxDesign, 14> kCheckBoxes = {{
    {&TForm1Controls::CheckBox1, u"変換したファイルのみ保存", 8, 56, 156, true},
    {&TForm1Controls::CheckBox3, u"複数行コメント ( /* */)", 168, 56, 151, true},
    {&TForm1Controls::CheckBox7, u"セパレーターに挟まれた単一行コメント行は削除しない", 323, 56, 276, false},
    {&TForm1Controls::CheckBox5, u"サブフォルダも検索する", 8, 79, 156, true},
    {&TForm1Controls::CheckBox2, u"1行コメント ( // )", 168, 79, 151, true},
    {&TForm1Controls::CheckBox4, u"日本語を含む単一行コメント // は削除しない", 323, 79, 276, false},
    {&TForm1Controls::CheckBox6, u"更新されたファイルのみ", 8, 102, 156, false},
    {&TForm1Controls::CheckBox10, u"空行を削除(スペースとタブ)", 168, 102, 151, true},
    {&TForm1Controls::CheckBox8, u"行頭の日本語を含む単一行 // コメントは削除しない", 323, 102, 276, false},
    {&TForm1Controls::CheckBox9, u"改行コードを削除して保存", 168, 125, 151, false},
    {&TForm1Controls::CheckBox11, u"行頭の半角スペースとタブを削除する", 323, 125, 276, false},
    // The newer boxes: the free place of the fourth row, then a fifth row
    // at the same spacing, for which the list starts lower.
    {&TForm1Controls::CheckBox12, u"文字列・正規表現内は無視", 8, 125, 156, true},
    {&TForm1Controls::CheckBox13, u"その他のファイルもコピー", 8, 148, 156, false},
    {&TForm1Controls::CheckBox14, u"動作に必要なコメントは残す", 168, 148, 250, true},
}};

// Buttons as designed: caption, place.
struct TButtonDesign {
  TBitBtn TForm1Controls::*button;
  const char16_t* caption;
  int left, top, width, height;
};

const std::array<TButtonDesign, 10> kButtons = {{
    {&TForm1Controls::BitBtn3, u"ファイルチェック", 8, 8, 129, 33},
    {&TForm1Controls::BitBtn4, u"変換して保存", 143, 8, 129, 33},
    {&TForm1Controls::BitBtn5, u"中止", 278, 8, 129, 33},
    {&TForm1Controls::BitBtn6, u"チェックリストを保存", 413, 8, 129, 34},
    {&TForm1Controls::BitBtn1, u"フォルダ選択", 1072, 1, 104, 28},
    {&TForm1Controls::BitBtn2, u"フォルダ選択", 1072, 31, 104, 28},
    {&TForm1Controls::BitBtn7, u"ファイル選択", 1072, 61, 105, 28},
    {&TForm1Controls::BitBtn10, u"ファイル選択", 1071, 91, 105, 28},
    {&TForm1Controls::BitBtn8, u"除外文字列リスト編集", 835, 126, 134, 28},
    {&TForm1Controls::BitBtn9, u"拡張子と言語の設定", 975, 126, 130, 28},
}};

struct TLabelDesign {
  TLabel TForm1Controls::*label;
  const char16_t* caption;
  int left, top;
};

const std::array<TLabelDesign, 5> kLabels = {{
    {&TForm1Controls::Label1, u"変換元フォルダ", 603, 7},
    {&TForm1Controls::Label2, u"保存先フォルダ", 603, 37},
    {&TForm1Controls::Label3, u"テキストエディタ", 604, 67},
    {&TForm1Controls::Label5, u"比較ツール", 604, 97},
    {&TForm1Controls::Label4, u"Windowスタイル", 604, 127},
}};

constexpr char16_t kSeparatorHint[] = u"/---------\u3000などに挟まれたコメント行は残します [ / - = * など]";
constexpr char16_t kSafeLexingHint[] =
    u"文字列・正規表現内の記号を無視 (言語別解析): 言語ごとの規則 (文字列、文字、正規表現、テンプレート、ヒアドキュメント、マークアップ) で読み、"
    u"その中のコメント記号はコメントとしません。判断のつかない箇所は削除しません。"
    u"ファイルチェックの時の設定で一覧を作り、変換もその一覧どおりに行います。";
constexpr char16_t kKeepWorkingHint[] =
    u"コンパイラ、インタプリタ、バンドラー、サーバーが読むコメントやライセンス表記 (SPDX、@license、/*!、Ruby の "
    u"マジックコメント、HTML の条件付きコメントなど) はチェックを外して一覧に載せます。";
// Tools a Linux desktop has in its package lists.
constexpr char16_t kEditorHint[] = u"gedit、kate、mousepadなどをお勧めします。 (/usr/bin/gedit など)";
constexpr char16_t kCompareHint[] = u"meld、kdiff3などをお勧めします。 (/usr/bin/meld など)";

}  // namespace

TForm1Controls::TForm1Controls(Host& h) : TForm(u"Form1"), host(h) {
  SetClientSize(1184, 862);
  for (const auto& design : kButtons) {
    TBitBtn& button = this->*design.button;
    button.SetCaption(design.caption);
    button.SetBounds(design.left, design.top, design.width, design.height);
  }
  BitBtn3.Default = true;
  BitBtn5.ButtonKind = TButton::Kind::Abort;

  for (const auto& design : kCheckBoxes) {
    TCheckBox& box = this->*design.box;
    box.SetCaption(design.caption);
    box.SetBounds(design.left, design.top, design.width, kCheckBoxHeight);
    box.SetChecked(design.checked);
  }
  CheckBox7.SetHint(kSeparatorHint);
  CheckBox12.SetHint(kSafeLexingHint);
  CheckBox14.SetHint(kKeepWorkingHint);

  for (const auto& design : kLabels) {
    TLabel& label = this->*design.label;
    label.SetCaption(design.caption);
    label.SetBounds(design.left, design.top, 72, 13);
  }
  Edit1.SetBounds(680, 4, 386, 21);
  Edit1.ImeOff = true;
  Edit2.SetBounds(680, 34, 386, 21);
  Edit2.ImeOff = true;
  Edit3.SetBounds(680, 64, 386, 21);
  Edit3.SetHint(kEditorHint);
  Edit4.SetBounds(680, 94, 386, 21);
  Edit4.SetHint(kCompareHint);
  ComboBox1.SetBounds(680, 124, 149, 21);
  ComboBox1.Sorted = true;

  // Designed at 8, 160, 1208 x 289; its top makes room for the fifth row
  // of option boxes, its bottom stays above the log.
  StringGrid1.SetBounds(8, 171, 1208, 278);
  StringGrid1.FixedRows = 1;
  StringGrid1.FixedCols = 1;
  Memo1.SetBounds(8, 455, 434, 370);
  Memo2.SetBounds(448, 455, 768, 170);
  Memo2.WordWrap = false;
  Memo3.SetBounds(448, 631, 768, 194);
  Memo3.WordWrap = false;
  StatusBar1.SetBounds(0, 831, 1184, 31);
  StatusBar1.SimplePanel = true;
}

void TForm1Controls::Log(UStringView message) {
  StatusBar1.SetSimpleText(message);
  Memo1.Add(UString(message));
}

void TForm1Controls::ForgetShownList() {
  StatusBar1.SetSimpleText(u"");
  Memo2.Clear();
  Memo3.Clear();
}

void TForm1Controls::LogSkipped(const UString& line, bool shownInBox) {
  Memo1.Add(line);
  skippedFiles.push_back({line, shownInBox});
}

}  // namespace larkspire
