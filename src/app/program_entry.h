#pragma once
// Program entry shared by the window program, the command line and tests:
// the three windows created in the order the settings require.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "forms/exclusion_form.h"
#include "forms/language_form.h"

namespace larkspire {

// The program's three windows. They live as long as this object; the main
// window reaches the dialogs through Form2 and Form3.
struct TApplicationForms {
  explicit TApplicationForms(Host& host);
  TApplicationForms(const TApplicationForms&) = delete;
  TApplicationForms& operator=(const TApplicationForms&) = delete;

  TForm1 form1;
  TForm2 form2;
  TForm3 form3;
};

// Creates the windows: the start style "Auric" applied, the main window
// created (reading the settings), then the exclusion-list dialog, then the
// language-table dialog, each taking over what the main window read.
// `settingsPath`: nullopt for Larkspire.ini in its usual place; a path to
// use that file; "" for no settings file at all (defaults; nothing is
// read, and closing the main window then writes nothing).
std::unique_ptr<TApplicationForms> CreateForms(Host& host, std::optional<std::string> settingsPath = std::nullopt);

// Runs an event handler the way the application does: an exception that
// escapes it is shown by the host's error display (an unknown one with an
// empty message). False when one was shown.
bool RunHandler(Host& host, const std::function<void()>& handler);

}  // namespace larkspire
