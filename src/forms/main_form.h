#pragma once
// The main window's controls and shared state, as the runs and the window
// read and write them. TForm1 (app/main_window.h) adds the handlers; the
// layers below app work on this part of it, and read the option boxes
// through the named accessors below.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms/language_form.h"
#include "forms/run_progress.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/string_grid.h"

namespace larkspire {

class TForm2;         // forms/exclusion_form.h

// What the check run read of a listed file: the list's time has whole
// seconds only, so a file rewritten within the same second at the same size
// is told apart by its content.
struct TCheckedFile {
  FileStamp stamp;
  std::uint64_t contentHash = 0;
};

class TForm1Controls : public TForm {
 public:
  explicit TForm1Controls(Host& host);

  Host& host;

  // Buttons: 3 check, 4 convert, 5 abort, 6 save list, 1/2 folder pickers,
  // 7/10 program pickers, 8/9 the two dialogs.
  TBitBtn BitBtn1{u"BitBtn1"}, BitBtn2{u"BitBtn2"}, BitBtn3{u"BitBtn3"}, BitBtn4{u"BitBtn4"},
      BitBtn5{u"BitBtn5"}, BitBtn6{u"BitBtn6"}, BitBtn7{u"BitBtn7"}, BitBtn8{u"BitBtn8"}, BitBtn9{u"BitBtn9"},
      BitBtn10{u"BitBtn10"};
  TCheckBox CheckBox1{u"CheckBox1"}, CheckBox2{u"CheckBox2"}, CheckBox3{u"CheckBox3"}, CheckBox4{u"CheckBox4"},
      CheckBox5{u"CheckBox5"}, CheckBox6{u"CheckBox6"}, CheckBox7{u"CheckBox7"}, CheckBox8{u"CheckBox8"},
      CheckBox9{u"CheckBox9"}, CheckBox10{u"CheckBox10"}, CheckBox11{u"CheckBox11"}, CheckBox12{u"CheckBox12"},
      CheckBox13{u"CheckBox13"}, CheckBox14{u"CheckBox14"};
  TLabel Label1{u"Label1"}, Label2{u"Label2"}, Label3{u"Label3"}, Label4{u"Label4"}, Label5{u"Label5"};
  TEdit Edit1{u"Edit1"}, Edit2{u"Edit2"}, Edit3{u"Edit3"}, Edit4{u"Edit4"};
  TComboBox ComboBox1{u"ComboBox1"};
  TStringGrid StringGrid1{u"StringGrid1", 15, 2};
  TMemo Memo1{u"Memo1"}, Memo2{u"Memo2"}, Memo3{u"Memo3"};
  TStatusBar StatusBar1{u"StatusBar1"};
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;
  // The run in progress, as the status bar's progress bar shows it.
  TRunProgress Progress;

  // Shared state.
  std::uint8_t abortFlag = 0;
  std::uint8_t runningFlag = 0;     // check run or export in progress
  bool convertRunning = false;      // convert run in progress
  UString codePartText;             // code of the line the file scan handled last
  // How the rows of StringGrid1 were read: set from SafeLexing() when a
  // check run starts; the convert run cuts by the same reading.
  bool listSafeLexing = false;
  // Worker threads of both runs ("OPTION"/"JOBS", --jobs): 0 for one per
  // core. 1 reads ahead on one worker and cuts and writes on the run's own
  // thread; more also cut and encode on the workers.
  int jobs = 0;
  std::string programFolder;        // with a trailing separator
  std::string settingsPath;
  std::vector<UString> exclusionStaging;
  TLanguageStaging languageStaging{};
  int languageEntryCount = 0;
  UString savedStyleName;
  // Filled by the check run, keyed by the listed path (column 3).
  std::unordered_map<UString, TCheckedFile> checkedFiles;
  // Run-log lines about files or folders a run passed over, in order; a
  // front end without a visible log shows those no box has shown.
  struct TSkipped {
    UString line;
    bool shownInBox = false;
  };
  std::vector<TSkipped> skippedFiles;
  // Set by a front end that names the files a check run passed over in one
  // box when the run ends (the window: a tree with many empty files made a
  // box each), instead of a box for each file that cannot be read as the
  // run meets it. The run log is the same either way.
  bool skippedInOneBox = false;
  // The files and links the last convert run copied besides the listed
  // ones (CheckBox13), counted per source folder, in the order of each
  // folder's first copy.
  struct TCopiedFolder {
    UString folder;
    int files = 0;
  };
  std::vector<TCopiedFolder> copiedOthers;
  // The check lists a command-line run reads or writes (--list, --csv): a
  // convert run writes no copy over them.
  std::vector<std::string> runLists;

  // The two dialogs, set by the program entry once they exist.
  TForm2* Form2 = nullptr;
  TForm3* Form3 = nullptr;

  // The option boxes by what they mean to the runs: true when the box
  // (its designer name after each) is ticked.
  // Bulk marking before a convert run: the rows it ticks.
  bool CopyFilesWithoutComments() const { return CheckBox1.Checked(); }  // CheckBox1: copied unchanged
  bool RemoveSingleLineComments() const { return CheckBox2.Checked(); }  // CheckBox2: "//" rows
  bool RemoveBlockComments() const { return CheckBox3.Checked(); }       // CheckBox3: block rows
  // Convert run: ticked single-line comments that stay whole.
  bool KeepJapaneseComments() const { return CheckBox4.Checked(); }           // CheckBox4
  bool KeepJapaneseLineStartComments() const { return CheckBox8.Checked(); }  // CheckBox8: only blanks in front
  bool KeepSeparatedComments() const { return CheckBox7.Checked(); }          // CheckBox7: between separator lines
  // Convert run: the lines written.
  bool DeleteBlankLines() const { return CheckBox10.Checked(); }     // CheckBox10: blank lines dropped
  bool DeleteLeadingBlanks() const { return CheckBox11.Checked(); }  // CheckBox11: spaces and tabs at line start
  bool JoinLines() const { return CheckBox9.Checked(); }             // CheckBox9: no line breaks
  bool CopyOtherFiles() const { return CheckBox13.Checked(); }       // CheckBox13: the rest of the tree too
  // Check run: the folder search.
  bool SearchSubfolders() const { return CheckBox5.Checked(); }  // CheckBox5
  bool UpdatedFilesOnly() const { return CheckBox6.Checked(); }  // CheckBox6: newer than their copy
  // Check run: markers inside literals, regexes and markup read per language.
  bool SafeLexing() const { return CheckBox12.Checked(); }  // CheckBox12
  // Check run: comments that do work (analysis/working_comments.h) are
  // listed unticked.
  bool KeepWorkingComments() const { return CheckBox14.Checked(); }  // CheckBox14

  // The message log: `message` as the status text and as a line of Memo1.
  void Log(UStringView message);
  // A file or folder the run passes over: `line` (naming it and the reason)
  // to Memo1 and to skippedFiles.
  void LogSkipped(const UString& line, bool shownInBox = false);
  // The list is emptied: the status text and the two text views, which
  // speak of the list (its count, a file of it), are emptied too. The run
  // log in Memo1 stays.
  void ForgetShownList();
  // True while a check or convert run is in progress.
  bool RunInProgress() const { return runningFlag != 0 || convertRunning; }
};

}  // namespace larkspire
