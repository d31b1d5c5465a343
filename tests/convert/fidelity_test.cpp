// Fidelity: files in every supported encoding and line-break style go
// through a real check run and convert run; the converted file must be the
// source with exactly the ticked comments removed, byte for byte elsewhere.
// Expected bytes come from the C library's iconv, not from our codecs.
#include "convert_test_support.h"
#include "support/iconv_bytes.h"

namespace larkspire::test {
namespace {

// UTF-16 text in `to`.
std::string Iconv(const char* to, const UString& text) {
  // The bytes are split by hand, low byte first, so they match "UTF-16LE" on a host of either byte
  // order and no byte order mark is needed. A character outside the BMP, such as 😀, arrives as two
  // units and stays a valid surrogate pair because the whole text is converted in one call.
  std::string in;
  for (char16_t unit : text) {
    in.push_back(static_cast<char>(unit & 0xFF));
    in.push_back(static_cast<char>(unit >> 8));
  }
  return testsupport::IconvBytes(to, "UTF-16LE", std::move(in));
}

struct Line {
  UString source;
  UString converted;
  // When set, neither the text nor its line break is expected in the output, and `converted` is
  // not read.
  bool dropped = false;  // the line goes away whole
};

// One C file with every kind of comment, Japanese in code, strings and
// comments. `extra` lines are specific to an encoding.
std::vector<Line> Fixture(const std::vector<Line>& extra) {
  std::vector<Line> lines = {
      {u"#include <stdio.h>", u"#include <stdio.h>"},
      {u"/* ヘッダー コメント", u"", true},
      {u"   複数行の説明 */", u"", true},
      {u"int main(void) {  // 日本語のコメント", u"int main(void) {  "},
      {u"    const char *s = \"文字列 // ではない\";", u"    const char *s = \"文字列 // ではない\";"},
      {u"", u""},
      {u"    int x = 1; /* 値 */ int y = 2;", u"    int x = 1;  int y = 2;"},
      {u"    /* 範囲", u"", true},
      {u"       内側 */ return x + y; // 合計", u" return x + y; "},
  };
  // The extra lines go in before the closing brace, so the last line has no comment in any
  // encoding and the missing final break is tested on plain code.
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back({u"}", u"}"});
  return lines;
}

struct Encoding {
  const char* name;
  const char* iconvName;
  std::string bom;
  std::vector<Line> extra;
};

std::vector<Encoding> Encodings() {
  const Line halfWidth{u"    puts(\"ｶﾀｶﾅ\"); // ﾊﾝｶｸ", u"    puts(\"ｶﾀｶﾅ\"); "};
  // Characters cp932 lacks stay in UTF-8 files.
  const Line outside{u"    puts(\"〜−¢😀\"); // 絵文字 😀", u"    puts(\"〜−¢😀\"); "};
  // ISO-2022-JP gets full-width katakana because that encoding has no half-width forms.
  return {
      {"SJIS", "CP932", "", {halfWidth}},
      {"EUC-JP with half-width katakana", "EUC-JP", "", {halfWidth}},
      {"ISO-2022-JP", "ISO-2022-JP", "", {{u"    puts(\"カタカナ\"); // 全角", u"    puts(\"カタカナ\"); "}}},
      {"UTF-8", "UTF-8", "", {halfWidth, outside}},
      {"UTF-8 with BOM", "UTF-8", "\xEF\xBB\xBF", {halfWidth, outside}},
  };
}

std::string Join(const Encoding& encoding, const std::vector<std::string>& lines, const std::string& lineBreak,
                 bool finalBreak) {
  std::string out = encoding.bom;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    // The break after the last line depends on `finalBreak`: lines a and b with LF give "a\nb\n"
    // or "a\nb".
    if (i + 1 < lines.size() || finalBreak) out += lineBreak;
  }
  return out;
}

void CheckAndConvert(Rig& rig, const std::string& src, const std::string& dst) {
  rig.SetFolders(src, dst);
  rig.form.BitBtn3.Click();
  // The grid holds a heading row and one spare row at the end, so n listed comments make n + 2
  // rows and a count of 2 means an empty list. A failed assertion leaves only this helper; the
  // caller still goes on to compare the files.
  ASSERT_GT(rig.form.StringGrid1.RowCount(), 2) << "the check run listed nothing";
  rig.form.BitBtn4.Click();
}

TEST(Fidelity, EveryEncodingAndLineBreakStyle) {
  const struct {
    const char* name;
    std::string bytes;
  } breaks[] = {{"CRLF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
  for (const bool keepBlankLines : {false, true}) {
    // Each pass has its own folder, so output from the pass with the other blank-line setting
    // cannot satisfy a comparison.
    TempDir dir;
    struct Expected {
      std::string path, bytes, label;
    };
    std::vector<Expected> expected;
    for (const auto& encoding : Encodings()) {
      const auto fixture = Fixture(encoding.extra);
      std::vector<std::string> source, converted;
      for (const auto& line : fixture) {
        source.push_back(Iconv(encoding.iconvName, line.source));
        // With blank lines removed, the fixture's one empty source line must vanish too. Lines are
        // encoded one by one and joined later, so the same encoded text serves all break styles.
        if (line.dropped || (!keepBlankLines && line.converted.empty())) continue;
        converted.push_back(Iconv(encoding.iconvName, line.converted));
      }
      for (const auto& lineBreak : breaks) {
        for (const bool finalBreak : {true, false}) {
          std::string name = std::string(encoding.name) + " " + lineBreak.name + (finalBreak ? "" : " no-final");
          // The label doubles as the file name, so its spaces become underscores.
          for (char& c : name) c = (c == ' ') ? '_' : c;
          const std::string relative = "tree/" + name + ".c";
          WriteBytes(dir / ("src/" + relative), Join(encoding, source, lineBreak.bytes, finalBreak));
          expected.push_back({relative, Join(encoding, converted, lineBreak.bytes, finalBreak), name});
        }
      }
    }
    // One run handles all 30 files of a pass (5 encodings, 3 break styles, with and without a
    // final break), so encoding and break style must be detected per file.
    Rig rig;
    // A ticked CheckBox10 removes blank lines, hence the negation.
    rig.form.CheckBox10.SetChecked(!keepBlankLines);
    CheckAndConvert(rig, dir / "src", dir / "dst");
    EXPECT_TRUE(rig.host.boxes.empty());
    for (const auto& e : expected) {
      SCOPED_TRACE(e.label + (keepBlankLines ? " (blank lines kept)" : ""));
      EXPECT_EQ(Visible(ReadBytes(dir / ("dst/" + e.path))), Visible(e.bytes));
    }
  }
}

TEST(Fidelity, UndecodableBytesAndZeroBytesComeBackUnchanged) {
  using namespace std::string_literals;
  TempDir dir;
  const struct {
    const char* name;
    // These are std::string and not char pointers so that zero.c can hold a zero byte: its
    // literals carry the `s` suffix, which keeps the full length where a plain literal would end
    // at the zero.
    std::string source, converted;
  } cases[] = {
      // Bytes that no cp932 character uses, in a code line and beside a comment.
      {"sjis.c", "int a = 1; // \x82\xA0\r\nchar c = '\x80';\xFD\r\nchar d = '\xA0'; /* \x93\xFA */\r\n",
       "int a = 1; \r\nchar c = '\x80';\xFD\r\nchar d = '\xA0'; \r\n"},
      // Malformed UTF-8 in a file that its BOM names UTF-8.
      {"utf8.c", "\xEF\xBB\xBFx = \"\xFF\xC0 \xE6\x97\xA5\xF0\x9F\x98\x80\"; // \xE6\x97\xA5\n\xED\xA0\x80 y;\n",
       "\xEF\xBB\xBFx = \"\xFF\xC0 \xE6\x97\xA5\xF0\x9F\x98\x80\"; \n\xED\xA0\x80 y;\n"},
      {"zero.c", "int z = 0; // c\nchar n = '\0';\n"s, "int z = 0; \nchar n = '\0';\n"s},
      // NEC-selected codes with an ASCII trail byte, kept as their bytes: the
      // trail is no backslash before a quote, nor a backquote ending a
      // template, so the strings after them stay strings.
      {"nec.c", "/* \x93\xFA */\nchar *s = \"\xED\x5C\"; char *x = \"/*\"; int y = 1; /* c */\n",
       "char *s = \"\xED\x5C\"; char *x = \"/*\"; int y = 1; \n"},
      {"nec.js", "// \x93\xFA\nlet s = `\xED\x60`; let u = \"http://x\"; // c\n",
       "let s = `\xED\x60`; let u = \"http://x\"; \n"},
  };
  for (const auto& c : cases) WriteBytes(dir / (std::string("src/") + c.name), c.source);
  Rig rig;
  CheckAndConvert(rig, dir / "src", dir / "dst");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(ReadBytes(dir / (std::string("dst/") + c.name))), Visible(c.converted));
  }
}

TEST(Fidelity, LanguagesThroughTheCheckRun) {
  TempDir dir;
  const struct {
    const char* name;
    // In x.xml the comment opens after `<a/>` and closes before `<b/>`. Both lines keep their code
    // and the break between them, and only the middle line disappears.
    std::string source, converted;
  } cases[] = {
      {"p.pas", "{\r\n  header\r\n}\r\nprogram p;\r\nbegin { inline } x := 1; // c\r\nend.\r\n",
       "program p;\r\nbegin  x := 1; \r\nend.\r\n"},
      {"x.xml", "<a/><!-- c\n more\n--><b/>\n<c/>\n", "<a/>\n<b/>\n<c/>\n"},
      {"r.rb", "x = 1\n=begin\ndoc\n=end\ny = 2 # note\n", "x = 1\ny = 2 \n"},
      {"m.vb", "Dim a ' note\r\na = 1\r\n", "Dim a \r\na = 1\r\n"},
      {"run.sh", "echo \"a\" # c\necho b\n# only\nx=1\n", "echo \"a\" \necho b\nx=1\n"},
  };
  for (const auto& c : cases) WriteBytes(dir / (std::string("src/") + c.name), c.source);
  Rig rig;
  // The entry must be in the table before the check run, which picks the comment markers for
  // run.sh. The block markers are empty because only `#` is used here.
  rig.AddLanguage(u"sh", u"", u"", u"#");
  CheckAndConvert(rig, dir / "src", dir / "dst");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(ReadBytes(dir / (std::string("dst/") + c.name))), Visible(c.converted));
  }
}

