#pragma once
// Writing ISO-2022-JP lines so that they read back as they were read.
//
// In ISO-2022-JP the set a byte is read in is the one the last escape
// sequence designated, and a designation holds across line breaks. So a
// line's text alone does not say what its bytes were (`int b;` read after
// an ESC $ B left open on the line before is two kanji, a "t", a space and
// a kanji), and a line written on its own can read differently once the
// lines before it have changed (a comment holding that ESC $ B cut out).
//
// The rule: every piece of a source line that reaches the output is read
// there in the set the source's reader was in at its start. The writer
// follows the set a reader of the output is in; where that differs from
// the source's at the start of a piece, and a byte of the piece that the
// set changes comes before the piece's own first escape sequence, it writes
// the escape sequence the source had in force there first. Pieces are
// written as the very bytes they were read from; only text built anew (a
// line with a comment taken out of its middle) is encoded from its text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ustring.h"

namespace larkspire {

// A designation as the reader holds it: the escape sequence met last
// ("\x1B$B", "\x1B(J", ...), empty at the start of a text (one-byte Roman).
using TJisDesignation = std::string_view;

// True when bytes read alike after either designation (ESC ( B and ESC ( J
// both designate one-byte Roman, ESC $ @ and ESC $ B both JIS X 0208).
bool SameJisSet(TJisDesignation a, TJisDesignation b);

// The designation in force after reading `bytes` from `start`.
TJisDesignation JisDesignationAfter(std::string_view bytes, TJisDesignation start);

// True when `bytes` read after `from` can read differently than after `to`:
// the two designate different sets and a byte of 21..7E (the only bytes a
// set changes) comes before the first escape sequence of `bytes`.
bool JisReadsDifferently(std::string_view bytes, TJisDesignation from, TJisDesignation to);

// The bytes a piece of text was read from and the designation in force
// where they start.
struct TJisSpan {
  std::string_view bytes;
  TJisDesignation designation;
};

// A decoded ISO-2022-JP text mapped back to its bytes, line by line (lines
// end at CR LF, CR or LF, as SplitLineViews splits them; a CR and an LF
// with escape sequences between them are one break, as the text reads them).
class TJisSource {
 public:
  // `bytes` and `text` = DecodeJis(bytes) must outlive the map. When `text`
  // is not what `bytes` decode to, the map finds nothing.
  TJisSource(std::string_view bytes, UStringView text);

  // The source bytes of `piece` when it is a view into the text that lies
  // within one line: a whole line (an empty one too, which may hold escape
  // sequences), or a non-empty part of one, as the comment removal passes
  // lines through or cuts them short; nullopt otherwise. Escape sequences
  // between two characters go with the piece before them.
  std::optional<TJisSpan> Find(UStringView piece) const;

 private:
  struct TLine {
    std::size_t byteBegin, byteEnd;
    std::size_t textBegin, textEnd;
    TJisDesignation designation;  // in force where the line starts
  };
  std::string_view m_bytes;
  UStringView m_text;
  std::vector<TLine> m_lines;
};

// Appends the lines of one ISO-2022-JP file, following the set its reader
// is in from line to line (line breaks do not change it).
class TJisLineWriter {
 public:
  // Without a source (null) every line is encoded from its text.
  explicit TJisLineWriter(const TJisSource* source) : m_source(source) {}

  // Appends `line` to `out`: the bytes it was read from when the source
  // finds it, else EncodeIso2022Jp of its text (read from ASCII); either
  // after the escape sequence that puts the reader back where they were
  // read, when the reader would otherwise read them differently.
  void Append(std::string& out, UStringView line);

 private:
  const TJisSource* m_source;
  TJisDesignation m_designation;
};

}  // namespace larkspire
