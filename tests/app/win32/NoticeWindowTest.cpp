// The generic notice window on Windows, under Wine: the two forms, "OK" only
// while the box is ticked, the self-closing notice painted before its
// blocking wait, and the one instance.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/MainWindow.h"
#include "app/win32/NoticeWindow.h"
#include "tests/app/win32/WindowTestSupport.h"

namespace velmora::app {
namespace {

using test::DrainQueue;
using test::Text;

// The real sleep back in place, and no window left over, whatever the test
// did.
class Notice : public ::testing::Test {
protected:
    // Runs after every test, even one stopped by a failed assertion. It puts the fixture's sleep
    // hook back to the real one and closes any notice still open. It then dispatches what that
    // close queued, because the tests below show a closed window is destroyed only once the queue
    // is drained.
    void TearDown() override {
        notices.SetSleep(nullptr);
        if (NoticeWindow* left = notices.Current()) left->Close();
        DrainQueue();
    }
    Notices notices;
    // Screen coordinates of the whole window, caption and frame included; the rect stays zeroed if
    // the call fails.
    static RECT WindowArea(HWND window) {
        RECT area{};
        ::GetWindowRect(window, &area);
        return area;
    }
    // A control's place in the window's client area.
    static RECT Area(HWND control) {
        // The RECT is treated as two POINTs, hence the count 2; a null source maps from screen
        // coordinates into the parent's client area.
        RECT area{};
        ::GetWindowRect(control, &area);
        ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }
};

// With over 600 characters of text, the window still comes out 80 high, so its size does not
// follow the text's length.
TEST_F(Notice, NoticeFormShowsTheTextAloneAndIsEightyHighWhateverTheText) {
    const std::string text =
        "Uma nova versão do sistema foi encontrada e será instalada agora. " + std::string(600, 'x');
    notices.Show(text, false, false);
    NoticeWindow* form = notices.Current();
    ASSERT_NE(form, nullptr);
    HWND window = form->Handle();

    EXPECT_EQ(Text(window), "Aviso do Sistema");
    EXPECT_TRUE(::IsWindowVisible(window));
    // The notice sits at the screen's origin, 540 wide by 80 high.
    const RECT area = WindowArea(window);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right - area.left, 540);
    EXPECT_EQ(area.bottom - area.top, 80);
    // A caption without buttons.
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    HWND label = form->Control(NoticeWindow::kMessage);
    EXPECT_EQ(Text(label), text);
    EXPECT_TRUE(::IsWindowVisible(label));
    const RECT place = Area(label);
    EXPECT_EQ(place.left, 8);
    EXPECT_EQ(place.top, 16);
    EXPECT_EQ(place.right - place.left, 517);
    EXPECT_EQ(place.bottom - place.top, 72);
    // The confirmation form's controls exist in this form too, only hidden, so one window serves
    // both forms.
    for (int id : {NoticeWindow::kAgree, NoticeWindow::kPanel, NoticeWindow::kOk}) {
        ASSERT_NE(form->Control(id), nullptr) << id;
        EXPECT_FALSE(::IsWindowVisible(form->Control(id))) << id;
    }

