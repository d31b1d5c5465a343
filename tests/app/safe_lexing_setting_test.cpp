// The option boxes kept in the settings file: section "OPTION", keys
// "SAFELEXING" (CheckBox12), "COPYOTHERS" (CheckBox13) and "KEEPWORKING"
// (CheckBox14), "1" or "0", read at start and written at close. The
// first and the last are on unless a "0" is stored.
#include <gtest/gtest.h>

#include <string>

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

struct StoredOption {
  const char* key;
  TCheckBox TForm1Controls::*box;
  bool TSettingsRead::*read;
  bool byDefault;  // without a "1" or "0"
};
const StoredOption kStoredOptions[] = {
    {"SAFELEXING", &TForm1Controls::CheckBox12, &TSettingsRead::safeLexing, true},
    {"COPYOTHERS", &TForm1Controls::CheckBox13, &TSettingsRead::copyOthers, false},
    {"KEEPWORKING", &TForm1Controls::CheckBox14, &TSettingsRead::keepWorking, true},
};

TEST(OptionSettings, OnlyAStoredChoiceChangesTheBox) {
  for (const StoredOption& option : kStoredOptions) {
    const std::string key = option.key;
    std::string lower = key;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    const struct {
      std::string file;
      bool ticked;
    } cases[] = {
        {"[OPTION]\r\n" + key + "=1\r\n", true},
        {"[option]\r\n" + lower + " = 1 \r\n", true},  // names without case, blanks around the value
        {"[OPTION]\r\n" + key + "=0\r\n", false},
        {"[option]\r\n" + lower + " = 0 \r\n", false},
        {"[OPTION]\r\n" + key + "=yes\r\n", option.byDefault},
        {"[FILE]\r\nSRCDIR=/a\r\n", option.byDefault},  // no key
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      TempDir folder;
      const std::string path = folder / "Larkspire.ini";
      WriteBytes(path, c.file);
      EXPECT_EQ(ReadSettings(path).*option.read, c.ticked);
      ScriptedHost host;
      EXPECT_EQ((CreateForms(host, path)->form1.*option.box).Checked(), c.ticked);
    }
  }
}

TEST(OptionSettings, TheBoxIsStoredAtCloseAndBackAtTheNextStart) {
  for (const StoredOption& option : kStoredOptions) {
    SCOPED_TRACE(option.key);
    TempDir folder;
    const std::string path = folder / "Larkspire.ini";
    ScriptedHost host;
    for (const bool ticked : {true, false}) {
      SCOPED_TRACE(ticked ? "ticked" : "unticked");
      auto forms = CreateForms(host, path);
      (forms->form1.*option.box).SetChecked(ticked);
      bool canClose = true;
      forms->form1.FormCloseQuery(canClose);
      ASSERT_TRUE(canClose);
      EXPECT_EQ(TIniFile(path).ReadString(u"OPTION", FromUtf8(option.key)), ticked ? u"1" : u"0");
      EXPECT_EQ((CreateForms(host, path)->form1.*option.box).Checked(), ticked);
    }
    // In its own section after the window's.
    const std::string bytes = ReadBytes(path);
    EXPECT_LT(bytes.find("[WINDOW]"), bytes.find("[OPTION]\r\nSAFELEXING="));
    EXPECT_NE(bytes.find("\r\nKEEPWORKING="), std::string::npos);
    EXPECT_NE(bytes.find("\r\nCOPYOTHERS="), std::string::npos);
    EXPECT_LT(bytes.find("[OPTION]"), bytes.find("[LNGTYP0]"));
  }
}

}  // namespace
}  // namespace larkspire
