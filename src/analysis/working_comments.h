#pragma once
// Comments that do work: a compiler, an interpreter, a bundler, a server
// or a licence reads them. Removing one changes what the program does, or
// what may be shipped, though every token stays. Such a comment is listed
// unticked unless the user turns the rule off. Which comments count is
// the table in working_comments.cpp: a form is a row there.

#include <array>
#include <cstdint>
#include <span>

#include "analysis/lexical_profiles.h"
#include "platform/ustring.h"

namespace larkspire {

enum class TWorkingForm : std::uint8_t {
  None,
  Licence,                 // SPDX-License-Identifier, @license, @preserve, "/*!"
  RubyMagic,               // frozen_string_literal, coding, ... in the leading comments
  HtmlConditional,         // <!--[if IE]>, <!--<![endif]-->
  ServerSideInclude,       // <!--#include ...-->, <!--#echo ...-->, ...
  KnockoutBinding,         // <!-- ko ... -->, <!-- /ko -->
  BundlerDirective,        // webpackChunkName, @vite-ignore, ...
  ConditionalCompilation,  // JScript /*@cc_on ... @*/
  PhpAnnotation,           // @ORM\Entity, @Route("/x")
  FallThrough,             // /* fall through */ as GCC reads it
};

inline constexpr std::size_t kWorkingForms = static_cast<std::size_t>(TWorkingForm::FallThrough) + 1;

// The form of a comment: `comment` its text from its start marker on
// (through its end marker for a block comment), in a file whose language
// profile is `profile` (null: none); `leading` when only comments and
// blank lines come before it in the file.
TWorkingForm WorkingFormOf(const TLexicalProfile* profile, UStringView comment, bool leading);
// Why such a comment is kept, in the window's words.
UStringView WorkingReason(TWorkingForm form);
// The form whose reason is `reason` (None for any other text).
TWorkingForm WorkingFormOfReason(UStringView reason);
// How many comments of each form were kept, for a log line: the reasons
// in table order, each with its count ("ライセンス表記 2、…"); and the total.
UString WorkingSummary(const std::array<int, kWorkingForms>& counts, int& total);

}  // namespace larkspire
