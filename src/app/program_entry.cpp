#include "app/program_entry.h"

#include <exception>

#include "convert/write_gate.h"
#include "platform/ini_file.h"

namespace larkspire {

TApplicationForms::TApplicationForms(Host& host)
    : form1(host),
      form2(host, form1.exclusionStaging, form1.programFolder),
      form3(host, form1.languageStaging, form1.languageEntryCount) {}

std::unique_ptr<TApplicationForms> CreateForms(Host& host, std::optional<std::string> settingsPath) {
  auto forms = std::make_unique<TApplicationForms>(host);
  TForm1& form1 = forms->form1;
  form1.TrySetStyle(TForm1::kStartStyle);
  if (settingsPath) form1.settingsPath = *settingsPath;
  form1.noSettingsFile = settingsPath && settingsPath->empty();
  form1.FormCreate();
  // The dialogs take over what the main window has just read, so they are
  // created after it, in this order.
  forms->form2.FormCreate();
  forms->form3.FormCreate();
  form1.Form2 = &forms->form2;
  // A saved exclusion list never lands on a file of the source tree.
  forms->form2.saveFile = [&form1](const std::string& path, const TByteSource& produce, TIoError* error) {
    TWriteGate gate(RunLayoutOf({form1.Edit1.Text(), form1.Edit2.Text()}, false), std::span<const UString>());
    return gate.WriteNamedFile(TWriteKind::Exclusion, path, produce, error);
  };
  form1.Form3 = &forms->form3;
  return forms;
}

bool RunHandler(Host& host, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const EIniFileError& error) {
    host.ShowError(error.Message());
  } catch (const std::exception& error) {
    host.ShowError(FromUtf8(error.what()));
  } catch (...) {
    host.ShowError(u"");
  }
  return false;
}

}  // namespace larkspire
