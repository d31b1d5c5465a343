#include "cli/terminal_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "analysis/check_list.h"
#include "platform/files.h"

namespace larkspire::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int signal) {
  if (g_interrupted == 0) {
    g_interrupted = 1;
    return;
  }
  // Asked twice: end now, without leaving a temporary file behind.
  RemovePendingTemporaryFile();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// \xNN for a value below 0x100, \uNNNN above.
void AppendEscape(std::string& out, unsigned value) {
  static const char* hex = "0123456789ABCDEF";
  out += value < 0x100 ? "\\x" : "\\u";
  for (int shift = value < 0x100 ? 4 : 12; shift >= 0; shift -= 4) out.push_back(hex[(value >> shift) & 15]);
}

// The pump does its terminal work at most this often.
constexpr auto kPumpInterval = std::chrono::milliseconds(15);
// The progress line is redrawn at most this often.
constexpr auto kDrawInterval = std::chrono::milliseconds(100);
constexpr unsigned kCallsPerClockRead = 32;

int TerminalColumns(std::FILE* file) {
  winsize size{};
  if (::ioctl(::fileno(file), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Columns a character takes on a terminal (wide for CJK and full-width).
int CharColumns(char16_t ch) { return (ch >= 0x1100 && !(ch >= 0xD800 && ch <= 0xDFFF) && ch < 0xFF61) ? 2 : 1; }

// The tail of `text` that fits in `columns`, marked with "..." when cut;
// empty when not even that fits.
UString FitTail(UStringView text, int columns) {
  int width = 0;
  for (const char16_t ch : text) width += CharColumns(ch);
  if (width <= columns) return UString(text);
  if (columns < 4) return {};
  width = 0;
  std::size_t start = text.size();
  while (start > 0) {
    const int w = CharColumns(text[start - 1]);
    if (width + w > columns - 3) break;
    width += w;
    --start;
  }
  return u"..." + UString(text.substr(start));
}

}  // namespace

std::string ForTerminal(UStringView text, bool oneLine) {
  std::string out;
  out.reserve(text.size());
  std::size_t plain = 0;  // start of the run not yet converted
  auto flush = [&](std::size_t end) {
    out += ToUtf8(text.substr(plain, end - plain));
    plain = end + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if ((ch < 0x20 && (ch != u'\n' || oneLine) && ch != u'\t') || (ch >= 0x7F && ch <= 0x9F)) {
      flush(i);
      AppendEscape(out, ch);
    } else if (ch >= 0xDC80 && ch <= 0xDCFF) {
      // A byte that did not decode: unpaired, it stands for that byte.
      const bool paired = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
      if (paired) continue;
      flush(i);
      AppendEscape(out, static_cast<unsigned>(ch - 0xDC00));
    } else if (ch == 0x2028 || ch == 0x2029 || ch == 0x202E || ch == 0x2066 || ch == 0x2067 || ch == 0x2068 ||
               ch == 0x2069 || ch == 0x202A || ch == 0x202B || ch == 0x202C || ch == 0x202D) {
      // Line separators and direction overrides reorder what a terminal shows.
      flush(i);
      AppendEscape(out, ch);
    }
  }
  flush(text.size());
  return out;
}

TerminalHost::TerminalHost(Options options, std::FILE* err) : m_options(options), m_err(err) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &action, &m_oldActions[i]);
}

TerminalHost::~TerminalHost() {
  Finish();
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &m_oldActions[i], nullptr);
}

bool TerminalHost::Interrupted() { return g_interrupted != 0; }

void TerminalHost::Watch(TForm1Controls* form) {
  m_form = form;
  m_logShown = 0;
  m_skippedShown = 0;
  m_logGeneration = form ? form->Memo1.ReplaceCount() : 0;
}

