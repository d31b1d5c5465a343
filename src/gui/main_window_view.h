#pragma once
// The main window: TForm1's controls as widgets at their designed places.
// Resizing goes through FormCanResize and FormResize, closing through
// FormCloseQuery; a style chosen in the style box restyles the application.

#include <QWidget>

#include "app/main_window.h"

class QTimer;

namespace larkspire {

class GridView;
class QtHost;

class MainWindowView : public QWidget {
  Q_OBJECT
 public:
  // Builds and binds every control of `form`; the window is not shown.
  MainWindowView(TForm1& form, QtHost& host);
  ~MainWindowView() override;

  GridView* Grid() const { return m_grid; }
  TForm1& Form() const { return m_form; }
  // Moves the window to the middle of its screen.
  void CenterOnScreen();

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
  void LimitSize();

  TForm1& m_form;
  QtHost& m_host;
  GridView* m_grid = nullptr;
  QTimer* m_closeWhenIdle = nullptr;
};

}  // namespace larkspire
