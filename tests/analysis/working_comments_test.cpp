// Comments that do work, form by form: each is told by its text, its
// language and, for Ruby, its place before any code; look-alikes are not.
#include "analysis/working_comments.h"

#include <gtest/gtest.h>

#include "analysis/lexical_profiles.h"

namespace larkspire {
namespace {

const TLexicalProfile* Kind(const char16_t* kind) { return ProfileForKind(kind); }

TEST(WorkingComments, EachFormAndItsLookAlikes) {
  using F = TWorkingForm;
  const struct {
    const char16_t* kind;
    const char16_t* comment;
    bool leading;
    TWorkingForm form;
  } cases[] = {
      // Licence notices, in any language.
      {u"C/C++", u"// SPDX-License-Identifier: MIT", false, F::Licence},
      {u"Java script", u"/**\n * @license Apache-2.0\n */", false, F::Licence},
      {u"CSS", u"/*! normalize.css v8 | MIT */", false, F::Licence},
      {u"Java script", u"/* @preserve keep me */", false, F::Licence},
      {u"C/C++", u"/* licensed under the MIT licence */", false, F::None},
      // Ruby magic comments, only before any code.
      {u"RUBY", u"# frozen_string_literal: true", true, F::RubyMagic},
      {u"RUBY", u"# -*- coding: euc-jp -*-", true, F::RubyMagic},
      {u"RUBY", u"# encoding: utf-8", true, F::RubyMagic},
      {u"RUBY", u"# warn_indent: true", true, F::RubyMagic},
      {u"RUBY", u"# shareable_constant_value: literal", true, F::RubyMagic},
      {u"RUBY", u"# frozen_string_literal: true", false, F::None},
      {u"RUBY", u"# the encoding of this file is fine", true, F::None},
      {u"C/C++", u"// frozen_string_literal: true", true, F::None},
      // HTML conditional comments, server-side includes, Knockout.
      {u"PHP", u"<!--[if lt IE 9]><script src=\"x.js\"></script><![endif]-->", false, F::HtmlConditional},
      {u"PHP", u"<!--<![endif]-->", false, F::HtmlConditional},
      {u"PHP", u"<!--#include virtual=\"/footer.html\" -->", false, F::ServerSideInclude},
      {u"XML", u"<!--#echo var=\"DATE_LOCAL\" -->", false, F::ServerSideInclude},
      {u"PHP", u"<!-- ko if: shown -->", false, F::KnockoutBinding},
      {u"PHP", u"<!-- /ko -->", false, F::KnockoutBinding},
      {u"PHP", u"<!-- kokoro no memo -->", false, F::None},
      {u"PHP", u"<!-- #include is how SSI works -->", false, F::None},
      // Bundler directives and JScript conditional compilation.
      {u"Java script", u"/* webpackChunkName: \"admin\" */", false, F::BundlerDirective},
      {u"Java script", u"/* @vite-ignore */", false, F::BundlerDirective},
      {u"Java script", u"/*@cc_on @if (@_jscript_version >= 5) @end @*/", false, F::ConditionalCompilation},
      // PHP annotations that frameworks read; plain docblocks are not.
      {u"PHP", u"/**\n * @ORM\\Entity(repositoryClass=\"A\")\n */", false, F::PhpAnnotation},
      {u"PHP", u"/** @Route(\"/x\", name=\"x\") */", false, F::PhpAnnotation},
      {u"PHP", u"/** @Assert\\NotBlank */", false, F::PhpAnnotation},
      {u"PHP", u"/**\n * @param int $x\n * @return void\n */", false, F::None},
      {u"C/C++", u"/** @Route(\"/x\") */", false, F::None},
      // Fall-through comments as GCC's -Wimplicit-fallthrough reads them.
      {u"C/C++", u"/* fall through */", false, F::FallThrough},
      {u"C/C++", u"// FALLTHROUGH", false, F::FallThrough},
      {u"C/C++", u"/* Falls through. */", false, F::FallThrough},
      {u"C/C++", u"// intentional fallthrough", false, F::FallThrough},
      {u"C/C++", u"// else falls through - to the default", false, F::FallThrough},
      {u"C/C++", u"/* this falls through to the next case */", false, F::None},
      {u"Java script", u"// fall through", false, F::None},
      // Ordinary comments.
      {u"C/C++", u"// a plain note", false, F::None},
      {u"PASCAL", u"{ a plain note }", false, F::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.comment));
    EXPECT_EQ(WorkingFormOf(Kind(c.kind), c.comment, c.leading), c.form);
  }
  EXPECT_FALSE(WorkingReason(F::RubyMagic).empty());
}

}  // namespace
}  // namespace larkspire
