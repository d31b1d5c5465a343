// larkspire-window-bench: times a check run started in the window, the way
// a user starts it (the check button's click), on the offscreen platform
// unless another is chosen, and measures how responsive the window stays
// meanwhile. Per round it prints two lines for bench/window_bench.sh:
//
//   SECONDS ROWS
//   max MS p99 MS p50 MS samples N repaint MS repaints N
//
// The second line: the gaps between timeouts of a 5 ms timer that runs
// during the run (its largest, 99th and 50th percentile, in milliseconds,
// and how many), and the longest of the forced repaints of the grid,
// scrolled to its last row, done about once a second (and how many; none
// in a run shorter than a second).
//
// With DESTINATION_FOLDER, the last round's list is then converted there by
// the convert button's click, and a third line follows:
//
//   convert SECONDS
//
//   larkspire-window-bench SOURCE_FOLDER [ROUNDS [DESTINATION_FOLDER]]
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/allocator.h"
#include "gui/binders.h"
#include "gui/grid_view.h"
#include "gui/qt_host.h"
#include "gui/qt_text.h"
#include "gui/window_setup.h"

namespace {

// Timer events are only seen when the run pumps the event loop, so a gap
// between two timeouts is how long the window went without answering. The
// first gap starts at the click and the last ends when the run returns: a
// stall at either end counts too.
class LatencyProbe {
 public:
  explicit LatencyProbe(larkspire::GridView& grid) : m_grid(grid) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
  }

  void Start() {
    m_gaps.clear();
    m_longestRepaintNs = 0;
    m_repaints = 0;
    m_clock.start();
    m_sinceRepaint.start();
    m_timer.start();
  }

  void Stop() {
    m_gaps.push_back(m_clock.nsecsElapsed());
    m_timer.stop();
  }

  void Print() {
    std::sort(m_gaps.begin(), m_gaps.end());
    const auto at = [this](double q) {
      return static_cast<double>(m_gaps[static_cast<std::size_t>(q * static_cast<double>(m_gaps.size() - 1))]) / 1e6;
    };
    std::printf("max %.1f p99 %.1f p50 %.1f samples %zu repaint %.1f repaints %d\n", at(1.0), at(0.99), at(0.5),
                m_gaps.size(), static_cast<double>(m_longestRepaintNs) / 1e6, m_repaints);
  }

 private:
  void Tick() {
    m_gaps.push_back(m_clock.nsecsElapsed());
    m_clock.start();
    if (m_sinceRepaint.elapsed() < 1000) return;
    QElapsedTimer repaint;
    repaint.start();
    m_grid.scrollToBottom();
    m_grid.viewport()->repaint();
    m_longestRepaintNs = std::max(m_longestRepaintNs, repaint.nsecsElapsed());
    ++m_repaints;
    m_sinceRepaint.start();
    // The probe's own repaint is no stall of the run's.
    m_clock.start();
  }

  larkspire::GridView& m_grid;
  QTimer m_timer;
  QElapsedTimer m_clock;
  QElapsedTimer m_sinceRepaint;
  std::vector<qint64> m_gaps;
  qint64 m_longestRepaintNs = 0;
  int m_repaints = 0;
};

}  // namespace

int main(int argc, char** argv) {
  larkspire::TuneAllocator();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER [ROUNDS [DESTINATION_FOLDER]]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  larkspire::SetUpApplication(app);
  larkspire::QtHost host;
  auto forms = larkspire::CreateForms(host, std::string());
  larkspire::ApplicationWindows windows(*forms, host);
  windows.main.show();
  QCoreApplication::processEvents();
  forms->form1.Edit1.SetText(larkspire::PathToText(argv[1]));
  auto* check = windows.main.findChild<QPushButton*>(QStringLiteral("BitBtn3"));
  LatencyProbe probe(*windows.main.Grid());
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    probe.Start();
    check->click();
    probe.Stop();
    // The run is over when the window shows its last state.
    windows.main.Grid()->SyncNow();
    QCoreApplication::processEvents();
    std::printf("%.3f %d\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, forms->form1.StringGrid1.RowCount() - 2);
    probe.Print();
    std::fflush(stdout);
  }
  if (argc > 3) {
    forms->form1.Edit2.SetText(larkspire::PathToText(argv[3]));
    auto* convert = windows.main.findChild<QPushButton*>(QStringLiteral("BitBtn4"));
    QElapsedTimer timer;
    timer.start();
    convert->click();
    windows.main.Grid()->SyncNow();
    QCoreApplication::processEvents();
    std::printf("convert %.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  return 0;
}
