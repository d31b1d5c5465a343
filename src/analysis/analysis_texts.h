#pragma once
// The texts the check run and the file scan show or log, in one place.

namespace larkspire {

// Appended to a path in the run log.
inline constexpr char16_t kLogTooLarge[] = u"  ファイルのサイズが大きすぎます。";
inline constexpr char16_t kLogCannotOpen[] = u"  ファイルが開けませんでした。";
inline constexpr char16_t kLogNotRegularFile[] = u"  通常のファイルではないため読み込みませんでした。";
inline constexpr char16_t kLogSearching[] = u"  検索中...";
inline constexpr char16_t kLogTooDeep[] = u"  フォルダの階層が深すぎるため検索しませんでした。";
inline constexpr char16_t kLogCannotRead[] = u"  ファイルが読み込めませんでした。";
inline constexpr char16_t kLogFolderUnreadable[] = u"  フォルダが読み込めませんでした。";
// Reasons in parentheses after a log line, besides the system's own.
inline constexpr char16_t kReasonEmpty[] = u"空のファイルです";
inline constexpr char16_t kReasonDanglingLink[] = u"リンク先がありません";

// Message boxes and status texts.
inline constexpr char16_t kCannotRead[] = u"ファイルが読み込めませんでした。";
inline constexpr char16_t kAborted[] = u"中断しました";
// "%d行見つかりました。" with the number in front.
inline constexpr char16_t kRowsFoundSuffix[] = u"行見つかりました。";

// Extensions never scanned, whatever the language table says.
inline constexpr const char16_t* kSkippedExtensions[] = {u".ttf", u".jpg", u".gif", u".png"};

}  // namespace larkspire
