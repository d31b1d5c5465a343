// The safe-lexing box in the settings file: section "OPTION", key
// "SAFELEXING", "1" or "0", read at start and written at close.
#include <gtest/gtest.h>

#include "app/program_entry.h"
#include "app/settings.h"
#include "platform/ini_file.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace larkspire {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(SafeLexingSetting, OnlyOneTicksTheBox) {
  const struct {
    const char* file;
    bool ticked;
  } cases[] = {
      {"[OPTION]\r\nSAFELEXING=1\r\n", true},
      {"[option]\r\nsafelexing = 1 \r\n", true},  // names without case, blanks around the value
      {"[OPTION]\r\nSAFELEXING=0\r\n", false},
      {"[OPTION]\r\nSAFELEXING=yes\r\n", false},
      {"[FILE]\r\nSRCDIR=/a\r\n", false},  // no key: off, as before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir folder;
    const std::string path = folder / "Larkspire.ini";
    WriteBytes(path, c.file);
    EXPECT_EQ(ReadSettings(path).safeLexing, c.ticked);
    ScriptedHost host;
    EXPECT_EQ(CreateForms(host, path)->form1.SafeLexing(), c.ticked);
  }
}

TEST(SafeLexingSetting, TheBoxIsStoredAtCloseAndBackAtTheNextStart) {
  TempDir folder;
  const std::string path = folder / "Larkspire.ini";
  ScriptedHost host;
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(ticked ? "ticked" : "unticked");
    auto forms = CreateForms(host, path);
    forms->form1.CheckBox12.SetChecked(ticked);
    bool canClose = true;
    forms->form1.FormCloseQuery(canClose);
    ASSERT_TRUE(canClose);
    EXPECT_EQ(TIniFile(path).ReadString(u"OPTION", u"SAFELEXING"), ticked ? u"1" : u"0");
    EXPECT_EQ(CreateForms(host, path)->form1.SafeLexing(), ticked);
  }
  // In its own section after the window's.
  const std::string bytes = ReadBytes(path);
  EXPECT_LT(bytes.find("[WINDOW]"), bytes.find("[OPTION]\r\nSAFELEXING=0\r\n"));
  EXPECT_LT(bytes.find("[OPTION]"), bytes.find("[LNGTYP0]"));
}

}  // namespace
}  // namespace larkspire
