#pragma once
// TerminalHost: the Host of the command line. Message boxes go to standard
// error as "caption: text"; a Yes/No question is answered No unless the
// host was told to answer Yes; file dialogs are cancelled and programs are
// never started. The pump is rate-limited and does only terminal work: it
// turns Ctrl-C into the form's abort flag, redraws a progress line when
// standard error is a terminal, and copies new run-log lines to standard
// error in verbose mode.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "forms/main_form.h"
#include "platform/host.h"

namespace larkspire::cli {

// `text` as UTF-8 safe to print on a terminal: control characters other
// than line feed and tab (ESC, CR, DEL, C1) become \xNN or \uNNNN, and a
// byte that did not decode is shown as \xNN. With `oneLine` (a log line,
// where a line feed can only come from a file name and would fake a line
// of its own) the line feed too.
std::string ForTerminal(UStringView text, bool oneLine = false);

class TerminalHost : public Host {
 public:
  struct Options {
    bool answerYes = false;
    bool verbose = false;
    bool progress = false;  // draw the progress line (only on a terminal)
  };

  // `err` is where everything goes (standard error in the program).
  TerminalHost(Options options, std::FILE* err);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // The window whose abort flag Ctrl-C sets and whose status bar, grid and
  // run log the terminal shows. Null detaches.
  void Watch(TForm1Controls* form);
  // Clears the progress line and prints the run-log lines not yet shown.
  void Finish();
  // Errors shown through ShowError so far.
  int ErrorCount() const { return m_errors; }
  // True once Ctrl-C, SIGTERM or SIGHUP arrived while this host was alive.
  // The run then stops at its next pump as if aborted; a second signal
  // removes the temporary file being written and ends the program at once.
  static bool Interrupted();
  // Lines of form.skippedFiles shown so far (they are shown without
  // --verbose too).
  std::size_t SkippedShown() const { return m_skippedShown; }

  TModalResult MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon icon) override;
  void ShowError(UStringView text) override;
  bool Execute(TFileDialog& dialog) override;
  void ShowModal(TForm& form) override;
  TCursor Cursor() const override { return m_cursor; }
  void SetCursor(TCursor cursor) override { m_cursor = cursor; }
  void ProcessMessages() override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;

 private:
  void ClearProgress();
  void DrawProgress();
  void FlushLog();

  Options m_options;
  std::FILE* m_err;
  TForm1Controls* m_form = nullptr;
  TCursor m_cursor = TCursor::Default;
  int m_errors = 0;
  bool m_progressShown = false;
  std::chrono::steady_clock::time_point m_lastPump{};
  std::chrono::steady_clock::time_point m_lastDraw{};
  unsigned m_calls = 0;
  // Run-log lines already printed, and the replace count they belong to.
  int m_logShown = 0;
  unsigned long m_logGeneration = 0;
  std::size_t m_skippedShown = 0;
  struct sigaction m_oldActions[3] {};
};

}  // namespace larkspire::cli
