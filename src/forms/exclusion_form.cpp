/*
 * Shows the exclusion list as plain text in a memo, which starts from the staging lines and can be
 * loaded from or saved to a file. Both buttons work on the memo alone: loading replaces its text,
 * saving writes it out as code page 932. Neither changes the staging list.
 */
#include "forms/exclusion_form.h"

#include "forms/messages.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "text/text_load.h"

namespace larkspire {

TForm2::TForm2(Host& h, const std::vector<UString>& staging, const std::string& programFolder)
    : TForm(u"Form2"), host(h), m_staging(staging), m_programFolder(programFolder) {
  SetCaption(messages::kExclusionDialogCaption);
  SetClientSize(420, 460);
  Memo1.SetBounds(0, 0, 420, 416);
  Memo1.WordWrap = false;
  BitBtn1.SetCaption(u"読み込み");
  BitBtn1.SetBounds(8, 424, 110, 28);
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn2.SetCaption(u"保存");
  BitBtn2.SetBounds(302, 424, 110, 28);
  BitBtn2.OnClick = [this] { BitBtn2Click(); };
}

void TForm2::FormCreate() {
  Memo1.SetLines(m_staging);
}

void TForm2::BitBtn1Click() {
  OpenDialog1.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
  OpenDialog1.Title = messages::kExclusionLoadTitle;
  OpenDialog1.InitialDir = PathToText(m_programFolder);
  OpenDialog1.Filter = messages::kExclusionFilter;
  OpenDialog1.FilterIndex = 1;
  // The dialog object is reused, so the name chosen last time is cleared before it opens.
  OpenDialog1.FileName.clear();
  if (!host.Execute(OpenDialog1)) return;
  LoadExclusionList(TextToPath(OpenDialog1.FileName));
}

// The memo is cleared only after the file has loaded, so a failed load keeps the text being
// edited. The pump lets the window handle messages meanwhile.
bool TForm2::LoadExclusionList(const std::string& path) {
  TLoadOptions options;
  options.computeEofName = false;
  options.pump = [this] { host.ProcessMessages(); };
  const auto loaded = LoadTextFile(path, options);
  if (!loaded) return false;
  Memo1.Clear();
  Memo1.AddText(loaded->text);
  return true;
}

void TForm2::BitBtn2Click() {
  SaveDialog1.Options = ofHideReadOnly | ofPathMustExist | ofEnableSizing;
  SaveDialog1.Title = messages::kExclusionSaveTitle;
  SaveDialog1.InitialDir = PathToText(m_programFolder);
  SaveDialog1.Filter = messages::kExclusionFilter;
  SaveDialog1.FilterIndex = 1;
  SaveDialog1.FileName.clear();
  SaveDialog1.DefaultExt.clear();
  if (!host.Execute(SaveDialog1)) return;
  const UString& name = SaveDialog1.FileName;
  TIoError error;
  const std::string bytes = EncodeCp932(Memo1.Text());
  // Holds `bytes` by reference, which is enough because the write finishes before this method
  // returns.
  const TByteSource produce = [&bytes](const TByteSink& sink) { return sink(bytes); };
  const std::string path = TextToPath(name);
  // A `saveFile` callback, when set, replaces the direct atomic write. Both fill `error`, so one
  // message serves either way.
  if (!(saveFile ? saveFile(path, produce, &error) : WriteFileAtomic(path, produce, std::nullopt, &error)))
    host.ShowError(FormatMessage(messages::kCannotCreateFile, {name}) + u"\n" + PathToText(error.Text()));
}

}  // namespace larkspire
