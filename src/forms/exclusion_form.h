#pragma once
// TForm2: the exclusion-list dialog. The lines of its editor are the
// exclusion list; the dialog loads the list from a text file in any
// detected encoding and saves it in code page 932.

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/files.h"
#include "platform/host.h"

namespace larkspire {

class TForm2 : public TForm {
 public:
  // `staging` and `programFolder` belong to the main window: the strings
  // read from the settings file, and the folder the file dialogs open in.
  TForm2(Host& host, const std::vector<UString>& staging, const std::string& programFolder);

  Host& host;

  TMemo Memo1{u"Memo1"};
  TBitBtn BitBtn1{u"BitBtn1"}, BitBtn2{u"BitBtn2"};
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;
  // How a saved list is written (the program's write gate); when unset,
  // replaced whole in place.
  TFileWriter saveFile;

  // Empties the editor, then one line per staging string, in order.
  void FormCreate();
  // Asks for a list file and loads it; cancel changes nothing.
  void BitBtn1Click();
  // Asks for a file name and writes the editor's text to it in cp932 with
  // CR LF after every line, replacing an existing file; a file that cannot
  // be written is reported through the host's error display.
  void BitBtn2Click();

  // Loads a list file (encoding detected, line breaks normalised) in place
  // of the editor's lines: true when loaded, false (editor unchanged,
  // nothing shown) when the file cannot be opened.
  bool LoadExclusionList(const std::string& path);

 private:
  const std::vector<UString>& m_staging;
  const std::string& m_programFolder;
};

}  // namespace larkspire
