// The generic message window, drawn offscreen.
#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/qt/NoticeWindow.h"

namespace velmora::app {
namespace {

// Made by the first window test, gone after the last test of the program:
// Qt must be torn down before the process's own exit handlers run.
std::unique_ptr<QApplication> application;

// Resets the shared application in TearDown, which gtest runs for a global environment once, after
// the last test of the program.
class QtTeardown : public ::testing::Environment {
public:
    void TearDown() override { application.reset(); }
};
// Registering at static initialisation hands the environment to gtest, which owns and deletes it;
// the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const qtTeardown = ::testing::AddGlobalTestEnvironment(new QtTeardown);

class MensagemTest : public ::testing::Test {
protected:
    // Creates the QApplication only when none exists yet, so a later suite reuses the first one;
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_maintenance";
            static char* argv[] = {name, nullptr};
            application = std::make_unique<QApplication>(argc, argv);
        }
    }
    // Clears the sleep hook so no lambda holding a finished test's locals stays installed, closes
    // any window still current, then runs the pending deletions so the next test starts with none.
    ~MensagemTest() override {
        notices.SetSleep(nullptr);
        if (notices.Current()) notices.Current()->close();
        DeletePending();
    }
    // Delivers the queued DeferredDelete events at once, so a closed window is destroyed here
    // rather than on some later event loop turn, which the QPointer null checks depend on.
    static void DeletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    Notices notices;
};

// What the window looked like while the thread slept.
struct Seen {
    std::chrono::milliseconds wait{0};
    int sleeps = 0;
    // A QPointer turns null when the window is destroyed, so the test can check after the sleep
    // that closing freed the window.
    QPointer<NoticeWindow> form;
    bool visible = false;
    QString text;
    QSize size;
    QPoint position;
};

TEST_F(MensagemTest, NoticeIsPaintedThenClosesItselfAfterFiveSeconds) {
    Seen seen;
    // Show calls this hook while the notice is up, so the lambda records the window's state at
    // that moment; the ASSERT only leaves the lambda, and the later EXPECTs then report the gap.
    notices.SetSleep([&](std::chrono::milliseconds wait) {
        ++seen.sleeps;
        seen.wait = wait;
        seen.form = notices.Current();
        ASSERT_NE(seen.form, nullptr);
        seen.visible = seen.form->isVisible();
        seen.text = seen.form->lblMensagem->text();
        seen.size = seen.form->size();
        seen.position = seen.form->pos();
    });
    const std::string text = "AVISO: Existe uma nova versão do aplicativo velmoraMonitorMDFe. "
                             "A atualização será feita automaticamente. Aguarde...";

    // With the third argument true, Show sleeps once for 5000 ms through the hook and closes the
    // window before returning.
    notices.Show(text, false, true);

    EXPECT_EQ(seen.sleeps, 1);
    EXPECT_EQ(seen.wait, std::chrono::milliseconds(5000));
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.text.toStdString(), text);
    EXPECT_EQ(seen.size, QSize(540, 80));
    EXPECT_EQ(seen.position, QPoint(0, 0));

    // Current is already cleared, but the hidden window object lives on until DeletePending
    // delivers its deferred deletion.
    EXPECT_EQ(notices.Current(), nullptr);
    ASSERT_FALSE(seen.form.isNull());
    EXPECT_FALSE(seen.form->isVisible());
    DeletePending();
    EXPECT_TRUE(seen.form.isNull());   // closing freed it
}

TEST_F(MensagemTest, NoticeAndConfirmationForms) {
    struct Case {
        bool confirm;
        int height;
    };
    // The notice is 80 pixels high, and the confirmation 200, since it also shows the checkbox,
    // the OK button and Panel1.
    const Case cases[] = {{false, 80}, {true, 200}};
    // A 2000-character text checks that the window keeps its fixed size however much text it
    // holds.
    const std::string longText(2000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.confirm ? "confirmation" : "notice");
        int sleeps = 0;
        notices.SetSleep([&](std::chrono::milliseconds) { ++sleeps; });

        notices.Show(longText, c.confirm, false);

        ASSERT_NE(notices.Current(), nullptr);
        auto* form = notices.Current();
        EXPECT_EQ(sleeps, 0);             // returns at once without autoClose
        EXPECT_TRUE(form->isVisible());   // nothing closes it but the program
        EXPECT_EQ(form->windowTitle(), "Aviso do Sistema");
        EXPECT_EQ(form->size(), QSize(540, c.height));   // however long the text
        EXPECT_EQ(form->ckbConcordo->isVisible(), c.confirm);
        EXPECT_EQ(form->btnOk->isVisible(), c.confirm);
        EXPECT_EQ(form->Panel1->isVisible(), c.confirm);
        EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
        form->close();
        EXPECT_EQ(notices.Current(), nullptr);
        // Frees the closed window before the next case, so each case starts with no window left
        // over.
        DeletePending();
    }
}

TEST_F(MensagemTest, OkIsEnabledExactlyWhileTheBoxIsTicked) {
    notices.Show("Leia com atenção.", true, false);
    QPointer<NoticeWindow> form = notices.Current();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->ckbConcordo->text(), "Estou ciente destas informações.");
    EXPECT_FALSE(form->ckbConcordo->isChecked());
    EXPECT_FALSE(form->btnOk->isEnabled());

    // A disabled button emits no clicked signal, so the window stays current.
    form->btnOk->click();   // disabled: nothing happens
    EXPECT_EQ(notices.Current(), form.data());

    form->ckbConcordo->click();
    EXPECT_TRUE(form->btnOk->isEnabled());
    form->ckbConcordo->click();
    EXPECT_FALSE(form->btnOk->isEnabled());
    // The third click leaves the box ticked, which is why the final OK click closes the window and
    // clears Current.
    form->ckbConcordo->click();

    form->btnOk->click();
    EXPECT_EQ(notices.Current(), nullptr);
    DeletePending();
    EXPECT_TRUE(form.isNull());
}

}   // namespace
}   // namespace velmora::app
