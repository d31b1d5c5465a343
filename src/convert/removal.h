#pragma once
// Comment removal and the per-line clean-ups for one file: the lines of the
// loaded file go in, the ticked comments are cut out row by row, and the
// emitted lines collect in Output() (and show in Memo3 of the form once
// the file is finished).

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "analysis/lexer.h"
#include "convert/selection.h"
#include "forms/main_form.h"
#include "platform/ustring.h"
#include "tables/language_table.h"

namespace larkspire {

// Removes the leading run of U+0020 and U+0009; all-blank text becomes "".
UString LeadingBlankTrim(UStringView text);

// The fields of one ticked check-list row, numbers already parsed.
struct TRemovalRow {
  int startLine = 0;  // column 4
  int endLine = 0;    // column 5
  int startPos = 0;   // column 6, from 1
  int endPos = 0;     // column 7, from 1; 0 for a block comment never closed
  UString marker;     // column 9
};

// The boxes that shape the lines a removal emits, taken at one moment.
struct TRemovalOptions {
  bool deleteBlankLines = true;      // CheckBox10
  bool deleteLeadingBlanks = false;  // CheckBox11
  TKeepOptions keep;
  bool operator==(const TRemovalOptions&) const = default;
};
TRemovalOptions RemovalOptionsOf(const TForm1Controls& form);

class TCommentRemoval {
 public:
  // Reads the boxes of `form` as it goes, pumps its events and stops on its
  // abort flag; shows the output in its Memo3.
  explicit TCommentRemoval(TForm1Controls& form) : m_form(&form) {}
  // Touches no form (for a worker thread): `options` fixed, and
  // `keepGoing` asked where the other pumps events; it stops when that
  // answers false.
  TCommentRemoval(TRemovalOptions options, std::function<bool()> keepGoing)
      : m_options(options), m_keepGoing(std::move(keepGoing)) {}

  // Starts a file: its markers and its text, split into lines at
  // CR LF, CR or LF (a break at the very end makes no extra line). The next
  // line index, the separator toggle and the output start afresh. With a
  // `lexing`, the file's comments are the lexer's (lexer.h), as the check
  // run listed them with the same lexing: a ticked row cuts exactly the
  // comment it lists, and a row that lists none is left alone; a line
  // that begins inside a literal is written as it is (no blank line
  // dropped, no blanks trimmed). `lexed`, when given, is what LexComments
  // gives for the text.
  struct TLexed {
    std::vector<TCommentSpan> comments;
    std::vector<TLineRange> literalLines;
  };
  void Load(TMarkerSet markers, UString text, TLexing lexing = {}, std::optional<TLexed> lexed = std::nullopt);
  // The same with a text shared with its owner and, when not empty, its
  // lines as SplitLineViews gives them.
  void Load(TMarkerSet markers, std::shared_ptr<const UString> text, std::span<const UStringView> lines,
            TLexing lexing = {}, std::optional<TLexed> lexed = std::nullopt);

  // Handles one ticked comment row of the loaded file (rows arrive in grid
  // order). Passes the lines before the row through, cuts the comment and
  // emits what is left. A row whose start line is already behind never
  // makes a line come out twice; a block comment never closed is removed up
  // to the end of the file; a block row with end position 0 inside the file
  // (a check that stopped in the middle of it) is left alone. Never reads
  // past the last line.
  void HandleRow(const TRemovalRow& row);

  // Passes every line not yet handled through; stops early when the abort
  // flag is set. Pumps messages once per line when `pump` is true.
  // Also shows the file's output lines in Memo3.
  void PassRest(bool pump);
  // Shows the output lines so far in the form's Memo3 (none without a form).
  void ShowOutput();
  // Shows the output lines so far in `memo`, as the text of the encoding
  // set by SetEncodingName is shown.
  void ShowOutputIn(TMemo& memo) const;
  // The encoding the loaded text was decoded by (Load forgets it): its
  // output shows as ShowByEncodingName shows that encoding's text.
  void SetEncodingName(UString encodingName) { m_encodingName = std::move(encodingName); }

  // The lines of the loaded text.
  const std::vector<UStringView>& Lines() const { return m_lines; }
  // The emitted lines; valid until the next Load or ClearOutput.
  const std::vector<UStringView>& Output() const { return m_output; }
  // The loaded file's text.
  const UString& Text() const { return *m_text; }
  std::shared_ptr<const UString> SharedText() const { return m_text; }
  void ClearOutput();
  int NextLine() const { return m_next; }
  int LineCount() const { return static_cast<int>(m_lines.size()); }

 private:
  // Lines are views into m_text or m_owned, so a line passed through or cut
  // short costs no copy.
  void PassThrough(UStringView line);
  // Line n passed through: as PassThrough, but a line of a literal as it is.
  void PassThroughLine(int n);
  bool IsLiteralLine(int n);
  void EmitCut(UStringView text);
  void EmitCut(UString text);
  void Emit(UStringView text);
  // Emits the code of `text` with every comment removed (the code-part
  // extraction) as a cut line, after one pump; nothing when the abort flag
  // is then set.
  void EmitCodePart(UStringView text);
  void HandleBlock(const TRemovalRow& row, bool startDone);
  // With a lexing: the comment `row` lists, or nullptr.
  const TCommentSpan* FindComment(const TRemovalRow& row);
  void HandleLexedRow(const TRemovalRow& row);
  // Writes the lines from the next line index to the last line of the
  // pending cuts, without those cuts; false when stopped by an abort.
  bool FlushCuts();
  // Emits line n without the cuts in m_cuts[first..] that touch it.
  void EmitCutLine(int n, UStringView line, std::size_t first);
  void EmitCutText(int n, UStringView text, UString owned);
  // True when the cut of line n takes the backslash at its end while code
  // spliced onto it below stays: the cut line must end in one again.
  bool KeepsSplice(int n, UStringView line, std::size_t first) const;

  // One event pump: false when the run is to stop.
  bool KeepGoing();
  bool Stopped() const;
  bool DeleteBlankLines() const { return m_form ? m_form->DeleteBlankLines() : m_options.deleteBlankLines; }
  bool DeleteLeadingBlanks() const { return m_form ? m_form->DeleteLeadingBlanks() : m_options.deleteLeadingBlanks; }
  UStringView Keep(UStringView line, int startPos);

  TForm1Controls* m_form = nullptr;
  TRemovalOptions m_options;
  std::function<bool()> m_keepGoing;
  bool m_stopped = false;  // m_keepGoing answered false
  TMarkerSet m_markers;
  UString m_blockPair;
  UString m_encodingName;
  // Shared with the view that shows it; never changed once loaded.
  std::shared_ptr<const UString> m_text = std::make_shared<const UString>();
  std::vector<UStringView> m_lines;
  std::vector<UStringView> m_output;
  // Emitted texts that are not part of m_text; shared with the view too.
  std::shared_ptr<std::deque<UString>> m_owned = std::make_shared<std::deque<UString>>();
  int m_next = 0;
  bool m_separatorToggle = false;
  // With a lexing: the file's comments, the ticked ones waiting to be cut
  // (indexes into m_comments, in order) and the last line they reach.
  TLexing m_lexing;
  std::vector<TCommentSpan> m_comments;
  std::vector<std::size_t> m_cuts;
  int m_cutsEnd = -1;
  std::size_t m_findFrom = 0;  // rows come in order: where the next search starts
  std::vector<TLineRange> m_literalLines;
  std::size_t m_literalAt = 0;
};

}  // namespace larkspire
