// Lossless UTF-8 <-> UTF-16 and ANSI lower-casing.
#include "platform/codepage.h"

namespace larkspire {

// Works in one pass: ASCII runs go through WidenAscii, and other bytes are tried as a whole
// sequence that is either accepted or rejected. High surrogates come out only as half of a pair,
// so an escape never follows a lone one and EncodeUtf8 can tell the two apart.
UString DecodeUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Every byte makes at most one code unit (four make two).
  UString out(n, u'\0');
  char16_t* o = out.data();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      i = WidenAscii(p, i, n, o);
      continue;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    // Continuation bytes, C0, C1 and F5 upward match no branch and leave len at 0, which rejects
    // them below.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2; cp = b & 0x1Fu; min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3; cp = b & 0x0Fu; min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4; cp = b & 0x07u; min = 0x10000;
    }
    // The length test comes first, so a sequence cut off by the end of input is never read past
    // it.
    bool ok = len != 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    // E0 80 80 gives 0, below min 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives
    // 0x110000.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      *o++ = ByteEscape(b);
      // Only one byte is consumed: in E3 81 41 the first two become U+DCE3 and U+DC81, and "A"
      // still decodes.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, hence D83D DE00.
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i += len;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string EncodeUtf8(UStringView text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp < 0x80) {
      // A run of ASCII in one go.
      std::size_t j = i + 1;
      while (j < n && text[j] < 0x80) ++j;
      const std::size_t at = out.size();
      out.resize(at + (j - i));
      char* o = out.data() + at;
      for (std::size_t k = i; k < j; ++k) *o++ = static_cast<char>(text[k]);
      // The loop's own ++i then lands on j.
      i = j - 1;
      continue;
    }
    // Taking both units here keeps a low half within DC40..DCFF from being written as an escaped
    // byte.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (IsByteEscape(static_cast<char16_t>(cp))) {
      out.push_back(static_cast<char>(EscapedByte(static_cast<char16_t>(cp))));
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.push_back('?');
      continue;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// U+3042 takes the three-byte branch and gives E3 81 82.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

UString AnsiLowerCase(UStringView text) {
  UString out(text);
  for (auto& ch : out)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  return out;
}

}  // namespace larkspire
