#pragma once
// Code-page conversions. All decoders are lossless: a byte that cannot be
// decoded becomes the lone low surrogate U+DC80 + (byte - 0x80) (bytes below
// 0x80 always decode), and every encoder writes such a code unit back as that
// byte. A character the target code page lacks becomes "?". A character has a
// cp932 form only when some cp932 byte sequence decodes to it (no best-fit or
// one-way mappings); of duplicate forms the one code page 932 prefers is used.

#include <string>
#include <string_view>

#include "platform/ustring.h"

namespace larkspire {

// True for a code unit that carries an undecodable byte (U+DC80..U+DCFF).
constexpr bool IsByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
constexpr char16_t ByteEscape(unsigned char byte) { return static_cast<char16_t>(0xDC00 + byte); }
constexpr unsigned char EscapedByte(char16_t unit) { return static_cast<unsigned char>(unit - 0xDC00); }

// UTF-8 -> UTF-16. Malformed, overlong, surrogate and out-of-range sequences
// come out byte by byte as escapes.
UString DecodeUtf8(std::string_view bytes);
// UTF-16 -> UTF-8. Escapes are written as their byte; any other lone
// surrogate becomes "?".
std::string EncodeUtf8(UStringView text);

// Code page 932 (Shift_JIS as Windows has it) <-> UTF-16.
UString DecodeCp932(std::string_view bytes);
std::string EncodeCp932(UStringView text);
// Number of cp932 bytes of `text` (the Shift_JIS length of the description).
std::size_t Cp932Length(UStringView text);

// UTF-16 -> EUC-JP as code page 20932 writes it (JIS X 0208 pairs, half-width
// katakana as 8E xx, JIS X 0212 as 8F xx yy).
std::string EncodeEucJp(UStringView text);

// UTF-16 -> ISO-2022-JP for one line: the result starts and ends in ASCII
// mode, so no escape state carries over a line break.
std::string EncodeIso2022Jp(UStringView line);

// JIS X 0208 / JIS X 0212 row-cell codes (each byte 0x21..0x7E) to UTF-16;
// 0 when the code is not assigned.
char16_t DecodeJis0208(unsigned char j1, unsigned char j2);
char16_t DecodeJis0212(unsigned char j1, unsigned char j2);

// ANSI lower-casing: ASCII letters only (cp932 has no other single-byte
// letters), which is what the description's lower-casing does to extensions.
UString AnsiLowerCase(UStringView text);

}  // namespace larkspire
