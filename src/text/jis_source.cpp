// ISO-2022-JP text mapped back to its bytes, and the line writer that
// puts back every line in the set it was read in.
#include "text/jis_source.h"

#include <algorithm>
#include <functional>

#include "platform/codepage.h"
#include "text/jis_reader.h"

namespace larkspire {

using jis_detail::DecodeJisUnit;
using jis_detail::JisSet;
using jis_detail::kDesignations;
using jis_detail::MatchDesignation;
using jis_detail::TDesignation;

namespace {

const unsigned char* Bytes(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

JisSet SetOf(TJisDesignation designation) {
  for (const auto& d : kDesignations)
    if (d.bytes == designation) return d.set;
  return JisSet::kRoman;
}

// The escape sequence that puts a reader into `designation`'s set.
TJisDesignation EscapeFor(TJisDesignation designation) {
  return designation.empty() ? kDesignations[0].bytes : designation;
}

// The bytes the line break at p[i] takes as the text splits lines: CR LF
// is one break even with escape sequences between its two bytes (they then
// belong to no line; `inside` gets the last of them).
std::size_t BreakLength(const unsigned char* p, std::size_t n, std::size_t i, const TDesignation*& inside) {
  inside = nullptr;
  if (p[i] != '\r') return 1;
  std::size_t lf = i + 1;
  const TDesignation* last = nullptr;
  for (const TDesignation* d = nullptr; lf < n && (d = MatchDesignation(p, n, lf)) != nullptr; lf += d->bytes.size())
    last = d;
  if (lf >= n || p[lf] != '\n') return 1;
  inside = last;
  return lf + 1 - i;
}

}  // namespace

bool SameJisSet(TJisDesignation a, TJisDesignation b) { return SetOf(a) == SetOf(b); }

TJisDesignation JisDesignationAfter(std::string_view bytes, TJisDesignation start) {
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  TJisDesignation designation = start;
  for (std::size_t i = 0; i < n;) {
    const TDesignation* d = p[i] == 0x1B ? MatchDesignation(p, n, i) : nullptr;
    if (d == nullptr) {
      ++i;
      continue;
    }
    designation = d->bytes;
    i += d->bytes.size();
  }
  return designation;
}

bool JisReadsDifferently(std::string_view bytes, TJisDesignation from, TJisDesignation to) {
  if (SameJisSet(from, to)) return false;
  const unsigned char* p = Bytes(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (p[i] == 0x1B && MatchDesignation(p, bytes.size(), i) != nullptr) return false;
    if (!jis_detail::ReadsAlikeInEverySet(p[i])) return true;
  }
  return false;
}

TJisSource::TJisSource(std::string_view bytes, UStringView text) : m_bytes(bytes), m_text(text) {
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  TJisDesignation designation;
  JisSet set = JisSet::kRoman;
  std::size_t units = 0;
  TLine line{0, 0, 0, 0, designation};
  // The text must be what the bytes read as, unit for unit.
  const auto reads = [&](char16_t unit) { return units < text.size() && text[units] == unit; };
  bool same = true;
  for (std::size_t i = 0; i < n && same;) {
    const unsigned char b = p[i];
    if (b == 0x1B) {
      if (const TDesignation* d = MatchDesignation(p, n, i)) {
        designation = d->bytes;
        set = d->set;
        i += d->bytes.size();
        continue;
      }
    }
    if (b == '\r' || b == '\n') {
      line.byteEnd = i;
      line.textEnd = units;
      m_lines.push_back(line);
      const TDesignation* inside = nullptr;
      const std::size_t length = BreakLength(p, n, i, inside);
      same = reads(b);
      ++units;
      if (length > 1) {
        same = same && reads('\n');
        ++units;
      }
      if (inside != nullptr) {
        designation = inside->bytes;
        set = inside->set;
      }
      i += length;
      line = {i, 0, units, 0, designation};
      continue;
    }
    std::size_t used = 1;
    same = reads(DecodeJisUnit(p, n, i, set, used));
    i += used;
    ++units;
  }
  line.byteEnd = n;
  line.textEnd = units;
  m_lines.push_back(line);
  // Text from other bytes: no piece of it can be traced back.
  if (!same || units != text.size()) m_lines.clear();
}

std::optional<TJisSpan> TJisSource::Find(UStringView piece) const {
  if (m_lines.empty() || piece.data() == nullptr) return std::nullopt;
  // Pointers of unrelated arrays are compared through std::less_equal,
  // which orders all pointers.
  const std::less_equal<const char16_t*> notAfter;
  if (!notAfter(m_text.data(), piece.data()) || !notAfter(piece.data() + piece.size(), m_text.data() + m_text.size()))
    return std::nullopt;
  const auto begin = static_cast<std::size_t>(piece.data() - m_text.data());
  const std::size_t end = begin + piece.size();
  const auto next = std::upper_bound(m_lines.begin(), m_lines.end(), begin,
                                     [](std::size_t at, const TLine& line) { return at < line.textBegin; });
  const TLine& line = *(next - 1);
  if (end > line.textEnd) return std::nullopt;
  if (begin == line.textBegin && end == line.textEnd)
    return TJisSpan{m_bytes.substr(line.byteBegin, line.byteEnd - line.byteBegin), line.designation};
  // Nothing of a line that has text: nothing to write.
  if (piece.empty()) return std::nullopt;

  // Part of the line: read it again to find where the piece's first
  // character and the character after its last one start.
  const unsigned char* p = Bytes(m_bytes);
  const std::size_t n = line.byteEnd;
  TJisDesignation designation = line.designation;
  JisSet set = SetOf(designation);
  std::size_t from = line.byteBegin, to = line.byteEnd;
  TJisDesignation atFrom = designation;
  std::size_t unit = line.textBegin;
  for (std::size_t i = line.byteBegin; i < n;) {
    if (p[i] == 0x1B) {
      if (const TDesignation* d = MatchDesignation(p, n, i)) {
        designation = d->bytes;
        set = d->set;
        i += d->bytes.size();
        continue;
      }
    }
    if (unit == begin && begin != line.textBegin) {
      from = i;
      atFrom = designation;
    }
    if (unit == end) {
      to = i;
      break;
    }
    std::size_t used = 1;
    DecodeJisUnit(p, n, i, set, used);
    i += used;
    ++unit;
  }
  return TJisSpan{m_bytes.substr(from, to - from), atFrom};
}

void TJisLineWriter::Append(std::string& out, UStringView line) {
  const std::optional<TJisSpan> span = m_source != nullptr ? m_source->Find(line) : std::nullopt;
  std::string encoded;
  std::string_view bytes;
  TJisDesignation readIn;  // what the bytes were read in (text encoded afresh: ASCII)
  if (span) {
    bytes = span->bytes;
    readIn = span->designation;
  } else {
    encoded = EncodeIso2022Jp(line);
    bytes = encoded;
  }
  if (JisReadsDifferently(bytes, m_designation, readIn)) {
    out += EscapeFor(readIn);
    m_designation = EscapeFor(readIn);
  }
  out += bytes;
  m_designation = JisDesignationAfter(bytes, m_designation);
  // Every line ends in one-byte Roman, whatever the line (or a comment cut
  // out before it) left open: a reader takes a line ending in another set
  // as broken. The next line starts with its set again where it needs it.
  const TJisDesignation ascii = kDesignations[0].bytes;
  if (!m_designation.empty() && !SameJisSet(m_designation, ascii)) {
    out += ascii;
    m_designation = ascii;
  }
}

}  // namespace larkspire
