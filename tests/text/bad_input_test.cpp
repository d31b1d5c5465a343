// Nasty and random bytes through detection, loading, and decoding and
// encoding by every name: no read outside the input (the sanitizers watch),
// no lost byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "text/encode_detect.h"
#include "text/encodings.h"
#include "text/text_load.h"
#include "text_test_support.h"

namespace larkspire {
namespace {

using test::Hex;
using test::TempDir;

// Feeds byte strings to detection, the validators, the loader and the codecs, and checks rules
// that hold for whatever the bytes are instead of exact answers. CheckBytes holds most of these
// checks; the tests supply hand-picked sequences, seeded random strings of growing length, and
// encoded text cut at each position. The random and cut tests stop at the first input that fails,
// so the trace names one length or cut and the output stays short.
const UString kNames[] = {u"SJIS", u"", u"EUC", u"JIS", u"UTF8", u"UTF8N", u"UTF16", u"UTF32", u"UTF7", u"other"};

// Everything the text layer does with `bytes`, checked for consistency.
void CheckBytes(const std::string& bytes) {
  const std::int32_t code = CheckEncoding(bytes);
  EXPECT_GE(code, -1);
  EXPECT_LE(code, 9);
  // The answers are dropped: these calls only have to run cleanly with one member ignored at a
  // time.
  for (TIgnoreEncode member : {ieSJIS, ieEUC, ieUTF8, ieJIS, ieBOM, ieUTF7}) CheckEncoding(bytes, {member});
  // One counter for each validator, starting at zero, because the validators add to what they are
  // given.
  std::int32_t counts[4] = {};
  IsUTF8(bytes, counts[0]);
  IsSJIS(bytes, counts[1]);
  IsEUC(bytes, counts[2]);
  IsUTF7(bytes, counts[3]);
  for (const std::int32_t count : counts) {
    EXPECT_GE(count, 0);
    // The count may exceed the input length, since UTF-7 counts two for a byte of a run: the three
    // bytes of i++ give 4, within the limit of 6.
    EXPECT_LE(count, static_cast<std::int32_t>(2 * bytes.size()));
  }
  GetLineBreakName(bytes);
  GetEofName(bytes);

  for (const UString& name : kNames) {
    // For names other than JIS the bytes must come back exactly, even malformed ones such as a
    // lone 81.
    const UString text = DecodeByEncodingName(bytes, name);
    if (name == u"JIS") {
      // ISO-2022-JP may spell a text several ways; what it reads, it writes
      // in a way that reads the same.
      if (text.find(u'\x1B') == UString::npos) {
        // Text that holds an ESC is left out, because that ESC, written again, could form an
        // escape sequence with what follows it.
        EXPECT_TRUE(DecodeJis(EncodeIso2022Jp(text)) == text);
      }
      continue;
    }
    // Compared raw: the hex form is only worth building for a failure.
    if (EncodeLineByEncodingName(text, name) != bytes) ADD_FAILURE() << ToUtf8(name) << ": " << Hex(bytes);
  }

  const TLoadResult loaded = LoadTextBytes(bytes);
  // Only one mark is removed, so EF BB BF twice keeps the second.
  std::string expectedRaw = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
  expectedRaw = NormaliseLineBreaks(expectedRaw, loaded.lineBreakName);
  EXPECT_TRUE(loaded.rawBytes == expectedRaw);
  EXPECT_TRUE(loaded.text == DecodeByEncodingName(loaded.rawBytes, loaded.encodingName));
}

TEST(BadInput, NastySequences) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
  // Entries with a zero byte state their length, or the string would end at the zero.
  const std::string cases[] = {
      "",
      std::string(1, '\0'),
      "\x1B",
      "\x1B$",
      "\x1B$(",
      "\x1B&@\x1B$",
      "\x1B$B",
      "\x1B$B!",
      "\x1B(I",
      "\x1B$B\r\n\x1B",
      "\x8E",
      "\x8F",
      "\x8F\xA1",
      "\x8F\xA1\xA1",
      "\xEF\xBB",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xEF\xBB\xBF",
      std::string("\xFF\xFE\0", 3),
      std::string("\0\0\xFE", 3),
      "\r",
      "\n",
      "\n\r",
      "\r\n\r",
      "\x81",
      "\x81\n",
      "\xFC\xFC",
      "\xE3\x81",
      "\xF4\x90\x80\x80",
      "\xF0\x9F\x98",
      "\xED\xB2\x80",
      "+",
      "+-",
      "+AAAA",
      allBytes,
      std::string(allBytes.rbegin(), allBytes.rend()),
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(Hex(bytes));
    CheckBytes(bytes);
  }
}

// Bytes drawn from a pool that favours what the decoders react to.
std::string RandomBytes(std::mt19937& rng, std::size_t length) {
  // The length 17 keeps the zero byte and the five characters after it in the pool.
  static const std::string kPool = std::string("\x1B$(BJI@D&\r\n\0+-aZ ", 17) +
                                   "\x80\x81\x82\x87\x8E\x8F\x9F\xA0\xA1\xA4\xB0\xDF\xE0\xE3\xED\xEE\xEF\xF0\xF9\xFA\xFC\xFD\xFE\xFF";
  std::uniform_int_distribution<int> any(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, kPool.size() - 1);
  std::bernoulli_distribution fromPool(0.5);
  std::string bytes(length, '\0');
  for (auto& b : bytes) b = fromPool(rng) ? kPool[pick(rng)] : static_cast<char>(any(rng));
  return bytes;
}

TEST(BadInput, RandomBytesOfEveryLength) {
  TempDir folder;
  // The fixed seed repeats the run, but one generator serves all lengths, so starting the loop at
  // another length gives other bytes.
  std::mt19937 rng(20932);
  for (std::size_t length = 0; length <= 2048; ++length) {
    const std::string bytes = RandomBytes(rng, length);
    SCOPED_TRACE(length);
    CheckBytes(bytes);
    // Lengths 0, 97, 194 and so on up to 2037 also go through a real file, which must decode as
    // the same bytes do in memory.
    if (length % 97 == 0) {
      const auto loaded = LoadTextFile(folder.Write("random.bin", bytes));
      ASSERT_TRUE(loaded.has_value());
      EXPECT_EQ(loaded->text, LoadTextBytes(bytes).text);
    }
    if (HasFailure()) return;
  }
}

TEST(BadInput, TruncatedEncodedText) {
  const UString text = u"// 日本語ｶﾀｶﾅ丂①纊 é © 😀\r\nint a; /* ～ */\r\n";
  for (const UStringView name : {u"SJIS", u"EUC", u"JIS", u"UTF8"}) {
    const std::string whole = EncodeLineByEncodingName(text, name);
    // Runs from the empty string to the uncut text, both included.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
      SCOPED_TRACE(ToUtf8(name) + " cut at " + std::to_string(cut));
      CheckBytes(whole.substr(0, cut));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace larkspire
