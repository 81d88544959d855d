// The keyboard on the program's windows, pressed as a person does: Tab and
// Shift+Tab go from control to control in reading order and leave a list
// at once, every control shows that it has the focus, Enter and Space
// press the focused button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/Waits.h"
#include "download/Form5.h"
#include "statistics/ExtremeListWindow.h"
#include "support/MainWindowTest.h"
#include "views/DataReport1.h"
#include "views/Form2.h"
#include "views/Form3.h"
#include "views/Form9.h"

namespace {

using Names = std::vector<std::string>;

// A control as the walk names it: its name, and its index in an array.
std::string label(const forms::Control& c) {
  return c.Index() < 0 ? c.Name() : c.Name() + "(" + std::to_string(c.Index()) + ")";
}

// The name of the control that holds a focused widget (a tab set's tabs
// are the tab set).
std::string nameOf(QWidget* w) {
  if (!w) return "(no focus)";
  if (qobject_cast<QTabBar*>(w) && w->parentWidget()) w = w->parentWidget();
  std::string name = w->objectName().toStdString();
  if (name.empty()) name = w->metaObject()->className();
  const QVariant index = w->property("ctlIndex");
  if (index.isValid() && index.toInt() >= 0) name += "(" + std::to_string(index.toInt()) + ")";
  return name;
}

// Where a control shows its focus: its own rectangle and the ring around
// it.
QRect surroundings(QWidget* window, QWidget* w) {
  return QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-2, -2, 2, 2);
}

// The report viewer's controls in reading order: the toolbar left to
// right, then the page.
const Names ReportViewerStops{"printButton", "pageSetupButton", "firstPageButton", "previousPageButton", "pageNumber",
                              "nextPageButton", "lastPageButton", "zoom", "reportScroll"};

class KeyboardTest : public support::MainWindowTest {
 protected:
  // Presses key until the focus is back where it started: the controls in
  // the order they took the focus, the first one first. Each control must
  // look otherwise while it has the focus than once it has lost it.
  Names walk(forms::Form& form, Qt::Key key = Qt::Key_Tab, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* window = form.widget();
    EXPECT_TRUE(support::focused(window));
    const auto picture = [window](QWidget* w) { return window->grab(surroundings(window, w)).toImage(); };
    std::map<QWidget*, QImage> focused, unfocused;
    QWidget* first = QApplication::focusWidget();
    QWidget* current = first;
    Names names{nameOf(first)};
    for (int i = 0; i < 100 && current; ++i) {
      QTest::keyClick(current, key, modifiers);
      QWidget* now = QApplication::focusWidget();
      unfocused[current] = picture(current);
      if (!now || now == current) break;
      focused[now] = picture(now);
      current = now;
      if (now == first) break;
      names.push_back(nameOf(now));
    }
    for (const auto& [w, picture] : focused)
      EXPECT_NE(picture, unfocused[w]) << nameOf(w) << " shows no focus";
    return names;
  }

  static Names reversed(Names names) {
    if (names.size() > 1) std::reverse(names.begin() + 1, names.end());
    return names;
  }

  // A new run on a new data folder, for one case of a table.
  support::FixtureDb& freshFolder() {
    freshProcess();
    boxes.clear();
    ownDb_.reset();
    ownFolder_.reset();  // first: it gives AppData back as it found it
    ownFolder_ = std::make_unique<support::TempDataFolder>();
    ownDb_ = std::make_unique<support::FixtureDb>(ownFolder_->database());
    return *ownDb_;
  }

  // The main window's controls in reading order, in the layout of that
  // many zones with its first tab on show.
  static Names mainWindowOrder(Form1& f, int layout) {
    Names order;
    for (forms::Control* c : std::vector<forms::Control*>{&f.pc1, &f.EDIT1, &f.del1, &f.view1, &f.print2, &f.print1,
                                                          &f.EXIT1, &f.fname2, &f.lname2})
      order.push_back(label(*c));
    order.push_back("main" + std::to_string(layout));
    // A panel group by group; the options of a group are one stop, the
    // selected one ("all data").
    const std::string digit = std::to_string(layout), index = layout == 1 ? "" : "(0)";
    for (const auto& [name, field] : std::vector<std::pair<std::string, std::string>>{
             {"DataGrid", "01"}, {"Option", "02"},  {"DTPicker", "01"}, {"DTPicker", "02"}, {"AVG", "01"},
             {"Text", "13"},     {"Text", "14"},    {"Text", "15"},     {"Option", "04"},   {"DTPicker", "03"},
             {"DTPicker", "04"}, {"MAX", "01"},     {"MIN", "01"},      {"Text", "23"},     {"Text", "24"},
             {"Text", "25"},     {"Text", "26"},    {"Text", "27"},     {"Option", "06"},   {"DTPicker", "05"},
             {"DTPicker", "06"}, {"MAX", "02"},     {"MIN", "02"},      {"Text", "33"},     {"Text", "34"},
             {"Text", "35"},     {"Text", "36"},    {"Text", "37"},     {"MSHFlexGrid", "01"}})
      order.push_back(name + digit + field + index);
    for (forms::Control* c : std::vector<forms::Control*>{&f.first1, &f.previous1, &f.next1, &f.last1})
      order.push_back(label(*c));
    return order;
  }

