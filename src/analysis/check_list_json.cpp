#include "analysis/check_list_json.h"

#include <algorithm>
#include <charconv>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/check_list.h"
#include "analysis/check_list_csv.h"
#include "forms/messages.h"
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
enum class TValue : std::uint8_t { Text, Number, Path, Ticked, NoComments, TextOrNull };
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
    {"kept", colRun, TValue::TextOrNull},
};
static_assert(std::size(kFields) == std::size(kCheckListJsonKeys));

}  // namespace

bool WriteCheckListJsonLines(const TStringGrid& grid, UStringView sourceFolder,
                             const std::function<bool(std::string_view)>& sink) {
  std::string block;
  block.reserve(kBlockBytes + 4096);
  UString shown;
  for (int row = 1; row < grid.RowCount(); ++row) {
    if (grid.CellIsEmpty(colFile, row)) continue;
    char separator = '{';
    for (const TField& field : kFields) {
      block += separator;
      separator = ',';
      block += '"';
      block += field.key;
      block += "\":";
      const UStringView cell = field.col == colContent ? ShownContent(grid, row, shown) : grid.CellView(field.col, row);
      switch (field.value) {
        case TValue::Text: AppendString(block, cell); break;
        case TValue::Number: AppendNumber(block, cell); break;
        case TValue::Path: AppendPath(block, RelativePath(cell, sourceFolder)); break;
        case TValue::Ticked: block += SameText(cell, u"1") ? "true" : "false"; break;
        case TValue::NoComments: block += SameText(cell, kNoComment) ? "true" : "false"; break;
        case TValue::TextOrNull:
          if (cell.empty()) block += "null";
          else AppendString(block, cell);
          break;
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

namespace {

// One object's cells by kFields; the reason it cannot be a row, or empty.
UString RowOfObject(const nlohmann::json& object, UStringView sourceFolder, TCellValue* cells, std::size_t& count,
                    std::vector<UString>& texts) {
  namespace msg = messages;
  if (!object.is_object()) return msg::kJsonNotObject;
  const auto bad = [](const char* key) { return FormatMessage(msg::kJsonBadKey, {FromUtf8(key)}); };
  texts.assign(std::size(kFields), UString());
  count = 1;  // after the row number
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const TField& field = kFields[i];
    const auto found = object.find(field.key);
    // The marker says it; why a row is kept is not part of a list read.
    if (field.value == TValue::NoComments || field.value == TValue::TextOrNull) continue;
    if (found == object.end()) return bad(field.key);
    const nlohmann::json& value = *found;
    UString& text = texts[i];
    switch (field.value) {
      case TValue::Text:
        if (!value.is_string()) return bad(field.key);
        text = FromUtf8(value.get_ref<const std::string&>());
        break;
      case TValue::Number:
        // Only the end of a file without comments may be empty.
        if (value.is_null() && (field.col == colEndLine || field.col == colEndPos)) break;
        if (!value.is_number_unsigned()) return bad(field.key);
        text = IntToStr(static_cast<std::int64_t>(value.get<std::uint64_t>()));
        break;
      case TValue::Path: {
        std::string bytes;
        if (const auto raw = object.find("file_bytes"); raw != object.end()) {
          if (!raw->is_array()) return bad("file_bytes");
          for (const nlohmann::json& byte : *raw) {
            if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return bad("file_bytes");
            bytes += static_cast<char>(byte.get<std::uint64_t>());
          }
        } else if (value.is_string()) {
          bytes = value.get_ref<const std::string&>();
        } else {
          return bad(field.key);
        }
        if (bytes.empty()) return msg::kCsvNoFile;
        text = UString(sourceFolder);
        if (!text.empty() && text.back() != u'/') text += u'/';
        text += PathToText(bytes);
        break;
      }
      case TValue::Ticked:
        if (!value.is_boolean()) return bad(field.key);
        text = value.get<bool>() ? u"1" : u"0";
        break;
      case TValue::NoComments:
      case TValue::TextOrNull:
        break;
    }
    cells[count++] = {field.col, texts[i]};
  }
  return {};
}

}  // namespace

bool ReadCheckListJsonLines(std::string_view bytes, UStringView sourceFolder, TStringGrid& grid,
                            TCheckListCsvError& error) {
  grid.SetRowCount(static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 3);
  TCellValue cells[std::size(kFields) + 1];
  std::vector<UString> texts;
  int rows = 0;
  int line = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    ++line;
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view text = bytes.substr(at, end - at);
    at = end + 1;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    std::size_t count = 0;
    const UString reason = object.is_discarded() ? UString(messages::kJsonNotObject)
                                                 : RowOfObject(object, sourceFolder, cells, count, texts);
    if (!reason.empty()) {
      error = {line, reason};
      return false;
    }
    ++rows;
    const TIntText number(rows);
    cells[0] = {colNo, number.View()};
    grid.SetCells(rows, std::span<const TCellValue>(cells, count));
  }
  grid.SetRowCount(rows + 2);
  error = {};
  return true;
}

}  // namespace larkspire
