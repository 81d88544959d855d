// The windows the main window opens, on a desktop with a window manager:
// each stays above the main window whatever brings the main window forward
// (a person's click on it, a taskbar's activation), while the main window
// still takes the click; each closes with its own close box, and Exit ends
// the program with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Waits.h"
#include "download/Form5.h"
#include "statistics/ExtremeListWindow.h"
#include "support/ChildProcess.h"
#include "support/MainWindowTest.h"
#include "support/MsgBoxRecorder.h"
#include "support/WindowManager.h"
#include "views/DataReport1.h"
#include "views/Form2.h"
#include "views/Form3.h"
#include "views/Form9.h"

namespace {

namespace wm = support::wm;
using support::frameOf;
using support::focused;
using support::framed;

wm::Window xid(QWidget* w) { return static_cast<wm::Window>(w->winId()); }

// Whether the window manager keeps upper above lower, now and for a
// moment after (a restack that comes late shows too).
bool staysAbove(QWidget* upper, QWidget* lower) {
  QElapsedTimer watched;
  watched.start();
  do {
    forms::processEvents();
    if (!wm::above(xid(upper), xid(lower))) return false;
    QTest::qWait(50);
  } while (watched.elapsed() < 500);
  return true;
}

// A point of the screen inside area where w shows: no window of the
// program that the window manager stacks above it covers it.
std::optional<QPoint> uncovered(QWidget* w, const QRect& area) {
  std::vector<QRect> above;
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != w && other->isVisible() && other->windowHandle() && wm::above(xid(other), xid(w)))
      above.push_back(frameOf(other));
  const auto covered = [&](QPoint p) {
    return std::any_of(above.begin(), above.end(), [p](const QRect& r) { return r.contains(p); });
  };
  for (int y = area.top() + area.height() / 2; y <= area.bottom(); y += 3)
    for (int x = area.left(); x <= area.right(); x += 3)
      if (!covered(QPoint(x, y))) return QPoint(x, y);
  return std::nullopt;
}

// The title bar of a framed window, less the icon and the buttons at its
// ends.
QRect titleOf(QWidget* w) {
  const QRect frame = frameOf(w);
  const int bar = w->windowHandle()->frameMargins().top();
  return QRect(frame.left() + 2 * bar, frame.top() + 2, frame.width() - 7 * bar, bar - 4);
}

// A person clicks a window where it shows, on its title bar; false when
// other windows cover all of it.
bool clickTitle(QWidget* w) {
  const std::optional<QPoint> spot = uncovered(w, titleOf(w));
  if (spot) wm::click(spot->x(), spot->y());
  return spot.has_value();
}

class StackingTest : public support::MainWindowTest {};

