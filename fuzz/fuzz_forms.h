#pragma once
// The main window's controls and the language-table dialog on a scripted
// host, for the targets that scan and convert, and the choice of a file's
// language from the input.

#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>
#include <string>
#include <utility>

#include "forms/main_form.h"
#include "fuzz_support.h"
#include "platform/codepage.h"
#include "support/scripted_host.h"
#include "forms/language_form.h"

namespace larkspire::fuzz {

class TFuzzForms {
 public:
  TFuzzForms() {
    form3.FormCreate();
    form.Form3 = &form3;
  }
  TFuzzForms(const TFuzzForms&) = delete;
  TFuzzForms& operator=(const TFuzzForms&) = delete;

  // A built-in language, or the entry "fz" with markers from the input
  // (often a known marker, else up to three bytes read as cp932, possibly
  // none). Returns the extension to give the file.
  std::string ChooseLanguage(FuzzedDataProvider& input) {
    const auto choice = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kBuiltInLanguages));
    if (choice < std::size(kBuiltInLanguages)) return ToUtf8(kBuiltInLanguages[choice].ext);
    const int row = static_cast<int>(std::size(kBuiltInLanguages)) + 1;
    form3.StringGrid1.SetCell(lcFlag, row, u"1");
    form3.StringGrid1.SetCell(lcExt, row, u"fz");
    form3.StringGrid1.SetCell(lcBlockStart, row, Marker(input));
    form3.StringGrid1.SetCell(lcBlockEnd, row, Marker(input));
    form3.StringGrid1.SetCell(lcSingle, row, Marker(input));
    return "fz";
  }

  // The rest of the input, written to a file of that extension: its path
  // and bytes.
  std::pair<std::string, std::string> TakeFile(FuzzedDataProvider& input, const std::string& extension) {
    std::string bytes = input.ConsumeRemainingBytesAsString();
    std::string path = m_file.Write(bytes, extension);
    return {std::move(path), std::move(bytes)};
  }

  ScriptedHost host;
  TForm1Controls form{host};
  TLanguageStaging staging{};
  int languageCount = 0;
  TForm3 form3{host, staging, languageCount};

 private:
  TInputFile m_file;

  static UString Marker(FuzzedDataProvider& input) {
    static constexpr std::u16string_view kKnown[] = {u"/*", u"*/", u"//", u"{",  u"}",      u"<!--",
                                                     u"-->", u"#",  u"'",  u"\"", u"=begin", u"=end"};
    const auto choice = input.ConsumeIntegralInRange<std::size_t>(0, 2 * std::size(kKnown));
    if (choice < std::size(kKnown)) return UString(kKnown[choice]);
    std::string bytes(input.ConsumeIntegralInRange<std::size_t>(0, 3), '\0');
    for (char& c : bytes) c = static_cast<char>(input.ConsumeIntegral<unsigned char>());
    return DecodeCp932(bytes);
  }
};

}  // namespace larkspire::fuzz
