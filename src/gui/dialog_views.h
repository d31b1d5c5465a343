#pragma once
// The two modal dialogs: TForm2 (exclusion list) and TForm3 (language
// table), each a QDialog bound to its form and registered with the host so
// that Host::ShowModal(form) shows it.

#include <QDialog>

#include "forms/exclusion_form.h"
#include "forms/language_form.h"

class QPlainTextEdit;

namespace larkspire {

class GridView;
class QtHost;

class ExclusionDialog : public QDialog {
  Q_OBJECT
 public:
  ExclusionDialog(TForm2& form, QtHost& host, QWidget* parent);
  ~ExclusionDialog() override;
  QPlainTextEdit* Editor() const { return m_editor; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TForm2& m_form;
  QtHost& m_host;
  QPlainTextEdit* m_editor = nullptr;
};

class LanguageDialog : public QDialog {
  Q_OBJECT
 public:
  LanguageDialog(TForm3& form, QtHost& host, QWidget* parent);
  ~LanguageDialog() override;
  GridView* Grid() const { return m_grid; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TForm3& m_form;
  QtHost& m_host;
  GridView* m_grid = nullptr;
};

}  // namespace larkspire
