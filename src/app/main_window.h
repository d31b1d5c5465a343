#pragma once
// TForm1: the main window. Controls and shared state come from
// TForm1Controls; this class adds the event handlers.

#include <functional>
#include <optional>
#include <vector>

#include "analysis/check_sink.h"
#include "app/settings.h"
#include "forms/main_form.h"
#include "forms/messages.h"
#include "platform/string_grid.h"

namespace larkspire {

class TForm1 : public TForm1Controls {
 public:
  // Binds the handlers to the controls' events.
  explicit TForm1(Host& host);

  // Set before FormCreate: the settings file to use instead of the usual
  // one (settingsPath, inherited), or none at all (nothing read, nothing
  // written at close).
  bool noSettingsFile = false;
  // The window's place: read from the settings at creation, set by the
  // window before it closes, written with the settings.
  std::optional<TWindowPlace> windowPlace;

  // Window events.
  // Program folder, settings path, caption, check-list columns, settings
  // read, style box filled and the saved style applied.
  void FormCreate();
  // Writes the settings; a failed write shows the error and sets canClose
  // to false.
  void FormCloseQuery(bool& canClose);
  // Closing while a run is in progress: asks (Yes/No) whether to stop the
  // run. Yes sets the abort flag, so the run stops, says so and the window
  // closes when it has ended; true then, and on every later call until the
  // run ends without asking again. No: false, the run goes on.
  bool StopRunToClose();
  // Frees the exclusion staging list.
  void FormDestroy();
  // Refuses (resize = false) a frame below 1200 x 700.
  void FormCanResize(int& newWidth, int& newHeight, bool& resize);
  // Grid width, memo widths and heights from the client size.
  void FormResize();
  // Applies the style selected in the style box.
  void ComboBox1Click();

  // Pickers and external tools.
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn7Click();
  void BitBtn10Click();
  // Runs.
  void BitBtn3Click();  // check run
  // The check run as the button starts it, its rows handed to `sink`
  // instead of the grid when one is given (analysis/check_sink.h).
  void RunCheck(TCheckSink* sink);
  void BitBtn4Click();  // convert run
  void BitBtn5Click();  // abort
  // Check list.
  void BitBtn6Click();
  void ExportCheckListCsv(TStringGrid& grid, UStringView defaultPath);
  void StringGrid1MouseDown(TMouseButton button, int x, int y);
  // A click on a fixed cell of the grid: on the header row it shows the
  // list sorted by that column, the other way round when clicked again
  // (SortCheckList). Not during a check run, nor on an empty list.
  void StringGrid1FixedCellClick(int col, int row);
  // Flips the removal mark of each of `rows` that shows a box (the Space
  // key on the selected rows), as a click on its box does.
  // Loads check list `path` in place of the grid (a list dropped on it),
  // asking first when the user changed the marks there; true when loaded.
  bool LoadListFile(const std::string& path);
  void ToggleMarks(const std::vector<int>& rows);
  // Dialogs: shown modally, then the check list is emptied; nothing while
  // a run is in progress, nor when the user declines to drop the marks he
  // changed.
  void BitBtn8Click();
  void BitBtn9Click();
  // Bulk marking.
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();

  // The file version of the build ("" when none).
  static UString GetVersionText();
  // Names of the visual styles: the system style first, then the program's.
  static const std::vector<UString>& StyleNames();
  static constexpr char16_t kSystemStyle[] = u"System";
  static constexpr char16_t kStartStyle[] = u"Auric";
  // The style in force (applied through the host's style hook).
  const UString& CurrentStyle() const { return m_currentStyle; }
  // Applies a style by name; false when the name is unknown. The window
  // listens through OnStyleChanged.
  bool TrySetStyle(UStringView name);
  std::function<void(const UString&)> OnStyleChanged;

 private:
  // Empties the list, and what the window shows of it (ForgetShownList).
  void ClearCheckList();
  // FormCreate's steps: the list's columns and headers, the stored
  // settings, the style box and the stored style.
  void SetUpCheckList();
  void ApplySettings(TSettingsRead read);
  void RestoreStyle();
  // Asks before a dialog empties a list whose marks the user changed; true
  // when the list may go.
  bool MayDropMarks(UStringView question = messages::kDropChangedMarks);
  UString m_currentStyle;
  // The user flipped a mark or used a bulk box since the list was made.
  bool m_marksChanged = false;
};

}  // namespace larkspire
