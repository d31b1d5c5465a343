#pragma once
// The language-aware lexer behind safe lexing. It walks a file's lines
// with one state carried from line to line (a block comment or a
// multi-line literal still open, the markup context, embedded code) and
// finds the comments that may be cut: those whose markers are the
// language table's and that stand outside every literal. Both runs use
// its answer: the check run lists each comment as a row, the convert run
// cuts exactly the comments of the ticked rows.

#include <vector>

#include "analysis/lexical_profiles.h"
#include "platform/ustring.h"
#include "tables/language_table.h"

namespace larkspire {

// One comment. Lines and columns count from 0 (UTF-16 units).
struct TCommentSpan {
  int startLine = 0;  // line of the start marker
  int startCol = 0;   // its first character
  int endLine = 0;    // line on which the comment ends
  // Block comment: where the end marker begins. Line comment: where the
  // comment stops (the line's length, or an embedded code's end such as
  // "?>" or "</script").
  int endCol = 0;
  int resumeCol = 0;   // where the code goes on in endLine
  bool block = false;  // the table's block markers; else its single-line marker
  // Between two pieces of code (not markup): cutting it must not join the
  // tokens on either side.
  bool inCode = true;
};

// Lines first to last (from 0) that begin inside a literal: a template
// literal, a raw string, a heredoc, a string over lines. Their text is the
// literal's, to be written as it is.
struct TLineRange {
  int first = 0;
  int last = 0;
  bool operator==(const TLineRange&) const = default;
};

// True when `line` ends in a backslash, blanks after it allowed (compilers
// splice such lines too, with a warning).
bool EndsInSplice(UStringView line);

// The comments of a file's `lines`, lexed by `lexing` (which must hold a
// profile) with the table's `markers`, in order; the lines that begin
// inside a literal go to `literalLines` when it is given. Not listed: a comment
// the language does not cut with these markers (a PHP "#" comment when the
// single-line marker is "//"), one that holds code of another language
// (PHP inside a script comment), one never closed, and anything after the
// lexer met more nesting than it keeps track of. Empty markers match
// nothing.
std::vector<TCommentSpan> LexComments(const TLexing& lexing, const TMarkerSet& markers,
                                      const std::vector<UStringView>& lines,
                                      std::vector<TLineRange>* literalLines = nullptr);

}  // namespace larkspire
