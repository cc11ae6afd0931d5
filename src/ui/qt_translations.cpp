/*
 * Tries one translator on each folder in turn: the first folder it loads from gets it installed
 * and kept as the application's child. When no folder has the file, the translator is deleted and
 * the miss is logged.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/error_log.h"

namespace nimbrel {

bool install_qt_translations(QCoreApplication& app)
{
    const QString name = QStringLiteral("qtbase_zh_CN");
    const QStringList folders = {QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    log_error("Qt's Chinese translations (" + name.toStdString()
              + ".qm) were not found; standard dialogs show English buttons");
    return false;
}

}  // namespace nimbrel
