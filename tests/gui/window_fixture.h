/*
 * Gives each GUI test a live main window and helpers that act on it as a user would. SetUp builds
 * forms on the host and windows on both, then waits until the main window is exposed; TearDown
 * undoes this in reverse. The helpers look widgets up by object name and send simulated mouse and
 * key events, so they need SetUp to have finished.
 */
#pragma once
// The whole window program on the offscreen platform: the three forms
// created as the program creates them (no settings file), bound to their
// windows, with the main window shown.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "gui/binders.h"
#include "gui/grid_view.h"
#include "gui/qt_host.h"
#include "gui/qt_support.h"

namespace larkspire::guitest {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The lambda holds `this`, so TearDown clears the runner before the fixture dies.
    SetHandlerRunner([this](const std::function<void()>& handler) { RunHandler(host, handler); });
    forms = CreateForms(host, std::string());
    windows = std::make_unique<ApplicationWindows>(*forms, host);
    windows->main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->main));
  }
  void TearDown() override {
    // The windows were built on a reference to the forms, so they go first.
    windows.reset();
    forms.reset();
    SetHandlerRunner(nullptr);
  }

  TForm1& Form() { return forms->form1; }
  MainWindowView& Main() { return windows->main; }
  GridView& Grid() { return *windows->main.Grid(); }
  template <class T>
  T* Find(QWidget& parent, const char* name) {
    // A missing name or wrong type gives null; the EXPECT records it but still returns the null
    // pointer.
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  template <class T>
  T* Find(const char* name) {
    return Find<T>(windows->main, name);
  }
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  void Type(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->selectAll();
    // Deleting the selection first means an empty `text` still clears the field.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  void Type(const char* edit, const std::string& text) { Type(Find<QLineEdit>(edit), text); }
  // Clicks grid cell (col, row) of a view with `button`.
  static void ClickCell(GridView& view, int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    QPoint at;
    QWidget* target = view.CellTarget(col, row, at);
    QTest::mouseClick(target, button, {}, at);
  }
  QString MemoText(const char* memo) {
    QCoreApplication::processEvents();
    return Find<QPlainTextEdit>(memo)->toPlainText();
  }

  QtHost host;
  std::unique_ptr<TApplicationForms> forms;
  std::unique_ptr<ApplicationWindows> windows;
};

}  // namespace larkspire::guitest
