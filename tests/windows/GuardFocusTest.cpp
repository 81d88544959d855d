// A window opened from the main window by the keyboard and closed again
// leaves the focus on the button that opened it. The guard turns that
// button off meanwhile, and Qt moves the focus on to the next control that
// is on: "Print", the control before "Exit". Left there, the focus made
// Tab then Space, meant for "Print Data", end the program without a word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "support/MainWindowTest.h"
#include "support/Waits.h"
#include "views/DataReport1.h"
#include "views/Form2.h"
#include "views/Form3.h"
#include "views/Form9.h"

namespace {

class GuardFocusTest : public support::MainWindowTest {
 protected:
  // Brings the main window up and waits until it has the keyboard.
  static bool focusMainWindow() {
    QWidget* main = Form1::instance().widget();
    main->activateWindow();
    return support::focused(main);
  }
  static std::string focused() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName().toStdString() : "(no focus)";
  }
};

TEST_F(GuardFocusTest, TheFocusComesBackToTheButtonThatOpenedAGuardedWindow) {
  db().readings(1, 40);
  Form1& f = start();
  struct Case {
    const char* window;
    forms::CommandButton& opener;
    std::function<void()> close;
    forms::CommandButton& next;  // the control after the opener
  };
  const auto closeBox = [](forms::Form& w) { w.widget()->close(); };
  const std::vector<Case> cases{
      {"chart", f.view1, [] { Form2::instance().Command1.click(); }, f.print2},
      {"zone-name editor", f.EDIT1, [] { Form3::instance().Cancel1.click(); }, f.del1},
      {"delete dialog", f.del1, [&] { closeBox(Form9::instance()); }, f.view1},
      {"readings report", f.print2, [&] { closeBox(DataReport1::instance()); }, f.print1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ASSERT_TRUE(focusMainWindow());
    c.opener.SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    forms::processEvents();
    ASSERT_TRUE(guardedDisabled());
    user(c.close);
    forms::processEvents();
    ASSERT_TRUE(guardedEnabled());
    ASSERT_TRUE(focusMainWindow());
    EXPECT_EQ(focused(), c.opener.Name());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focused(), c.next.Name());
  }
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(boxes.count(), 0u);
}

}  // namespace