 private:
  std::unique_ptr<support::TempDataFolder> ownFolder_;
  std::unique_ptr<support::FixtureDb> ownDb_;
};

TEST_F(KeyboardTest, TabWalksTheMainWindowInReadingOrderAndLeavesTheListAtOnce) {
  for (int layout = 1; layout <= 3; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    freshFolder().settings(layout).readings(1, 200);
    Form1& f = start();
    ASSERT_EQ(boxes.count(), 0u);
    const long current = f.Adodc1.Recordset().AbsolutePosition();

    const Names order = mainWindowOrder(f, layout);
    EXPECT_EQ(walk(f), order);
    EXPECT_EQ(walk(f, Qt::Key_Backtab, Qt::ShiftModifier), reversed(order));
    // Passing through the list leaves its current reading where it was.
    EXPECT_EQ(f.Adodc1.Recordset().AbsolutePosition(), current);
  }
}

TEST_F(KeyboardTest, TabWalksEveryOtherWindowInReadingOrder) {
  db().readings(1, 40);
  Form1& f = start();
  ASSERT_EQ(boxes.count(), 0u);
  const auto labels = [](std::vector<const forms::Control*> controls) {
    Names names;
    for (const forms::Control* c : controls) names.push_back(label(*c));
    return names;
  };
  struct Window {
    const char* name;
    std::function<forms::Form&()> open;
    std::function<Names()> order;
    std::function<Names()> backwards = nullptr;  // when not the order reversed
  };
  const std::vector<Window> windows{
      {"chart",
       [&]() -> forms::Form& {
         f.view1.click();
         return Form2::instance();
       },
       [&] {
         Form2& w = Form2::instance();
         // The chart itself is a picture for the mouse; its scroll bar
         // is a control.
         return labels({&w.FlatScrollBar1, &w.Text2, &w.Text4, &w.Text5, &w.Text6, &w.Text7, &w.Text8, &w.Text9,
                        &w.first1, &w.Command2, &w.Command3, &w.last1, &w.Option3, &w.Combo3, &w.Combo4, &w.Command4,
                        &w.print1, &w.Command1});
       }},
      {"zone-name editor",
       [&]() -> forms::Form& {
         f.EDIT1.click();
         return Form3::instance();
       },
       [&] {
         Form3& w = Form3::instance();
         return labels({&w.fname1, &w.lname1, &w.save2, &w.Cancel1});
       }},
      {"delete dialog",
       [&]() -> forms::Form& {
         f.del1.click();
         return Form9::instance();
       },
       [&] {
         // The range's option is selected: the other option is no stop,
         // and the delete button beside both rows comes after them.
         Form9& w = Form9::instance();
         return labels({&w.fname5, &w.lname5, &w.Option2, &w.Combo1, &w.Combo2, &w.Combo3, &w.del});
       },
       [&] {
         // Shift, pressed in a box, switches the options as any key does
         // there: the one-position option selected in Combo3 becomes the
         // group's stop.
         Form9& w = Form9::instance();
         return labels({&w.fname5, &w.del, &w.Combo3, &w.Option1, &w.Combo2, &w.Combo1, &w.Option2, &w.lname5});
       }},
      {"save window",
       [&]() -> forms::Form& { return showSaveWindow(5); },
       [&] {
         Form5& w = forms::instance<Form5>();
         return labels({&w.Text1, &w.Text2, &w.DataGrid1, &w.DataGrid2, &w.Command1, &w.Cancel1});
       }},
      {"readings report",
       [&]() -> forms::Form& {
         f.print2.click();
         return DataReport1::instance();
       },
       [] { return ReportViewerStops; }},
  };
  for (const Window& window : windows) {
    SCOPED_TRACE(window.name);
    forms::Form* w = nullptr;
    user([&] { w = &window.open(); });
    ASSERT_TRUE(w && w->Visible());
    EXPECT_EQ(walk(*w), window.order());
    EXPECT_EQ(walk(*w, Qt::Key_Backtab, Qt::ShiftModifier),
              window.backwards ? window.backwards() : reversed(window.order()));
    user([&] { w->Unload(); });
    forms::processEvents();
  }

  // The four result lists, opened together.
  for (forms::CommandButton* b : {&f.MAX301[0], &f.MIN301[0], &f.MAX302[0], &f.MIN302[0]}) b->click();
  for (ExtremeListWindow* w : std::vector<ExtremeListWindow*>{&Form4::instance(), &Form6::instance(),
                                                              &Form7::instance(), &Form8::instance()}) {
    SCOPED_TRACE(w->Caption());
    w->Show();
    EXPECT_EQ(walk(*w), (Names{"DataGrid1", "EXIT1"}));
  }
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(KeyboardTest, AListTakesTheArrowKeysAndGivesTabOn) {
  db().readings(1, 200);
  Form1& f = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.widget()));
  QWidget* list = f.DataGrid301[0].widget();
  f.main3.SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list);

  ado::Recordset& readings = f.Adodc1.Recordset();
  const long first = readings.AbsolutePosition();
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(readings.AbsolutePosition(), first + 2);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(readings.AbsolutePosition(), first + 1);

  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f.Option302[0].widget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), list);
  QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), f.main3.widget()->findChild<QTabBar*>());
  EXPECT_EQ(readings.AbsolutePosition(), first + 1);
}

