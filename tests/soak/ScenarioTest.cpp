// A list of the statistics open beside the chart, driven by the keyboard
// as a person does: Tab walks the list window's two controls, Space and
// Enter press the one that has the focus. The grid only takes the key; the
// list's EXIT1 closes the list alone. The chart, the main window and the
// program stay, in each layout, whichever of the two windows opened first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "statistics/ExtremeListWindow.h"
#include "support/MainWindowTest.h"
#include "support/Waits.h"
#include "support/WindowManager.h"
#include "views/Form2.h"

namespace {

class ListBesideTheChart : public support::MainWindowTest {
 protected:
  static void settle() {
    for (int i = 0; i < 2; ++i) {
      forms::processEvents();
      QTest::qWait(10);
    }
  }

  // Brings a window up and waits until it has the keyboard. Under a window
  // manager it is asked as a taskbar asks: a program's own request for the
  // focus may be refused as focus stealing, now and then, on a busy
  // machine. The request is made again while the window has not come up.
  static bool bringUp(QWidget* window) {
    for (int tries = 0; tries < 20; ++tries) {
      if (QGuiApplication::platformName() == QLatin1String("xcb"))
        support::wm::activate(static_cast<support::wm::Window>(window->winId()));
      else if (QWindow* handle = window->windowHandle())
        // Asked of the window itself: Qt takes a window for active already
        // while another of its owner's family has the focus, and would not ask.
        handle->requestActivate();
      if (support::focused(window, 1000)) return true;
    }
    return false;
  }

  // A click of the mouse on a button of the main window, as a person
  // makes it: the window comes to the front first.
  static void press(forms::CommandButton& button) {
    EXPECT_TRUE(bringUp(Form1::instance().widget()));
    QTest::mouseClick(button.widget(), Qt::LeftButton);
    settle();
  }

  static forms::CommandButton& maximumSystolic(Form1& f, int layout) {
    return layout == 1 ? f.MAX101 : layout == 2 ? f.MAX201[0] : f.MAX301[0];
  }
};

TEST_F(ListBesideTheChart, SpaceOrEnterOnEachControlOfTheListClosesNothingButTheList) {
  struct Case {
    int tabs;  // presses of Tab from the first control, the grid
    Qt::Key key;
    bool closesTheList;
  };
  const Case cases[] = {{1, Qt::Key_Space, true}, {1, Qt::Key_Return, true}, {0, Qt::Key_Space, false},
                        {0, Qt::Key_Return, false}, {2, Qt::Key_Space, false}};
  for (int layout = 1; layout <= 3; ++layout)
    for (const bool chartFirst : {true, false})
      for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(layout) + (chartFirst ? ", chart first" : ", list first") + ", " +
                     std::to_string(c.tabs) + " Tab then " + (c.key == Qt::Key_Space ? "Space" : "Enter"));
        freshProcess();
        boxes.clear();
        db().settings(layout);
        if (db().count("SELECT COUNT(*) FROM bloodpresure") == 0) db().readings(1, 30).readings(2, 3).readings(3, 1);
        Form1& f = start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.widget()));
        for (const bool chartNow : {chartFirst, !chartFirst}) press(chartNow ? f.view1 : maximumSystolic(f, layout));
        ASSERT_TRUE(forms::exists<Form2>() && Form2::instance().Visible());
        ASSERT_TRUE(forms::exists<Form4>() && Form4::instance().Visible());
        const std::string reading = Form2::instance().Text4.Text();

        QWidget* list = Form4::instance().widget();
        ASSERT_TRUE(bringUp(list));
        ASSERT_EQ(QApplication::focusWidget(), Form4::instance().DataGrid1.widget());
        for (int i = 0; i < c.tabs; ++i) QTest::keyClick(list->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(list->windowHandle(), c.key);
        settle();

        EXPECT_EQ(ends, 0) << "the program ended";
        EXPECT_EQ(forms::exists<Form4>(), !c.closesTheList);
        EXPECT_TRUE(forms::exists<Form2>() && Form2::instance().Visible());
        EXPECT_EQ(Form2::instance().Text4.Text(), reading);
        EXPECT_TRUE(f.Visible());
        EXPECT_TRUE(guardedDisabled()) << "the chart still holds the main window's buttons";
        EXPECT_EQ(boxes.count(), 0u) << testing::PrintToString(boxes.prompts());
      }
}

}  // namespace
