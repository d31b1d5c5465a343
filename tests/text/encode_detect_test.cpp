// EncodeDetect: byte order marks, the JIS test, the validators' answers and
// counts, the contest, and the stream form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text/encode_detect.h"

namespace larkspire {
namespace {

// Checks which code CheckEncoding gives for byte strings and streams, and tests BOMCheck, IsJIS
// and the four validators on their own. The tables together show how a code is reached: a byte
// order mark or a JIS escape with no high byte before it settles it, and otherwise the counts of
// the validators that accept the bytes are compared, with a tie giving -1. An ignore set switches
// single tests off, which can hand the same bytes to another encoding. The sample texts are shared
// by the string and stream tests.
std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The same eight characters in Shift_JIS and in EUC-JP, two bytes each, so both strings are 16
// bytes long.
const std::string kSjisText = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";  // 日本語のテキスト
const std::string kEucText = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8";
// Only the first four of those characters, at three bytes each: 12 bytes.
const std::string kUtf8Text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE";

TEST(CheckEncoding, DetectionCodes) {
  struct Case {
    const char* name;
    // Literals like the mark before "abc" are split in two because a hex escape takes in all hex
    // digits that follow and would swallow the letters. Those with zero bytes state their length.
    std::string bytes;
    TIgnoreEncodes ignore;
    // -1 is undetermined, 0 Shift_JIS, 1 EUC-JP, 2 JIS, 3 and 4 UTF-16 LE and BE, 5 UTF-8 without
    // a mark, 6 UTF-8 with one, 7 and 8 UTF-32 LE and BE, 9 UTF-7.
    std::int32_t code;
  } cases[] = {
      {"empty", "", {}, -1},
      {"plain ASCII", "int main() { return 0; }\r\n", {}, -1},
      {"UTF-32 LE mark", std::string("\xFF\xFE\0\0\x41\0\0\0", 8), {}, 7},
      {"UTF-32 BE mark", std::string("\0\0\xFE\xFF\0\0\0\x41", 8), {}, 8},
      {"UTF-16 LE mark", std::string("\xFF\xFE\x41\0", 4), {}, 3},
      {"UTF-16 BE mark", std::string("\xFE\xFF\0\x41", 4), {}, 4},
      {"FF FE alone", "\xFF\xFE", {}, 3},
      {"EF BB BF alone", "\xEF\xBB\xBF", {}, 6},
      {"UTF-8 mark before text", "\xEF\xBB\xBF" "abc", {}, 6},
      {"UTF-8 mark ignored: the contest counts it for UTF-8", "\xEF\xBB\xBF" "abc", {ieBOM}, 5},
      {"ESC $ B in ASCII", "abc\x1B$Bxyz", {}, 2},
      {"ESC ( J", "\x1B(J", {}, 2},
      {"ESC $ ( D", "a\x1B$(D", {}, 2},
      {"ESC & @ ESC $ B", "\x1B&@\x1B$B", {}, 2},
      {"ESC & @ alone is no escape", "\x1B&@", {}, -1},
      {"a high byte before the escape: the contest decides", "\xA4\xA2\x1B$B", {}, 1},
      {"JIS ignored", "abc\x1B$Bxyz", {ieJIS}, -1},
      {"i++ is UTF-7", "i++", {}, 9},
      {"an excluded byte rules UTF-7 out", "i++;", {}, -1},
      {"= rules UTF-7 out", "a=b+c", {}, -1},
      {"two half-width katakana: EUC pair", "\xB1\xB2", {}, 1},
      {"ten SJIS chars then FD", Repeat("\x82\xA0", 10) + "\xFD", {}, -1},
      {"Shift_JIS text", kSjisText, {}, 0},
      {"EUC-JP text", kEucText, {}, 1},
      {"UTF-8 text", kUtf8Text, {}, 5},
      {"UTF-8 text, UTF-8 ignored: Shift_JIS reads it", kUtf8Text, {ieUTF8}, 0},
      {"EUC text, EUC ignored: Shift_JIS reads it", kEucText, {ieEUC}, 0},
      {"a tie leaves it undetermined", "\xC3\xA9", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the tie, C3 A9 counts 2 as one UTF-8 character and 2 as one EUC pair, so neither wins. B1
    // B2 goes to EUC because Shift_JIS accepts it as katakana but counts 0. Ten Shift_JIS
    // characters count 20, yet the FD after them makes the validator reject, and a rejected count
    // does not win.
    EXPECT_EQ(CheckEncoding(c.bytes, c.ignore), c.code);
  }
}

// Lets one table drive all four validators. The order also sets the number shown in the counter
// test's trace, from 0 for UTF-8 to 3 for UTF-7.
enum class Validator { kUtf8, kSjis, kEuc, kUtf7 };

bool RunValidator(Validator v, std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore = {}) {
  switch (v) {
    case Validator::kUtf8: return IsUTF8(bytes, count, ignore);
    case Validator::kSjis: return IsSJIS(bytes, count, ignore);
    case Validator::kEuc: return IsEUC(bytes, count, ignore);
    case Validator::kUtf7: return IsUTF7(bytes, count, ignore);
  }
  // None of the four enumerators gets here; the return covers any other value, for which running
  // off the end would be undefined.
  return false;
}

TEST(Validators, AnswersAndCounts) {
  struct Case {
    const char* name;
    Validator validator;
    std::string bytes;
    bool accepted;
    // What was added by the time the validator stopped, on rejection too. The multi-byte
    // validators count the bytes of whole characters, without ASCII or single-byte katakana: a E3
    // 81 82 E3 gives 3. UTF-7 counts two for the + and for each base64 character of the run, so
    // +AGE gives 8 and the closing - nothing.
    std::int32_t count;
  } cases[] = {
      {"UTF-8 empty", Validator::kUtf8, "", true, 0},
      {"SJIS empty", Validator::kSjis, "", true, 0},
      {"EUC empty", Validator::kEuc, "", true, 0},
      {"UTF-7 empty", Validator::kUtf7, "", true, 0},
      {"UTF-8 lone lead at the end", Validator::kUtf8, "a\xE3\x81\x82\xE3", true, 3},
      {"UTF-8 cut after two bytes: 81 then a first byte", Validator::kUtf8, "\xE3\x81\x82\xE3\x81", false, 3},
      {"UTF-8 overlong and surrogate accepted", Validator::kUtf8, "\xC0\x80\xED\xA0\x80", true, 5},
      {"UTF-8 four bytes", Validator::kUtf8, "\xF0\x9F\x98\x80", true, 4},
      {"UTF-8 F8 invalid", Validator::kUtf8, "\xC3\xA9\xF8", false, 2},
      {"UTF-8 bad continuation", Validator::kUtf8, "\xC3\xA9\xE3\x41\x82", false, 2},
      {"SJIS ten chars then FD", Validator::kSjis, Repeat("\x82\xA0", 10) + "\xFD", false, 20},
      {"SJIS katakana count nothing", Validator::kSjis, "\xB1\xB2", true, 0},
      {"SJIS trail 7F rejected", Validator::kSjis, "\x82\x7F", false, 0},
      {"SJIS lead at the end", Validator::kSjis, "\x82\xA0\x82", true, 2},
      {"SJIS A0 invalid", Validator::kSjis, "\xA0", false, 0},
      {"EUC ending 8F A1", Validator::kEuc, "\xA4\xA2\x8F\xA1", true, 2},
      {"EUC SS2", Validator::kEuc, "\x8E\xB1", true, 2},
      {"EUC SS2 beyond DF", Validator::kEuc, "\x8E\xE0", false, 0},
      {"EUC SS3", Validator::kEuc, "\x8F\xB0\xA1", true, 3},
      {"EUC FF invalid", Validator::kEuc, "\xA4\xA2\xFF", false, 2},
      {"UTF-7 i++", Validator::kUtf7, "i++", true, 4},
      {"UTF-7 closed run: - not counted", Validator::kUtf7, "a+AGE-b", true, 8},
      {"UTF-7 non-base64 inside a run", Validator::kUtf7, "+AG.", false, 6},
      {"UTF-7 excluded byte", Validator::kUtf7, "+AG~", false, 6},
      {"UTF-7 high byte", Validator::kUtf7, "ab\x80", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t count = 0;
    // A lead byte that ends the input is no reason to reject: a final E3 passes as UTF-8 and a
    // final 82 as Shift_JIS. UTF-8 ending in E3 81 is rejected all the same.
    EXPECT_EQ(RunValidator(c.validator, c.bytes, count), c.accepted);
    EXPECT_EQ(count, c.count);
  }
}

TEST(Validators, CountersAddAndIgnoredTestsLeaveThemAlone) {
  for (const Validator v : {Validator::kUtf8, Validator::kSjis, Validator::kEuc, Validator::kUtf7}) {
    SCOPED_TRACE(static_cast<int>(v));
    // Starting at 100 tells adding from setting: +AB counts 6, so a validator that reset the
    // counter would leave 6 and fail.
    std::int32_t count = 100;
    // Each sample must be something its validator counts; a half-width katakana for Shift_JIS
    // would add 0 and fail the check below.
    const std::string bytes = v == Validator::kUtf7   ? "+AB"
                              : v == Validator::kUtf8 ? "\xC3\xA9"
                              : v == Validator::kSjis ? "\x82\xA0"
                                                      : "\xA4\xA2";
    RunValidator(v, bytes, count);
    EXPECT_GT(count, 100);  // added to, not reset
    const std::int32_t before = count;
    const TIgnoreEncodes all{ieSJIS, ieEUC, ieUTF8, ieJIS, ieBOM, ieUTF7};
    EXPECT_FALSE(RunValidator(v, bytes, count, all));
    EXPECT_EQ(count, before);
  }
}

TEST(IgnoreSet, OneBitPerMember) {
  EXPECT_EQ(TIgnoreEncodes{ieSJIS}.bits, 0x01);
  EXPECT_EQ(TIgnoreEncodes{ieUTF7}.bits, 0x20);
  // The extra parentheses stop the macro from splitting its arguments at the comma inside the
  // braces. 0x12 is 0x10 and 0x02, one bit for each member.
  EXPECT_EQ((TIgnoreEncodes{ieEUC, ieBOM}.bits), 0x12);
  EXPECT_TRUE(TIgnoreEncodes{ieJIS}.Contains(ieJIS));
  EXPECT_FALSE(TIgnoreEncodes{ieJIS}.Contains(ieUTF8));
}

// The UTF-32 LE mark begins with the whole UTF-16 LE mark, so the longer one has to be tried
// first: FF FE 00 00 is bt32LE, and with one zero fewer it is bt16LE.
TEST(BOMCheck, MarksAndShortInput) {
  struct Case {
    const char* name;
    std::string bytes;
    TIgnoreEncodes ignore;
    TBOMType type;
  } cases[] = {
      {"empty", "", {}, btNone},
      {"one byte", "\xFF", {}, btNone},
      {"UTF-32 LE before UTF-16 LE", std::string("\xFF\xFE\0\0", 4), {}, bt32LE},
      {"UTF-32 LE cut short is UTF-16 LE", std::string("\xFF\xFE\0", 3), {}, bt16LE},
      {"UTF-32 BE", std::string("\0\0\xFE\xFF", 4), {}, bt32BE},
      {"UTF-16 BE", "\xFE\xFF", {}, bt16BE},
      {"UTF-8", "\xEF\xBB\xBF", {}, btUTF8},
      {"UTF-8 cut short", "\xEF\xBB", {}, btNone},
      {"ignored", "\xEF\xBB\xBF", {ieBOM}, btNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BOMCheck(c.bytes, c.ignore), c.type);
  }
}

// The first deciding item from the front settles the answer: a complete escape sequence gives
// true, a high byte ahead of it false.
TEST(IsJIS, EscapesBeforeHighBytes) {
  EXPECT_FALSE(IsJIS(""));
  EXPECT_FALSE(IsJIS("\x1B("));        // cut short
  EXPECT_FALSE(IsJIS("\x1B$("));       // ESC $ ( needs its D
  EXPECT_TRUE(IsJIS("\x1B$(D"));
  EXPECT_TRUE(IsJIS("\x1B(I\xB1"));    // bytes after the escape are not looked at
  EXPECT_FALSE(IsJIS("\xA4\x1B$B"));
  EXPECT_FALSE(IsJIS("\x1B$B", {ieJIS}));
  EXPECT_TRUE(IsASCII(0x7F));
  EXPECT_FALSE(IsASCII(0x80));
}

TEST(CheckEncodingStream, SizeRules) {
  TMemoryStream stream;
  stream.Write("i++");
  stream.Write(kEucText);  // "i++" alone is UTF-7; the whole is not
  struct Case {
    const char* name;
    std::int64_t size;
    std::int32_t code;
  } cases[] = {
      {"size 0: whole stream", 0, 1},
      {"negative size: whole stream", -5, 1},
      {"size beyond the stream: whole stream", 1000, 1},
      {"first three bytes", 3, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts away from the front to show that CheckEncoding goes back to the beginning itself:
    // with size 3 it still reads i++ and answers 9.
    stream.Seek(7);
    EXPECT_EQ(CheckEncoding(stream, c.size, {}), c.code);
    // The position is left just after the bytes that were read: 3 for the short case, otherwise
    // 19, the three bytes of i++ and the 16 of the EUC text.
    EXPECT_EQ(stream.Position(), c.size == 3 ? 3 : stream.Size());
  }
  TMemoryStream empty;
  EXPECT_EQ(CheckEncoding(empty, 0, {}), -1);
}

TEST(CheckEncodingStream, FileStreamBehavesAlike) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Writing leaves the file position at 16, so the detection below also has to return to the start
  // first.
  std::fwrite(kSjisText.data(), 1, kSjisText.size(), file);
  TFileStream stream(file);
  EXPECT_EQ(CheckEncoding(stream, 0, {}), 0);
  EXPECT_EQ(std::ftell(file), static_cast<long>(kSjisText.size()));
  EXPECT_EQ(CheckEncoding(stream, 2, {}), 0);  // 93 FA: one SJIS pair
  // Closed by the test itself, after the last use of the stream; a file from tmpfile is removed
  // when it is closed.
  std::fclose(file);
}

}  // namespace
}  // namespace larkspire