    // Nothing in the window closes it; whoever shows it can.
    form->Close();
    EXPECT_EQ(notices.Current(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    DrainQueue();
    EXPECT_FALSE(::IsWindow(window));
}

// The same call with the second flag set gives the 200-high form with box, panel and "OK".
TEST_F(Notice, ConfirmationFormLetsOkBePressedOnlyWhileTheBoxIsTicked) {
    notices.Show("Confira os dados antes de continuar.", true, false);
    NoticeWindow* form = notices.Current();
    ASSERT_NE(form, nullptr);
    HWND window = form->Handle();
    const RECT area = WindowArea(window);
    EXPECT_EQ(area.right - area.left, 540);
    EXPECT_EQ(area.bottom - area.top, 200);

    HWND agree = form->Control(NoticeWindow::kAgree), ok = form->Control(NoticeWindow::kOk);
    HWND panel = form->Control(NoticeWindow::kPanel);
    EXPECT_EQ(Text(agree), "Estou ciente destas informações.");
    EXPECT_EQ(Text(ok), "OK");
    for (HWND control : {agree, ok, panel}) EXPECT_TRUE(::IsWindowVisible(control));
    EXPECT_EQ(::SendMessageW(agree, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The panel docked at the bottom, "OK" on it.
    RECT client{};
    ::GetClientRect(window, &client);
    // The panel is docked to the client area's bottom edge and is 40 high, and "OK" must lie
    // within its vertical span.
    EXPECT_EQ(Area(panel).bottom, client.bottom);
    EXPECT_EQ(Area(panel).bottom - Area(panel).top, 40);
    EXPECT_GE(Area(ok).top, Area(panel).top);
    EXPECT_LE(Area(ok).bottom, client.bottom);

    // Ticked, unticked, ticked: "OK" follows the box each time.
    for (bool ticked : {true, false, true}) {
        ::SendMessageW(agree, BM_CLICK, 0, 0);
        EXPECT_EQ(::SendMessageW(agree, BM_GETCHECK, 0, 0) == BST_CHECKED, ticked);
        EXPECT_EQ(::IsWindowEnabled(ok) != FALSE, ticked);
        EXPECT_EQ(notices.Current(), form);
    }
    ::SendMessageW(ok, BM_CLICK, 0, 0);
    EXPECT_EQ(notices.Current(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    DrainQueue();
    EXPECT_FALSE(::IsWindow(window));
}

// The sleep hook stands in for the blocking wait, so the test sees the window as it is at the
// moment the wait starts.
TEST_F(Notice, SelfClosingNoticeIsPaintedBeforeItsFiveSecondWaitAndClosedAfter) {
    struct Seen {
        std::chrono::milliseconds wait;
        bool visible, painted;
        std::string text;
    };
    std::vector<Seen> seen;
    // As the update check shows it, through the window the engine talks to.
    test::DrainQueue();
    WindowHandlers none;
    // MainWindow owns a Notices of its own, separate from the fixture's; the hook is set on that
    // one.
    MainWindow main(none);
    Notices& shown = main.notices();
    shown.SetSleep([&](std::chrono::milliseconds wait) {
        NoticeWindow* form = shown.Current();
        ASSERT_NE(form, nullptr);
        HWND label = form->Control(NoticeWindow::kMessage);
        // GetUpdateRect returning FALSE means no region is still waiting to be painted. Painted
        // therefore holds only if both window and label were repainted before the wait began.
        seen.push_back({wait, ::IsWindowVisible(form->Handle()) != FALSE,
                        !::GetUpdateRect(form->Handle(), nullptr, FALSE) && !::GetUpdateRect(label, nullptr, FALSE),
                        Text(label)});
    });
    main.MostraMensagem("Atualizando o sistema", false, true);

    // Exactly one wait of 5000 ms took place, and after it returned the notice had been closed.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wait, std::chrono::milliseconds(5000));
    EXPECT_TRUE(seen[0].visible);
    EXPECT_TRUE(seen[0].painted);
    EXPECT_EQ(seen[0].text, "Atualizando o sistema");
    EXPECT_EQ(shown.Current(), nullptr);
}

// Showing while a notice is open replaces it with a new window instead of reusing the old one; the
// old window is destroyed once the queue drains.
TEST_F(Notice, ANewNoticeTakesThePlaceOfTheOneOnScreen) {
    notices.Show("primeira", false, false);
    HWND first = notices.Current()->Handle();
    notices.Show("segunda", true, false);
    ASSERT_NE(notices.Current(), nullptr);
    HWND second = notices.Current()->Handle();
    EXPECT_NE(first, second);
    EXPECT_EQ(Text(notices.Current()->Control(NoticeWindow::kMessage)), "segunda");
    DrainQueue();
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_TRUE(::IsWindowVisible(second));
}

}   // namespace
}   // namespace velmora::app
