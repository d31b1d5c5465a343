#pragma once
// Every text the program shows a person at run time, each defined once:
// message boxes, run-log lines, the status bar, file dialogs and the
// captions that handlers set. Grouped by where the text is shown. "%s"
// stands for a value that FormatMessage fills in (a file's path unless
// said otherwise). The fixed captions of the controls stay with each
// form's layout.

#include <initializer_list>

#include "platform/ustring.h"

namespace larkspire {

namespace messages {

// Both runs: message box, status bar and run log.
inline constexpr char16_t kAborted[] = u"中断しました";
// Both runs: the question when the window is closed during one.
inline constexpr char16_t kStopRunToClose[] = u"処理を実行中です。\n中断して終了しますか？";

// Check run and file scan.
// - Appended to a path in the run log.
inline constexpr char16_t kLogTooLarge[] = u"  ファイルのサイズが大きすぎます。";
inline constexpr char16_t kLogCannotOpen[] = u"  ファイルが開けませんでした。";
inline constexpr char16_t kLogNotRegularFile[] = u"  通常のファイルではないため読み込みませんでした。";
inline constexpr char16_t kLogSearching[] = u"  検索中...";
inline constexpr char16_t kLogTooDeep[] = u"  フォルダの階層が深すぎるため検索しませんでした。";
inline constexpr char16_t kLogCannotRead[] = u"  ファイルが読み込めませんでした。";
inline constexpr char16_t kLogFolderUnreadable[] = u"  フォルダが読み込めませんでした。";
// - Reasons in parentheses after a log line, besides the system's own.
inline constexpr char16_t kReasonEmpty[] = u"空のファイルです";
inline constexpr char16_t kReasonDanglingLink[] = u"リンク先がありません";
// - Message box, followed by the path and the reason.
inline constexpr char16_t kCannotRead[] = u"ファイルが読み込めませんでした。";
inline constexpr char16_t kSourceFolderUnreadable[] = u"変換元フォルダが読み込めませんでした。";
// - Message box at the end of a check run in the window ("%s" the number
//   of files and folders passed over), followed by their run-log lines, at
//   most kSkippedListed of them, and the rest counted.
inline constexpr char16_t kSkippedSummary[] = u"%s 件のファイル・フォルダを読み込みませんでした。";
inline constexpr char16_t kSkippedMore[] = u"ほか %s 件 (メッセージ欄を参照してください)";
inline constexpr int kSkippedListed = 20;
// - Status bar and run log: "%d行見つかりました。" with the number in front.
inline constexpr char16_t kRowsFoundSuffix[] = u"行見つかりました。";

// Convert run: message boxes and run log.
inline constexpr char16_t kNoSourceFolder[] = u"読込元フォルダを指定してください。";
inline constexpr char16_t kNoDestinationFolder[] = u"保存先フォルダを指定してください。";
inline constexpr char16_t kSameFolders[] = u"読込元フォルダと保存先フォルダが同じです。\n上書きされますが宜しいですか？";
inline constexpr char16_t kDestinationNotCreated[] = u"保存先フォルダが作成できませんでした。";
inline constexpr char16_t kFileMissing[] = u"%s :ファイルが開けませんでした。";
// "%s" the path, then its time and its size as they are now.
inline constexpr char16_t kFileChanged[] = u"%s \nファイルが変更されています。\n更新日 %s \nファイルサイズ %s";
// After the message of a box that stops the run.
inline constexpr char16_t kAbortedSuffix[] = u"\n\n中断しました。";
inline constexpr char16_t kConvertCannotRead[] = u"%s  ファイルが開けませんでした。";
inline constexpr char16_t kCopyFailed[] = u"%s コピーに失敗しました。";
inline constexpr char16_t kCopied[] = u"%s コピーしました。";
// The rest of the tree (CheckBox13): appended to a path that is not copied.
inline constexpr char16_t kLogLinkOutside[] = u"  リンク先が読込元フォルダの外にあるためコピーしませんでした。";
inline constexpr char16_t kLogNotCopied[] = u"  通常のファイルではないためコピーしませんでした。";
inline constexpr char16_t kSaveFailed[] = u"%s ファイルが保存できませんでした。";
inline constexpr char16_t kSaved[] = u"%s ファイルを保存しました。";
inline constexpr char16_t kFinished[] = u"変換が終了しました";
// A listed file that does not lie below the source folder as it now reads
// (the folder text was changed after the check): its destination copy would
// land in the wrong place.
inline constexpr char16_t kOutsideSource[] = u"%s \n読込元フォルダ内のファイルではありません。\nチェックをやり直してください。";
// A destination copy that would change the source tree ("%s" the listed
// file, then the copy's path). Checked for every file before the first
// write.
inline constexpr char16_t kTargetInSource[] =
    u"%s \n保存先 %s が読込元フォルダの中になるため、保存できません。\n保存先フォルダを確認してください。";
// The destination folder ("%s") is being written by another run.
inline constexpr char16_t kDestinationBusy[] = u"%s \n保存先フォルダは他の変換が使用中です。";
// What a run stopped outright left in the destination folder ("%s"), removed.
// A file's comments that do work, left unticked: the file, how many, and
// the reasons with their counts.
inline constexpr char16_t kWorkingKept[] = u"%s 動作に必要なコメント %s 個のチェックを外しました (%s)。";
// The convert log's line for a file written with working comments left in.
inline constexpr char16_t kWorkingLeft[] = u"%s 動作に必要なコメント %s 個を残しました (%s)。";
inline constexpr char16_t kLeftoverRemoved[] = u"%s 前の変換が中断して残したものを削除しました。";
inline constexpr char16_t kTargetNotWritten[] =
    u"%s \n保存先 %s は変換で保存したファイルではなく読込元フォルダのファイルのため、上書きできません。\n保存先フォルダを確認してください。";
inline constexpr char16_t kTargetIsList[] =
    u"%s \n保存先 %s がチェックリストのファイルと重なるため、保存できません。\n保存先フォルダを確認してください。";
inline constexpr char16_t kTargetIsSource[] =
    u"%s \n保存先 %s が読込元のファイルと重なるため、保存できません。\n保存先フォルダを確認してください。";
// A file changed since the check although its listed time and size agree
// (rewritten within the same second at the same size).
inline constexpr char16_t kContentChanged[] = u"%s \nチェックの後でファイルの内容が変更されています。";

// A file that cannot be written (a converted file, the check list): message
// box, followed by the path and the system's reason.
inline constexpr char16_t kCannotSave[] = u"ファイルを保存出来ませんでした。";

// Check-list export (the save button): its file dialog and message boxes.
inline constexpr char16_t kCsvFileName[] = u"チェック結果内容.csv";
inline constexpr char16_t kCsvDialogTitle[] = u"検索結果を保存";
inline constexpr char16_t kCsvFilter[] = u"CSV files (*.csv)|*.csv|All files (*.*)|*.*";
inline constexpr char16_t kCannotCreateFolder[] = u"保存先フォルダが作成出来ませんでした。";
inline constexpr char16_t kCannotEnterFolder[] = u"保存先フォルダへ移動出来ませんでした。";
inline constexpr char16_t kCannotCreateDirectory[] = u"ディレクトリを作成できません";
inline constexpr char16_t kListSaved[] = u"ファイルを保存しました。";
// The check list named over a file it must not replace.
inline constexpr char16_t kSavedOverSource[] = u"%s \n読込元フォルダのファイルには保存できません。";
inline constexpr char16_t kSavedOverTarget[] = u"%s \n変換で保存するファイルには保存できません。";

// A check list read from a CSV file (a file dropped onto the list, or
// larkspire-cli convert --list): message boxes naming what was refused.
// "%s" the list's path, then the line number and what is wrong with it.
inline constexpr char16_t kListUnreadable[] = u"%s \nチェックリストが読み込めませんでした。";
inline constexpr char16_t kListBadLine[] = u"%s \n%s行目がチェックリストの形式ではありません。\n%s";
// "%s" the list's path, the line number and the file the line names.
inline constexpr char16_t kListOutsideSource[] =
    u"%s \n%s行目のファイルは読込元フォルダ内のファイルではありません。\n%s";
// "%s" the changed file, then its time and its size as they are now.
inline constexpr char16_t kListStale[] =
    u"%s \nチェックリストの作成後にファイルが変更されています。\n更新日 %s \nファイルサイズ %s";
// "%s" the list's path, the line number, the file the line names and what
// does not match: the row is no comment found in the file as it is now.
inline constexpr char16_t kListRowNotInFile[] =
    u"%s \n%s行目がファイルの今の内容と合いません。\n%s\n%s";
inline constexpr char16_t kListNoSuchComment[] = u"この行・位置・記号のコメントはファイルにありません。";
inline constexpr char16_t kListRowTwice[] = u"同じコメントの行が前にもあります。";
// "%s" a column's header and what the file gives there now.
inline constexpr char16_t kListFactDiffers[] = u"「%s」はファイルでは「%s」です。";
// "%s" why the check cannot read the file.
inline constexpr char16_t kListNotScannable[] = u"チェックできないファイルです。(%s)";
// - What is wrong with the line ("%s" a number, or a column's header).
inline constexpr char16_t kCsvNoHeader[] = u"見出しの行がありません。";
inline constexpr char16_t kCsvNotHeader[] = u"チェックリストの見出しの行ではありません。";
inline constexpr char16_t kCsvQuoteInField[] = u"%s番目の項目の途中にダブルクォートがあります。";
inline constexpr char16_t kCsvNoClosingQuote[] = u"%s番目の項目のダブルクォートが閉じていません。";
inline constexpr char16_t kCsvLineBreakInField[] = u"%s番目の項目に改行があります。";
inline constexpr char16_t kCsvTextAfterField[] = u"%s番目の項目の後に余分な文字があります。";
inline constexpr char16_t kCsvFieldCount[] = u"項目が%s個あります（14個のはずです）。";
inline constexpr char16_t kCsvRowAfterEmptyRow[] = u"最後の空の行の後に行があります。";
inline constexpr char16_t kCsvNoFile[] = u"ファイル名がありません。";
inline constexpr char16_t kCsvBadMark[] = u"「チェック」が 1、0、空のどれでもありません。";
inline constexpr char16_t kCsvNotNumber[] = u"「%s」が数値ではありません。";
// A JSON lines list: a line that is no object, a key missing or of the wrong kind.
inline constexpr char16_t kJsonNotObject[] = u"JSON のオブジェクトではありません。";
inline constexpr char16_t kJsonBadKey[] = u"\"%s\" がないか、値の種類が違います。";
// After each refusal: nothing was loaded.
inline constexpr char16_t kListNotLoadedSuffix[] = u"\n\nチェックリストは読み込みませんでした。";
// Status bar and run log: "%s" the list's path, then the number of rows.
inline constexpr char16_t kListLoaded[] = u"%s チェックリストを読み込みました。(%s行)";

// Main window: its caption ("%s" the version), the four pickers' file
// dialogs and the question before a tool opens a file.
inline constexpr char16_t kMainCaption[] = u"Larkspire  Ver.%s   By Brixmoor.inc";
inline constexpr char16_t kSourcePickerTitle[] = u"変換元フォルダ選択";
inline constexpr char16_t kDestinationPickerTitle[] = u"保存先フォルダ選択";
inline constexpr char16_t kEditorPickerTitle[] = u"テキストエディタ選択";
inline constexpr char16_t kComparePickerTitle[] = u"比較ツール選択";
inline constexpr char16_t kAllFilesFilter[] = u"All files (*.*)|*.*";
// Programs carry no extension here, so the program pickers list every file.
inline constexpr char16_t kProgramsFilter[] = u"Programs (*)|*";
inline constexpr char16_t kOpenWithoutLineBreaks[] =
    u"改行コードの無いファイルを開けるエディタ以外では\n無応答になったり強制終了する場合があります。\n開いて宜しいですか？";

// Main window: the question before a dialog empties a check list whose
// marks the user changed.
inline constexpr char16_t kDropChangedMarks[] = u"チェックリストの変更は失われます。\n開いてよろしいですか？";
// The same before a new check or a loaded list replaces such a list.
inline constexpr char16_t kRecheckDropsMarks[] =
    u"チェックリストの変更は失われます。\nファイルチェックをやり直してよろしいですか？";
inline constexpr char16_t kLoadDropsMarks[] = u"チェックリストの変更は失われます。\nチェックリストを読み込んでよろしいですか？";

// Exclusion-list dialog (TForm2): its caption, file dialogs and error.
inline constexpr char16_t kExclusionDialogCaption[] = u"除外する文字列一覧";
inline constexpr char16_t kExclusionLoadTitle[] = u"除外リストファイル読み込み";
inline constexpr char16_t kExclusionSaveTitle[] = u"除外リストファイル保存";
inline constexpr char16_t kExclusionFilter[] = u"TXT files (*.txt)|*.txt";
// Followed by a line break and the system's reason.
inline constexpr char16_t kCannotCreateFile[] = u"ファイル \"%s\" を作成できません。";

// Language-table dialog (TForm3): its caption, message boxes and the two
// captions of its register button.
inline constexpr char16_t kLanguageDialogCaption[] = u"拡張子と言語のコメント記号設定";
inline constexpr char16_t kLanguageBoxCaption[] = u"言語毎のコメント設定";
inline constexpr char16_t kLanguageTableFull[] = u"これ以上登録できません。";
inline constexpr char16_t kLanguageConfirmDelete[] = u"削除してよろしいですか？";
inline constexpr char16_t kRegisterCaption[] = u"登録";
inline constexpr char16_t kUpdateCaption[] = u"更新";

}  // namespace messages

// Replaces each "%s" of `format` by the next argument, in order; a "%s"
// without an argument left stays as it is, an argument without a "%s" is
// dropped. Text inside the arguments is never searched.
UString FormatMessage(UStringView format, std::initializer_list<UStringView> args);

}  // namespace larkspire