TEST_F(StackingTest, EveryOtherWindowStaysAboveTheMainWindowAndClosesWithItsCloseBox) {
  db().readings(1, 40);
  Form1& f = start();
  QWidget* main = f.widget();
  ASSERT_TRUE(framed(main));
  ASSERT_TRUE(focused(main));

  struct Window {
    const char* name;
    std::function<forms::Form&()> open;
  };
  const auto clicked = [](forms::CommandButton& button, std::function<forms::Form&()> window) {
    return [&button, window]() -> forms::Form& {
      button.click();
      return window();
    };
  };
  const std::vector<Window> windows{
      {"chart", clicked(f.view1, []() -> forms::Form& { return Form2::instance(); })},
      {"zone-name editor", clicked(f.EDIT1, []() -> forms::Form& { return Form3::instance(); })},
      {"save window",
       [&]() -> forms::Form& { return showSaveWindow(5); }},
      {"delete dialog", clicked(f.del1, []() -> forms::Form& { return Form9::instance(); })},
      {"readings report", clicked(f.print2, []() -> forms::Form& { return DataReport1::instance(); })},
      {"Maximum systolic list", clicked(f.MAX301[0], []() -> forms::Form& { return Form4::instance(); })},
      {"Minimum systolic list", clicked(f.MIN301[0], []() -> forms::Form& { return Form6::instance(); })},
      {"Maximum diastolic list", clicked(f.MAX302[0], []() -> forms::Form& { return Form7::instance(); })},
      {"Minimum diastolic list", clicked(f.MIN302[0], []() -> forms::Form& { return Form8::instance(); })},
  };
  for (const Window& window : windows) {
    SCOPED_TRACE(window.name);
    forms::Form* form = nullptr;
    user([&] { form = &window.open(); });
    ASSERT_TRUE(form && form->Visible());
    const QPointer<QWidget> w = form->widget();
    ASSERT_TRUE(framed(w));
    ASSERT_TRUE(focused(w)) << "a new window takes the focus";
    EXPECT_TRUE(staysAbove(w, main)) << "opened";

    // A person clicks the main window where it shows.
    ASSERT_TRUE(clickTitle(main)) << "the main window's title bar is out of reach";
    ASSERT_TRUE(focused(main)) << "the main window takes the click";
    EXPECT_TRUE(staysAbove(w, main)) << "after a click on the main window";
    EXPECT_TRUE(w->isVisible());

    // Back to the window, then the main window from a taskbar.
    wm::activate(xid(w));
    ASSERT_TRUE(focused(w));
    wm::activate(xid(main));
    ASSERT_TRUE(focused(main)) << "the taskbar activates the main window";
    EXPECT_TRUE(staysAbove(w, main)) << "after the taskbar activated the main window";

    // Its own close box closes it, and the main window's buttons come back.
    wm::close(xid(w));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          forms::processEvents();
          return !w || !w->isVisible();
        },
        20000))
        << "the close box left it open";
    forms::processEvents();
    EXPECT_TRUE(guardedEnabled());
    EXPECT_TRUE(f.EXIT1.Enabled());
  }

  // The four result lists open together: a click on the main window leaves
  // every one of them above it.
  for (forms::CommandButton* b : {&f.MAX301[0], &f.MIN301[0], &f.MAX302[0], &f.MIN302[0]}) user([b] { b->click(); });
  std::vector<QWidget*> lists;
  for (forms::Form* w : std::vector<forms::Form*>{&Form4::instance(), &Form6::instance(), &Form7::instance(),
                                                  &Form8::instance()}) {
    ASSERT_TRUE(w->Visible() && framed(w->widget())) << w->Caption();
    lists.push_back(w->widget());
  }
  ASSERT_TRUE(focused(lists.back()));
  ASSERT_TRUE(clickTitle(main)) << "the main window's title bar is out of reach";
  ASSERT_TRUE(focused(main));
  for (QWidget* list : lists) EXPECT_TRUE(staysAbove(list, main)) << list->windowTitle().toStdString();
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(StackingTest, TheMainWindowTakesAClickWhileTheChartStaysAboveIt) {
  db().readings(1, 40).readings(2, 30);
  Form1& f = start();
  QWidget* main = f.widget();
  ASSERT_TRUE(framed(main));
  user([&] { f.view1.click(); });
  ASSERT_TRUE(forms::exists<Form2>() && Form2::instance().Visible());
  QWidget* chart = Form2::instance().widget();
  ASSERT_TRUE(framed(chart));
  ASSERT_TRUE(focused(chart));
  ASSERT_EQ(f.main3.Tab(), 0);

  // A person drags the chart down by its title bar, off the main window's
  // tabs, and clicks the second zone's tab.
  auto* tabs = f.main3.widget()->findChild<QTabBar*>();
  ASSERT_TRUE(tabs);
  const QRect tab = tabs->tabRect(1);
  const QRect tabOnScreen = QRect(tabs->mapToGlobal(tab.topLeft()), tab.size()).adjusted(4, 4, -4, -4);
  const std::optional<QPoint> grip = uncovered(chart, titleOf(chart));
  ASSERT_TRUE(grip);
  const int down = tabOnScreen.bottom() + 20 - frameOf(chart).top();
  if (down > 0) {
    wm::drag(grip->x(), grip->y(), grip->x(), grip->y() + down);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          forms::processEvents();
          return frameOf(chart).top() > tabOnScreen.bottom();
        },
        20000))
        << "the chart was not dragged";
  }
  ASSERT_TRUE(focused(chart));
  ASSERT_TRUE(guardedDisabled());
  const std::optional<QPoint> spot = uncovered(main, tabOnScreen);
  ASSERT_TRUE(spot) << "the chart covers the tab";
  wm::click(spot->x(), spot->y());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        forms::processEvents();
        return f.main3.Tab() == 1;
      },
      20000))
      << "the tab did not take the click";
  EXPECT_EQ(f.zone.toString(), "2");
  EXPECT_TRUE(focused(main));
  EXPECT_TRUE(staysAbove(chart, main)) << "the chart went behind the main window";
  EXPECT_TRUE(chart->isVisible());
  EXPECT_TRUE(guardedDisabled()) << "the chart still holds the guarded buttons";
  EXPECT_EQ(boxes.count(), 0u);
}

