#pragma once
// The convert-and-save run: walks the check list, and for every file with
// ticked rows checks that it has not changed since the check, reloads it,
// cuts out the ticked comments and stores the result below the destination
// folder (or copies the file unchanged). Every event goes to the log.

#include <initializer_list>

#include "analysis/form1_controls.h"

namespace larkspire {

// Message texts of the run. "%s" stands for a file's path.
namespace convert_messages {
inline constexpr char16_t kNoSourceFolder[] = u"読込元フォルダを指定してください。";
inline constexpr char16_t kNoDestinationFolder[] = u"保存先フォルダを指定してください。";
inline constexpr char16_t kSameFolders[] = u"読込元フォルダと保存先フォルダが同じです。\n上書きされますが宜しいですか？";
inline constexpr char16_t kDestinationNotCreated[] = u"保存先フォルダが作成できませんでした。";
inline constexpr char16_t kFileMissing[] = u"%s :ファイルが開けませんでした。";
inline constexpr char16_t kFileChanged[] = u"%s \nファイルが変更されています。\n更新日 %s \nファイルサイズ %s";
inline constexpr char16_t kAbortedSuffix[] = u"\n\n中断しました。";
inline constexpr char16_t kCannotRead[] = u"%s  ファイルが開けませんでした。";
inline constexpr char16_t kCopyFailed[] = u"%s コピーに失敗しました。";
inline constexpr char16_t kCopied[] = u"%s コピーしました。";
inline constexpr char16_t kSaveFailed[] = u"%s ファイルが保存できませんでした。";
inline constexpr char16_t kSaved[] = u"%s ファイルを保存しました。";
inline constexpr char16_t kAborted[] = u"中断しました";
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
inline constexpr char16_t kTargetIsSource[] =
    u"%s \n保存先 %s が読込元のファイルと重なるため、保存できません。\n保存先フォルダを確認してください。";
// The check list named for export over a file it must not replace.
inline constexpr char16_t kListOverSource[] = u"%s \n読込元フォルダのファイルには保存できません。";
inline constexpr char16_t kListOverTarget[] = u"%s \n変換で保存するファイルには保存できません。";
// A file changed since the check although its listed time and size agree
// (rewritten within the same second at the same size).
inline constexpr char16_t kContentChanged[] = u"%s \nチェックの後でファイルの内容が変更されています。";
}  // namespace convert_messages

// Replaces each "%s" of `format` by the next argument, in order.
UString FormatMessage(UStringView format, std::initializer_list<UStringView> args);

// How a convert run ended.
enum class TConvertResult {
  NotStarted,  // refused while another run is in progress, or a start check failed
  EmptyList,   // the start checks passed but the check list is empty
  Finished,    // normal end: "変換が終了しました"
  Aborted,     // abort end
  Failed       // end with failure
};

// The convert run (the body of BitBtn4Click). Does nothing while a check or
// convert run is in progress. Start checks, in order: source folder given,
// destination folder given, the Yes/No question when both name the same
// folder (the run goes on only on Yes), destination folder created; an
// empty check list then ends it silently. The run ends normally ("変換が終了
// しました"), on abort ("中断しました") or on failure (the failing event
// logged or shown); files finished before stay, nothing partial is written.
// No source file is changed unless both folders are the same and the user
// answered Yes.
TConvertResult ConvertRun(TForm1Controls& form);

// BitBtn5Click: sets the abort flag, nothing else.
void RequestAbort(TForm1Controls& form);

}  // namespace larkspire
