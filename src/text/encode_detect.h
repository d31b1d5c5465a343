#pragma once
// EncodeDetect: guesses the character encoding of a byte sequence. A byte
// order mark decides first, then an ISO-2022-JP escape sequence, then a
// contest between the Shift_JIS, EUC-JP, UTF-8 and UTF-7 validators, each of
// which counts the bytes it could explain as multi-byte characters.
//
// Plain functions without state; any thread may call them. None reads
// outside the bytes it is given, and none fails: the answers are booleans,
// a TBOMType or a detection code (-1 when undetermined).

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace larkspire {

enum TBOMType : std::uint8_t { btNone, btUTF8, bt16LE, bt16BE, bt32LE, bt32BE };

// The tests a caller can switch off.
enum TIgnoreEncode : std::uint8_t { ieSJIS, ieEUC, ieUTF8, ieJIS, ieBOM, ieUTF7 };

// A set of TIgnoreEncode in one byte: member n is bit n (ieSJIS 0x01 ...
// ieUTF7 0x20).
struct TIgnoreEncodes {
  std::uint8_t bits = 0;

  constexpr TIgnoreEncodes() = default;
  constexpr TIgnoreEncodes(std::initializer_list<TIgnoreEncode> members) {
    for (const TIgnoreEncode member : members) bits = static_cast<std::uint8_t>(bits | (1u << member));
  }
  constexpr bool Contains(TIgnoreEncode member) const { return ((bits >> member) & 1u) != 0; }
};
static_assert(sizeof(TIgnoreEncodes) == 1);

// Detection codes of CheckEncoding.
inline constexpr std::int32_t kEncUndetermined = -1;
inline constexpr std::int32_t kEncSJIS = 0;
inline constexpr std::int32_t kEncEUC = 1;
inline constexpr std::int32_t kEncJIS = 2;
inline constexpr std::int32_t kEncUTF16LE = 3;
inline constexpr std::int32_t kEncUTF16BE = 4;
inline constexpr std::int32_t kEncUTF8N = 5;
inline constexpr std::int32_t kEncUTF8 = 6;
inline constexpr std::int32_t kEncUTF32LE = 7;
inline constexpr std::int32_t kEncUTF32BE = 8;
inline constexpr std::int32_t kEncUTF7 = 9;

// The byte order mark at the start of `bytes` (UTF-32 checked before
// UTF-16, so FF FE 00 00 is UTF-32 LE); btNone when there is none, when
// `bytes` is too short, or when ieBOM is in `ignore`.
TBOMType BOMCheck(std::string_view bytes, TIgnoreEncodes ignore = {});

// True for 0x00..0x7F.
constexpr bool IsASCII(std::uint8_t byte) { return byte <= 0x7F; }

// The validators: true when all of `bytes` is acceptable in the encoding.
// Each adds the bytes of the complete multi-byte characters it meets to
// `count` (also on the way to false) and never resets it; a character cut
// off by the end is checked as far as it goes but not counted. When its
// member is in `ignore`, a validator answers false and leaves `count` alone.
// Empty input: true, nothing counted.
bool IsUTF8(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore = {});
bool IsSJIS(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore = {});
bool IsEUC(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore = {});
// UTF-7: no byte above 0x7F nor any of the optional direct characters (plus
// backslash and tilde); inside a "+" run only base64 letters, 2 counted per
// byte (the opening "+" included, the closing "-" not).
bool IsUTF7(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore = {});

// True when an ISO-2022-JP escape sequence (ESC ( B, ESC ( J, ESC ( I,
// ESC $ @, ESC $ B, ESC $ ( D, ESC & @ ESC $ B) occurs before any byte
// above 0x7F. False for empty input or when ieJIS is in `ignore`.
bool IsJIS(std::string_view bytes, TIgnoreEncodes ignore = {});

// The detection code of `bytes`: -1 for empty input or no clear winner,
// else one of the kEnc* codes. A contest is won only by a validator that
// answered true with a count strictly greater than the other three.
std::int32_t CheckEncoding(std::string_view bytes, TIgnoreEncodes ignore = {});

// A readable byte stream with a size and a position, for the stream form of
// CheckEncoding.
class TStream {
 public:
  virtual ~TStream() = default;
  // Size in bytes; negative when it cannot be told.
  virtual std::int64_t Size() = 0;
  // Moves to `position` (from the start); false when that fails.
  virtual bool Seek(std::int64_t position) = 0;
  // Reads up to `length` bytes at the position and moves past them;
  // returns the number read.
  virtual std::size_t Read(char* buffer, std::size_t length) = 0;
};

// Bytes held in memory.
class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}
  // Appends at the end (the position does not move).
  void Write(std::string_view bytes) { m_bytes.append(bytes); }
  const std::string& Bytes() const { return m_bytes; }
  std::int64_t Position() const { return static_cast<std::int64_t>(m_position); }

  std::int64_t Size() override { return static_cast<std::int64_t>(m_bytes.size()); }
  bool Seek(std::int64_t position) override;
  std::size_t Read(char* buffer, std::size_t length) override;

 private:
  std::string m_bytes;
  std::size_t m_position = 0;
};

// An open C stream; the caller keeps ownership of the FILE.
class TFileStream final : public TStream {
 public:
  explicit TFileStream(std::FILE* file) : m_file(file) {}
  std::int64_t Size() override;
  bool Seek(std::int64_t position) override;
  std::size_t Read(char* buffer, std::size_t length) override;

 private:
  std::FILE* m_file;
};

// The detection code of the first bytes of `stream`: -1 when the stream is
// empty or its size unknown. `size` bytes are examined when 0 < size <=
// the stream's size, otherwise the whole stream (at most 2,147,483,647
// bytes). Reads from position 0 and leaves the position after the last
// byte read.
std::int32_t CheckEncoding(TStream& stream, std::int64_t size, TIgnoreEncodes ignore = {});

}  // namespace larkspire
