/*
 * Installs Qt's Brazilian Portuguese translation for Qt's own texts, only for that exact language
 * and territory.
 */
#include "app/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora::app {

QTranslator* LoadQtTranslations(QCoreApplication& application, const QLocale& locale) {
    if (locale.language() != QLocale::Portuguese || locale.territory() != QLocale::Brazil) return nullptr;
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that failed to load or install is freed, so the application keeps no unused
        // child.
        delete translator;
        return nullptr;
    }
    return translator;
}

}   // namespace velmora::app