TEST_F(KeyboardTest, EnterOrSpaceOnAFocusedButtonPressesIt) {
  db().readings(1, 20);
  Form1& f = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.widget()));
  ado::Recordset& readings = f.Adodc1.Recordset();
  const long first = readings.AbsolutePosition();

  // Shift+Tab from the first control wraps to the last, "▶|"; once more
  // to "▶".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), f.next1.widget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(readings.AbsolutePosition(), first + 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(readings.AbsolutePosition(), first + 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(readings.AbsolutePosition(), first + 3);

  // A statistics button: its results fill the boxes of its group.
  f.AVG301[0].SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(f.Text313[0].Text().empty());
  EXPECT_EQ(boxes.count(), 0u);

  // A button of another window: EXIT of a result list closes it.
  f.MAX301[0].SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(forms::exists<Form4>() && Form4::instance().Visible());
  Form4::instance().EXIT1.SetFocus();
  ASSERT_TRUE(support::focused(Form4::instance().widget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  forms::processEvents();
  EXPECT_FALSE(forms::exists<Form4>());
}

// The report viewer turns its pages by the keys of a document wherever the
// focus is, the page number's box included (whose text would take Ctrl+Home
// and Ctrl+End); Enter and Space press its focused buttons.
TEST_F(KeyboardTest, TheReportViewerTurnsPagesByKeysWhereverTheFocusIs) {
  db().readings(1, 200);
  Form1& f = start();
  user([&] { f.print2.click(); });
  DataReport1& report = DataReport1::instance();
  QWidget* window = report.widget();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const long last = report.Pages();
  ASSERT_GE(last, 4);

  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    long page;  // the page shown after it
  };
  const std::vector<Press> presses{{Qt::Key_PageDown, Qt::NoModifier, 2}, {Qt::Key_PageDown, Qt::NoModifier, 3},
                                   {Qt::Key_PageUp, Qt::NoModifier, 2},   {Qt::Key_End, Qt::ControlModifier, last},
                                   {Qt::Key_PageDown, Qt::NoModifier, last}, {Qt::Key_Home, Qt::ControlModifier, 1},
                                   {Qt::Key_PageUp, Qt::NoModifier, 1}};
  for (const std::string& stop : ReportViewerStops) {
    SCOPED_TRACE(stop);
    auto* control = window->findChild<QWidget*>(QString::fromStdString(stop));
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::TabFocusReason);
    for (const Press& press : presses) {
      QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
      EXPECT_EQ(report.CurrentPage(), press.page) << QKeySequence(press.key | press.modifiers).toString().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), control) << "the focus stays where it was";
  }

  auto* next = window->findChild<QWidget*>(QStringLiteral("nextPageButton"));
  next->setFocus(Qt::TabFocusReason);
  QTest::keyClick(next, Qt::Key_Return);
  EXPECT_EQ(report.CurrentPage(), 2);
  QTest::keyClick(next, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(report.CurrentPage(), 3);
  QTest::keyClick(next, Qt::Key_Space);
  EXPECT_EQ(report.CurrentPage(), 4);
  EXPECT_EQ(boxes.count(), 0u);
}

}  // namespace
