#pragma once
// The main window: TForm1's controls as widgets at their designed places.
// Resizing goes through FormCanResize and FormResize, closing through
// FormCloseQuery; a style chosen in the style box restyles the application.

#include <QWidget>
#include <vector>

#include "app/main_window.h"

class QRect;
class QScreen;
class QScrollArea;
class QStatusBar;
class QTimer;

namespace larkspire {

// `frame` moved onto `room` (a screen's available geometry), and shrunk
// first where it is larger than the room, so that all of it lies on the
// room: the title bar, the close button and the pickers stay in reach.
// A frame already on the room comes back unchanged.
QRect KeepFrameOn(const QRect& frame, const QRect& room);

class GridView;
class QtHost;

class MainWindowView : public QWidget {
  Q_OBJECT
 public:
  // Builds and binds every control of `form`; the window is not shown.
  MainWindowView(TForm1& form, QtHost& host);
  ~MainWindowView() override;

  GridView* Grid() const { return m_grid; }
  // The widget that holds the controls at their designed places: the whole
  // window, or a part of it that scrolls when the screen is too small.
  QWidget* Client() const { return m_client; }
  TForm1& Form() const { return m_form; }
  // Moves the window to the middle of its screen, its frame kept on it.
  void CenterOnScreen();
  // Gives the window the place stored in the settings, when there is one
  // and its top left lies on a screen; false otherwise. The whole frame is
  // kept on that screen's available area: moved, then shrunk if need be
  // (a place saved on a larger screen, or at a smaller scale factor).
  bool RestorePlace();

  // The frame the size limits were set for: 8-pixel borders and a 31-pixel
  // title bar around the client area. The limits are applied to the client
  // area plus this allowance, so every window manager gives the same result
  // and the designed client size is allowed.
  static constexpr int kFrameAllowanceWidth = 16;
  static constexpr int kFrameAllowanceHeight = 39;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  // The focus chain of the controls in the order they read; `boxes` are
  // the option boxes' widgets.
  void ChainTabs(std::vector<QWidget*> boxes);
  void BindProgress(TRunProgress& progress, QStatusBar& status);
  void LimitSize();
  // The room the available area of `screen` (by default the window's)
  // leaves for the client area.
  QSize ScreenRoom(const QScreen* screen = nullptr) const;
  // The client size for a window size: the window's, but never below the
  // designed minimum (the rest scrolls).
  QSize ClientFor(QSize window) const;

  TForm1& m_form;
  QtHost& m_host;
  GridView* m_grid = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_client = nullptr;
  QSize m_designMinimum;
  QTimer* m_closeWhenIdle = nullptr;
};

}  // namespace larkspire