// The program with the chart and a result list open, ended from the main
// window by a person: "exit" with its Exit button, "close-box" with its
// close box. Reports the windows it opened, the end of its event loop, its
// windows still shown after it, and those the window manager still has.
const support::ChildRole endWithWindowsOpen("end-with-windows-open", [](const std::string& how) {
  support::ChildApplication application;
  support::MsgBoxRecorder boxes;
  forms::guarded([] { Form1::instance().Show(); });
  Form1& f = Form1::instance();
  f.view1.click();
  f.MAX301[0].click();
  std::vector<wm::Window> windows;
  for (forms::Form* form : std::vector<forms::Form*>{&f, &Form2::instance(), &Form4::instance()})
    if (form->Visible() && framed(form->widget())) windows.push_back(xid(form->widget()));
  support::childReport("opened", std::to_string(windows.size()));
  QTimer::singleShot(0, [&] {
    if (how == "exit")
      f.EXIT1.click();
    else
      wm::close(xid(f.widget()));
  });
  support::childReport("loop", std::to_string(QApplication::exec()));
  int visible = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) visible += w->isVisible() ? 1 : 0;
  support::childReport("visible", std::to_string(visible));
  const auto managed = [&] {
    const std::vector<wm::Window> order = wm::stacking();
    return std::count_if(windows.begin(), windows.end(),
                         [&](wm::Window w) { return std::find(order.begin(), order.end(), w) != order.end(); });
  };
  // Until the window manager has let them go (the count tells if not).
  static_cast<void>(QTest::qWaitFor(
      [&] {
        forms::processEvents();
        return managed() == 0;
      },
      20000));
  support::childReport("managed", std::to_string(managed()));
  for (const std::string& prompt : boxes.prompts()) support::childReport("box", prompt);
  return 0;
});

TEST_F(StackingTest, TheMainWindowEndsTheProgramWithTheWindowsItOwns) {
  db().readings(1, 40);
  for (const char* how : {"exit", "close-box"}) {
    SCOPED_TRACE(how);
    const support::ChildResult child =
        support::runChild(std::string("end-with-windows-open:") + how, folder.path(), std::chrono::seconds(90));
    ASSERT_FALSE(child.timedOut) << "the program did not end";
    ASSERT_TRUE(child.exited(0)) << child.report("failure");
    EXPECT_EQ(child.report("opened"), "3") << "the main window, the chart and the list";
    EXPECT_EQ(child.report("loop"), "0") << "the program's end";
    EXPECT_EQ(child.report("visible"), "0");
    EXPECT_EQ(child.report("managed"), "0") << "windows left on the screen";
    EXPECT_EQ(child.reports.count("box"), 0u) << child.report("box");
  }
}

}  // namespace
