// Qt's own translations: a Yes/No message box of a Brazilian user shows
// "Sim" and "Não".
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include "app/qt/QtTranslations.h"

namespace velmora::app {
namespace {

// The captions of a box's standard buttons, without the "&" of a shortcut.
QString Caption(QMessageBox& box, QMessageBox::StandardButton which) { return box.button(which)->text().remove('&'); }

// The default locale is pt_BR only while LoadQtTranslations runs, so its default locale argument
// picks Brazilian Portuguese; restoring it afterwards keeps the remaining tests on the earlier
// default.
TEST(Traducoes, StandardButtonsReadInBrazilianPortuguese) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTranslator* translator = LoadQtTranslations(*QApplication::instance());
    QLocale::setDefault(before);
    ASSERT_NE(translator, nullptr) << "qtbase_pt_BR.qm is missing (package qt6-translations-l10n)";

    QMessageBox box(QMessageBox::Question, "Confirmar", "Continuar?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Caption(box, QMessageBox::Yes), QString::fromUtf8("Sim"));
    EXPECT_EQ(Caption(box, QMessageBox::No), QString::fromUtf8("N\xC3\xA3o"));
    QMessageBox ok(QMessageBox::Warning, "Aviso do sistema", "Texto", QMessageBox::Ok);
    EXPECT_EQ(Caption(ok, QMessageBox::Ok), "OK");

    // The translator is removed from the application before it is deleted, so the application
    // keeps no pointer to a deleted object and later tests see Qt's own untranslated texts.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(Traducoes, AnotherLocaleKeepsQtsTexts) {
    // Neither en_US nor pt_PT makes LoadQtTranslations return a translator, so no translator is
    // installed and the Yes button keeps Qt's English caption.
    EXPECT_EQ(LoadQtTranslations(*QApplication::instance(), QLocale(QLocale::English, QLocale::UnitedStates)), nullptr);
    EXPECT_EQ(LoadQtTranslations(*QApplication::instance(), QLocale(QLocale::Portuguese, QLocale::Portugal)), nullptr);
    QMessageBox box(QMessageBox::Question, "Confirmar", "Continuar?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Caption(box, QMessageBox::Yes), "Yes");
}

}   // namespace
}   // namespace velmora::app
