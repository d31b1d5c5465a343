#pragma once
// Code-page conversions. All decoders are lossless: a byte that cannot be
// decoded becomes the lone low surrogate U+DC80 + (byte - 0x80) (bytes below
// 0x80 always decode), and every encoder writes such a code unit back as that
// byte. A character the target code page lacks becomes "?". A character has a
// cp932 form only when some cp932 byte sequence decodes to it (no best-fit or
// one-way mappings); of duplicate forms the one code page 932 prefers is used,
// and the other forms decode as their bytes (escapes), so that decoding and
// encoding give the bytes back.

#include <cstdint>
#include <string>
#include <string_view>


#include "platform/ustring.h"

namespace larkspire {

// True for a code unit that carries a byte as it is: an undecodable byte
// (U+DC80..U+DCFF), or the ASCII trail byte of a Shift_JIS pair kept as
// its bytes (U+DC40..U+DC7F), which must not read as "\" or "{".
constexpr bool IsByteEscape(char16_t unit) { return unit >= 0xDC40 && unit <= 0xDCFF; }
constexpr char16_t ByteEscape(unsigned char byte) { return static_cast<char16_t>(0xDC00 + byte); }
constexpr unsigned char EscapedByte(char16_t unit) { return static_cast<unsigned char>(unit - 0xDC00); }

// UTF-8 -> UTF-16. Malformed, overlong, surrogate and out-of-range sequences
// come out byte by byte as escapes.
UString DecodeUtf8(std::string_view bytes);
// UTF-16 -> UTF-8. Escapes are written as their byte; any other lone
// surrogate becomes "?".
std::string EncodeUtf8(UStringView text);
// Appends the UTF-8 form of code point `code` (below 0x110000, no
// surrogate) to `out`.
void AppendUtf8(std::string& out, char32_t code);

// Code page 932 (Shift_JIS as Windows has it) <-> UTF-16.
UString DecodeCp932(std::string_view bytes);
// The character of the cp932 pair `lead` `trail` when that pair is a form
// of a duplicate that cp932 never writes (DecodeCp932 keeps it as its two
// bytes; EncodeCp932 writes the character with its other form); 0 for any
// other pair.
char16_t Cp932OtherForm(unsigned char lead, unsigned char trail);
std::string EncodeCp932(UStringView text);
// Appends the cp932 bytes of `text` to `out`.
void AppendCp932(std::string& out, UStringView text);
// Writes the cp932 bytes of `text` at `out`, which has room for
// 2 * text.size() bytes; returns the end of what was written.
char* EncodeCp932To(char* out, UStringView text);
// True when `text` written in cp932 reads back as itself: every character
// has a code of its own (no escaped byte, nothing written as "?").
bool FitsCp932(UStringView text);
// Number of cp932 bytes of `text` (its Shift_JIS length, as the check list measures it).
std::size_t Cp932Length(UStringView text);

// UTF-16 -> EUC-JP as code page 20932 writes it (JIS X 0208 pairs, half-width
// katakana as 8E xx, JIS X 0212 as 8F xx yy). The JIS X 0208 code of a
// character is the one its cp932 form reaches by the Shift_JIS arithmetic
// (NEC row 13 and the NEC-selected IBM rows included), so that what was
// read from an EUC-JP file is written back the same; JIS X 0212 is used
// only for characters that have no such code.
std::string EncodeEucJp(UStringView text);

// UTF-16 -> ISO-2022-JP for one line, with the codes of EncodeEucJp: JIS X
// 0208 after ESC $ B, half-width katakana after ESC ( I (kept, not widened),
// JIS X 0212 after ESC $ ( D. An escape unit is written as its byte without
// a change of mode. The result starts and ends in ASCII mode, so no escape
// state carries over a line break; an empty line gives nothing.
std::string EncodeIso2022Jp(UStringView line);

// JIS X 0208 / JIS X 0212 row-cell codes (each byte 0x21..0x7E) to UTF-16;
// 0 when the code is not assigned.
// JIS X 0208 is what the Shift_JIS arithmetic reaches in cp932 (NEC row 13
// and the NEC-selected IBM rows included, duplicates decoded too).
char16_t DecodeJis0208(unsigned char j1, unsigned char j2);
char16_t DecodeJis0212(unsigned char j1, unsigned char j2);
// The JIS code EncodeEucJp and EncodeIso2022Jp write for `unit`:
// (j1 << 8) | j2, plus 0x8000 for a JIS X 0212 code; 0 for ASCII, escapes,
// half-width katakana and characters without a JIS form. Of a character's
// several codes this is the one whose cp932 form cp932 writes, else the
// lowest; JIS X 0212 only for characters JIS X 0208 lacks.
std::uint16_t EncodeJisCode(char16_t unit);

// ANSI lower-casing: ASCII letters only (cp932 has no other single-byte
// letters), which is how extensions are lower-cased.
UString AnsiLowerCase(UStringView text);

}  // namespace larkspire
