#include "analysis/check_list_json.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "analysis/check_list.h"
#include "platform/codepage.h"

namespace larkspire {

namespace {

// Lines are handed on in blocks of about this many bytes.
constexpr std::size_t kBlockBytes = 1 << 20;

// `text` as a JSON string in UTF-8, escaped the way JSON libraries write
// it (short escapes where JSON has them, \u00xx for other control
// characters); a lone surrogate (an undecodable byte) becomes U+FFFD.
void AppendString(std::string& out, UStringView text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (unit < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[unit >> 4];
      out += kHex[unit & 0xF];
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  out += '"';
}

// A number cell: its value, null when empty, the text itself when it is
// not a plain number (a hand-edited list).
void AppendNumber(std::string& out, UStringView cell) {
  if (cell.empty()) {
    out += "null";
    return;
  }
  constexpr std::int64_t kNotNumber = -1;
  const std::int64_t value = StrToIntDef(cell, kNotNumber);
  if (value < 0 || cell.front() == u'+' || cell.front() == u'-') {
    AppendString(out, cell);
    return;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A path as a JSON string; when it holds bytes that are no UTF-8 (a name
// in Shift_JIS bytes), which the string shows as U+FFFD, its very bytes
// follow as "file_bytes", an array of numbers.
void AppendPath(std::string& out, UStringView path) {
  AppendString(out, path);
  if (std::ranges::none_of(path, IsByteEscape)) return;
  out += ",\"file_bytes\":[";
  const std::string bytes = TextToPath(path);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  out += ']';
}

// The path below `folder`, as the destination copy takes it.
UStringView RelativePath(UStringView path, UStringView folder) {
  if (!folder.empty() && StartsWith(path, folder)) path.remove_prefix(folder.size());
  while (!path.empty() && path.front() == u'/') path.remove_prefix(1);
  return path;
}

// How each key's value comes from the row.
enum class TValue : std::uint8_t { Text, Number, Path, Ticked, NoComments };
struct TField {
  const char* key;
  int col;
  TValue value;
};
constexpr TField kFields[] = {
    {"file", colFile, TValue::Path},           {"start_line", colStartLine, TValue::Number},
    {"end_line", colEndLine, TValue::Number},  {"start_pos", colStartPos, TValue::Number},
    {"end_pos", colEndPos, TValue::Number},    {"text", colContent, TValue::Text},
    {"marker", colMarker, TValue::Text},       {"encoding", colEncoding, TValue::Text},
    {"line_break", colLineBreak, TValue::Text}, {"eof", colEof, TValue::Text},
    {"modified", colModified, TValue::Text},   {"size", colSize, TValue::Number},
    {"ticked", colCheck, TValue::Ticked},      {"no_comments", colMarker, TValue::NoComments},
};
static_assert(std::size(kFields) == std::size(kCheckListJsonKeys));

}  // namespace

bool WriteCheckListJsonLines(const TStringGrid& grid, UStringView sourceFolder,
                             const std::function<bool(std::string_view)>& sink) {
  std::string block;
  block.reserve(kBlockBytes + 4096);
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (grid.CellIsEmpty(colFile, row)) continue;
    char separator = '{';
    for (const TField& field : kFields) {
      block += separator;
      separator = ',';
      block += '"';
      block += field.key;
      block += "\":";
      const UStringView cell = grid.CellView(field.col, row);
      switch (field.value) {
        case TValue::Text: AppendString(block, cell); break;
        case TValue::Number: AppendNumber(block, cell); break;
        case TValue::Path: AppendPath(block, RelativePath(cell, sourceFolder)); break;
        case TValue::Ticked: block += SameText(cell, u"1") ? "true" : "false"; break;
        case TValue::NoComments: block += SameText(cell, kNoComment) ? "true" : "false"; break;
      }
    }
    block += "}\n";
    if (block.size() >= kBlockBytes) {
      if (!sink(block)) return false;
      block.clear();
    }
  }
  return block.empty() || sink(block);
}

}  // namespace larkspire
