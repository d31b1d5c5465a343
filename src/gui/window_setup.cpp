#include "gui/window_setup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/styles.h"
#include "platform/host.h"
#include "gui/qt_text.h"
#include "gui/style_apply.h"

// The resources live in a static library: registered by hand, or the
// linker drops them (and with them the window icon).
static void RegisterResources() { Q_INIT_RESOURCE(larkspire); }

namespace larkspire {

void SetUpApplication(QApplication& app) {
  RegisterResources();
  QApplication::setApplicationName(ToQString(kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("larkspire"));
  // The window speaks Japanese whatever the locale: so do Qt's own buttons
  // and dialogs, when the translation is installed.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("VL PGothic"), QStringLiteral("sans-serif")});
  font.setPixelSize(kDesignFontPixels);
  QApplication::setFont(font);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/larkspire/larkspire.png")));
  RememberSystemStyle();
}

ApplicationWindows::ApplicationWindows(TApplicationForms& forms, QtHost& host)
    : main(forms.form1, host), exclusion(forms.form2, host, &main), language(forms.form3, host, &main) {
  ApplyStyle(FindStyle(forms.form1.CurrentStyle()));
}

ApplicationWindows::~ApplicationWindows() = default;

}  // namespace larkspire