TEST(Fidelity, OptionsThroughTheForms) {
  TempDir dir;
  const std::string source =
      "a; //-----\r\nb; // x\r\nc; //=====\r\nd; // x\r\n    // 日本語の説明\r\ne; // 日本語\r\n  \r\n\tf;\r\n";
  std::string sjis;
  // Converting unit by unit works because every non-ASCII character here is a single UTF-16 unit
  // and CP932 has no shift state; a surrogate half could not be converted alone.
  for (char16_t ch : FromUtf8(source)) sjis += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : Iconv("CP932", UString(1, ch));
  WriteBytes(dir / "src/a.c", sjis);
  const struct {
    const char* name;
    // `blankLines` is the state of CheckBox10, so true means blank lines are removed, including
    // the one holding two spaces. `separated` keeps the comments from the `//-----` line through
    // the `//=====` line, so b keeps its comment and d loses it. `lineStart` keeps a Japanese
    // comment only if nothing but indentation precedes it. `trim` strips leading blanks only: "a;
    // " keeps its last space, which shows once `join` puts the lines together.
    bool separated, lineStart, japanese, blankLines, trim, join;
    std::string expected;
  } cases[] = {
      {"defaults", false, false, false, true, false, false, "a; \r\nb; \r\nc; \r\nd; \r\ne; \r\n\tf;\r\n"},
      {"separators", true, false, false, true, false, false,
       "a; //-----\r\nb; // x\r\nc; //=====\r\nd; \r\ne; \r\n\tf;\r\n"},
      {"Japanese at line start", false, true, false, true, false, false,
       "a; \r\nb; \r\nc; \r\nd; \r\n    // 日本語の説明\r\ne; \r\n\tf;\r\n"},
      {"Japanese anywhere, blank lines kept, trimmed, joined", false, false, true, false, true, true,
       "a; b; c; d; // 日本語の説明e; // 日本語f;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Rig per case starts from unset options and an empty list. The folders are shared, so
    // each run replaces the previous dst/a.c; the expected texts all differ, so a leftover file
    // would fail the comparison.
    Rig rig;
    rig.form.CheckBox7.SetChecked(c.separated);
    rig.form.CheckBox8.SetChecked(c.lineStart);
    rig.form.CheckBox4.SetChecked(c.japanese);
    rig.form.CheckBox10.SetChecked(c.blankLines);
    rig.form.CheckBox11.SetChecked(c.trim);
    rig.form.CheckBox9.SetChecked(c.join);
    CheckAndConvert(rig, dir / "src", dir / "dst");
    std::string expected;
    for (char16_t ch : FromUtf8(c.expected))
      expected += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : Iconv("CP932", UString(1, ch));
    EXPECT_EQ(Visible(ReadBytes(dir / "dst/a.c")), Visible(expected));
  }
}

}  // namespace
}  // namespace larkspire::test
