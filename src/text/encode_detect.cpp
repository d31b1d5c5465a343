// EncodeDetect: byte order marks, the JIS escape test, the four validators
// and the contest between them.
#include "text/encode_detect.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace larkspire {
namespace {

const unsigned char* Bytes(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// The counters are 32-bit and never reset; adding wraps rather than
// overflowing (an overflowing signed add would be undefined).
void AddToCount(std::int32_t& count, std::uint32_t amount) {
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + amount);
}

// Index of the first byte at or after `i` that is above 0x7F (or n). Source
// text is mostly ASCII, so the validators skip it eight bytes at a time.
std::size_t SkipAscii(const unsigned char* p, std::size_t n, std::size_t i) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    if ((word & kHighBits) != 0) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

constexpr bool InRange(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// The three positional validators share one scheme: only the byte at the
// expected start is classified; a character of k bytes that is all there is
// checked, counted and skipped; one cut off by the end is checked as far as
// it goes, not counted, and the byte after its first is classified afresh.
// `Classify` gives the length of the character a first byte starts (0 when
// invalid) and `Follows` whether byte k of it is acceptable.
template <typename Classify, typename Follows>
bool ScanPositional(std::string_view bytes, std::int32_t& count, Classify classify, Follows follows) {
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  std::uint32_t counted = 0;
  bool ok = true;
  std::size_t i = SkipAscii(p, n, 0);
  while (i < n) {
    const unsigned char first = p[i];
    const std::size_t length = classify(first);
    if (length == 0) {
      ok = false;
      break;
    }
    const std::size_t present = std::min(length - 1, n - 1 - i);
    for (std::size_t k = 1; k <= present && ok; ++k) ok = follows(first, k, p[i + k]);
    if (!ok) break;
    if (present == length - 1 && length > 1) {
      counted += static_cast<std::uint32_t>(length);
      i += length;
    } else {
      ++i;
    }
    if (i < n && p[i] < 0x80) i = SkipAscii(p, n, i);
  }
  AddToCount(count, counted);
  return ok;
}

// The optional direct characters of RFC 2152 plus backslash and tilde.
constexpr bool IsUtf7Excluded(unsigned char b) {
  return (b >= 0x21 && b <= 0x26) || b == 0x2A || (b >= 0x3B && b <= 0x3E) || b == 0x40 ||
         (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}

constexpr bool IsBase64Letter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' || b == '/';
}

bool StartsAt(const unsigned char* p, std::size_t n, std::size_t i, std::string_view sequence) {
  return n - i >= sequence.size() && std::equal(sequence.begin(), sequence.end(), p + i,
                                                [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

}  // namespace

TBOMType BOMCheck(std::string_view bytes, TIgnoreEncodes ignore) {
  if (ignore.Contains(ieBOM)) return btNone;
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  if (StartsAt(p, n, 0, std::string_view("\xFF\xFE\0\0", 4))) return bt32LE;
  if (StartsAt(p, n, 0, std::string_view("\0\0\xFE\xFF", 4))) return bt32BE;
  if (StartsAt(p, n, 0, "\xFF\xFE")) return bt16LE;
  if (StartsAt(p, n, 0, "\xFE\xFF")) return bt16BE;
  if (StartsAt(p, n, 0, "\xEF\xBB\xBF")) return btUTF8;
  return btNone;
}

bool IsUTF8(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore) {
  if (ignore.Contains(ieUTF8)) return false;
  const auto classify = [](unsigned char b) -> std::size_t {
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return b < 0xF8 ? 4 : 0;
  };
  const auto follows = [](unsigned char, std::size_t, unsigned char b) { return InRange(b, 0x80, 0xBF); };
  return ScanPositional(bytes, count, classify, follows);
}

bool IsSJIS(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore) {
  if (ignore.Contains(ieSJIS)) return false;
  const auto classify = [](unsigned char b) -> std::size_t {
    if (b < 0x80 || InRange(b, 0xA1, 0xDF)) return 1;
    if (InRange(b, 0x81, 0x9F) || InRange(b, 0xE0, 0xFC)) return 2;
    return 0;
  };
  const auto follows = [](unsigned char, std::size_t, unsigned char b) { return InRange(b, 0x40, 0xFC) && b != 0x7F; };
  return ScanPositional(bytes, count, classify, follows);
}

bool IsEUC(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore) {
  if (ignore.Contains(ieEUC)) return false;
  const auto classify = [](unsigned char b) -> std::size_t {
    if (b < 0x80) return 1;
    if (InRange(b, 0xA1, 0xFE) || b == 0x8E) return 2;
    return b == 0x8F ? 3 : 0;
  };
  // After SS2 only half-width katakana (A1-DF) may follow.
  const auto follows = [](unsigned char first, std::size_t, unsigned char b) {
    return first == 0x8E ? InRange(b, 0xA1, 0xDF) : InRange(b, 0xA1, 0xFE);
  };
  return ScanPositional(bytes, count, classify, follows);
}

bool IsUTF7(std::string_view bytes, std::int32_t& count, TIgnoreEncodes ignore) {
  if (ignore.Contains(ieUTF7)) return false;
  bool shifted = false;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x7F || IsUtf7Excluded(b)) return false;
    if (b == '+' && !shifted) shifted = true;
    else if (b == '-' && shifted) shifted = false;
    if (shifted) {
      if (!IsBase64Letter(b)) return false;
      AddToCount(count, 2);
    }
  }
  return true;
}

bool IsJIS(std::string_view bytes, TIgnoreEncodes ignore) {
  if (ignore.Contains(ieJIS)) return false;
  static constexpr std::string_view kThreeByte[] = {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$@", "\x1B$B"};
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] > 0x7F) return false;
    if (p[i] != 0x1B) continue;
    for (const std::string_view sequence : kThreeByte)
      if (StartsAt(p, n, i, sequence)) return true;
    if (StartsAt(p, n, i, "\x1B$(D") || StartsAt(p, n, i, "\x1B&@\x1B$B")) return true;
  }
  return false;
}

