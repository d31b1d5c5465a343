#include "cli/terminal_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "analysis/check_list.h"

namespace larkspire::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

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

// The tail of `text` that fits in `columns`, marked with "..." when cut.
UString FitTail(UStringView text, int columns) {
  int width = 0;
  std::size_t start = text.size();
  while (start > 0) {
    const int w = CharColumns(text[start - 1]);
    if (width + w > columns - 3) break;
    width += w;
    --start;
  }
  if (start == 0) return UString(text);
  return u"..." + UString(text.substr(start));
}

}  // namespace

TerminalHost::TerminalHost(Options options, std::FILE* err) : m_options(options), m_err(err) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // A second Ctrl-C ends the program at once.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  ::sigaction(SIGINT, &action, &m_oldAction);
}

TerminalHost::~TerminalHost() {
  Finish();
  ::sigaction(SIGINT, &m_oldAction, nullptr);
}

bool TerminalHost::Interrupted() { return g_interrupted != 0; }

void TerminalHost::Watch(TForm1Controls* form) {
  m_form = form;
  m_logShown = 0;
  m_logGeneration = form ? form->Memo1.ReplaceCount() : 0;
}

TModalResult TerminalHost::MessageBox(UStringView text, UStringView caption, TMsgButtons buttons, TMsgIcon) {
  ClearProgress();
  FlushLog();
  const std::string line = caption.empty() ? ToUtf8(text) : ToUtf8(caption) + ": " + ToUtf8(text);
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
  std::fprintf(m_err, "larkspire-cli: error: %s\n", ToUtf8(text).c_str());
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
  if (m_options.verbose) {
    ClearProgress();
    FlushLog();
  }
  if (m_options.progress && now - m_lastDraw >= kDrawInterval) {
    m_lastDraw = now;
    DrawProgress();
  }
}

void TerminalHost::DrawProgress() {
  if (!m_form) return;
  const int rows = std::max(0, m_form->StringGrid1.RowCount() - 2);
  const UString head = IntToStr(rows) + u" rows  ";
  const int columns = TerminalColumns(m_err) - 1;
  const UString line = head + FitTail(m_form->StatusBar1.SimpleText(), columns - static_cast<int>(head.size()));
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
  if (!m_options.verbose || !m_form) return;
  const TMemo& log = m_form->Memo1;
  if (log.ReplaceCount() != m_logGeneration) {
    m_logGeneration = log.ReplaceCount();
    m_logShown = 0;
  }
  for (; m_logShown < log.LineCount(); ++m_logShown)
    std::fprintf(m_err, "%s\n", ToUtf8(log.Line(m_logShown)).c_str());
  std::fflush(m_err);
}

void TerminalHost::Finish() {
  ClearProgress();
  FlushLog();
  std::fflush(m_err);
}

}  // namespace larkspire::cli