TModalResult TerminalHost::MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon) {
  ClearProgress();
  FlushLog();
  const std::string line = caption.empty() ? ForTerminal(text) : ForTerminal(caption) + ": " + ForTerminal(text);
  std::fprintf(m_err, "%s\n", line.c_str());
  std::fflush(m_err);
  switch (buttons) {
    case TMsgButtons::YesNo:
      return m_options.answerYes ? TModalResult::Yes : TModalResult::No;
    case TMsgButtons::OKCancel:
      return m_options.answerYes ? TModalResult::OK : TModalResult::Cancel;
    case TMsgButtons::OK:
      break;
  }
  return TModalResult::OK;
}

void TerminalHost::ShowError(UStringView text) {
  ClearProgress();
  FlushLog();
  ++m_errors;
  std::fprintf(m_err, "larkspire-cli: error: %s\n", ForTerminal(text).c_str());
  std::fflush(m_err);
}

bool TerminalHost::Execute(TFileDialog&) { return false; }

void TerminalHost::ShowModal(TForm&) {}

bool TerminalHost::StartProgram(const std::string&, const std::vector<std::string>&) { return false; }

void TerminalHost::ProcessMessages() {
  if (g_interrupted && m_form) m_form->abortFlag = 1;
  // Runs pump per line; reading the clock on every call would cost more
  // than the terminal work it paces.
  if (++m_calls % kCallsPerClockRead != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_lastPump < kPumpInterval) return;
  m_lastPump = now;
  if (m_options.verbose || (m_form && m_skippedShown < m_form->skippedFiles.size())) {
    ClearProgress();
    FlushLog();
  }
  if (m_options.progress && now - m_lastDraw >= kDrawInterval) {
    m_lastDraw = now;
    DrawProgress();
  }
}

void TerminalHost::DrawProgress() {
  if (!m_form || !m_form->Progress.Active()) {
    ClearProgress();
    return;
  }
  const TRunProgress& progress = m_form->Progress;
  const int rows = std::max(0, m_form->StringGrid1.RowCount() - 2);
  // No total yet while the folder search counts the files.
  const UString total = progress.FilesTotal() > 0 || !progress.CurrentFile().empty()
                            ? IntToStr(progress.FilesTotal())
                            : UString(u"?");
  UString line = IntToStr(progress.FilesDone()) + u"/" + total + u" files  " + IntToStr(rows) + u" rows";
  // One column is left free: a line that fills the last column wraps on
  // some terminals, and the next \r would no longer reach its start.
  const int columns = TerminalColumns(m_err) - 1;
  if (static_cast<int>(line.size()) > columns) line.resize(static_cast<std::size_t>(std::max(columns, 0)));
  const UString name = FromUtf8(ForTerminal(progress.CurrentFile()));
  const UString fitted = FitTail(name, columns - static_cast<int>(line.size()) - 2);
  if (!fitted.empty()) line += u"  " + fitted;
  std::fprintf(m_err, "\r\x1b[K%s", ToUtf8(line).c_str());
  std::fflush(m_err);
  m_progressShown = true;
}

void TerminalHost::ClearProgress() {
  if (!m_progressShown) return;
  std::fputs("\r\x1b[K", m_err);
  m_progressShown = false;
}

void TerminalHost::FlushLog() {
  if (!m_form) return;
  if (!m_options.verbose) {
    // Files passed over are said without --verbose too.
    const auto& skipped = m_form->skippedFiles;
    if (m_skippedShown > skipped.size()) m_skippedShown = 0;
    for (; m_skippedShown < skipped.size(); ++m_skippedShown) {
      if (!skipped[m_skippedShown].shownInBox)
        std::fprintf(m_err, "%s\n", ForTerminal(skipped[m_skippedShown].line, true).c_str());
    }
    std::fflush(m_err);
    return;
  }
  const TMemo& log = m_form->Memo1;
  if (log.ReplaceCount() != m_logGeneration) {
    m_logGeneration = log.ReplaceCount();
    m_logShown = 0;
  }
  for (; m_logShown < log.LineCount(); ++m_logShown)
    std::fprintf(m_err, "%s\n", ForTerminal(log.Line(m_logShown), true).c_str());
  std::fflush(m_err);
}

void TerminalHost::Finish() {
  ClearProgress();
  FlushLog();
  std::fflush(m_err);
}

}  // namespace larkspire::cli