std::int32_t CheckEncoding(std::string_view bytes, TIgnoreEncodes ignore) {
  if (bytes.empty()) return kEncUndetermined;
  switch (BOMCheck(bytes, ignore)) {
    case btUTF8: return kEncUTF8;
    case bt16LE: return kEncUTF16LE;
    case bt16BE: return kEncUTF16BE;
    case bt32LE: return kEncUTF32LE;
    case bt32BE: return kEncUTF32BE;
    case btNone: break;
  }
  if (IsJIS(bytes, ignore)) return kEncJIS;

  std::int32_t sjis = 0, euc = 0, utf8 = 0, utf7 = 0;
  const bool isSjis = IsSJIS(bytes, sjis, ignore);
  const bool isEuc = IsEUC(bytes, euc, ignore);
  const bool isUtf8 = IsUTF8(bytes, utf8, ignore);
  const bool isUtf7 = IsUTF7(bytes, utf7, ignore);
  // Only a count strictly greater than the other three wins, and only for a
  // validator that accepted the whole input: no fall-back to second best.
  if (isEuc && euc > sjis && euc > utf8 && euc > utf7) return kEncEUC;
  if (isSjis && sjis > euc && sjis > utf8 && sjis > utf7) return kEncSJIS;
  if (isUtf8 && utf8 > sjis && utf8 > euc && utf8 > utf7) return kEncUTF8N;
  if (isUtf7 && utf7 > sjis && utf7 > euc && utf7 > utf8) return kEncUTF7;
  return kEncUndetermined;
}

bool TMemoryStream::Seek(std::int64_t position) {
  if (position < 0) return false;
  m_position = static_cast<std::size_t>(position);
  return true;
}

std::size_t TMemoryStream::Read(char* buffer, std::size_t length) {
  if (m_position >= m_bytes.size()) return 0;
  const std::size_t count = std::min(length, m_bytes.size() - m_position);
  std::copy_n(m_bytes.data() + m_position, count, buffer);
  m_position += count;
  return count;
}

std::int64_t TFileStream::Size() {
  const off_t here = ftello(m_file);
  if (here < 0 || fseeko(m_file, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(m_file);
  if (fseeko(m_file, here, SEEK_SET) != 0) return -1;
  return static_cast<std::int64_t>(size);
}

bool TFileStream::Seek(std::int64_t position) {
  return position >= 0 && fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::size_t TFileStream::Read(char* buffer, std::size_t length) { return std::fread(buffer, 1, length, m_file); }

std::int32_t CheckEncoding(TStream& stream, std::int64_t size, TIgnoreEncodes ignore) {
  const std::int64_t streamSize = stream.Size();
  if (streamSize <= 0 || !stream.Seek(0)) return kEncUndetermined;
  constexpr std::int64_t kMaxExamined = std::numeric_limits<std::int32_t>::max();
  const std::int64_t wanted = (size > 0 && size <= streamSize) ? size : std::min(streamSize, kMaxExamined);
  std::string buffer(static_cast<std::size_t>(wanted), '\0');
  buffer.resize(stream.Read(buffer.data(), buffer.size()));
  return CheckEncoding(buffer, ignore);
}

}  // namespace larkspire
