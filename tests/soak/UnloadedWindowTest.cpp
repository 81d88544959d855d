// A window that a click or a key closes takes no more input, though its
// object goes only later: the second click of a double-click on "Delete",
// or the repeats of Enter held on it, reach a dialog that is already
// closed, and must do nothing (each deleted one reading more, without a
// word; a second Save reported that the rows had changed).
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>

#include "Input.h"
#include "download/Download.h"
#include "download/Form5.h"
#include "metersim/MeterImage.h"
#include "replay/ReplayPort.h"
#include "support/MainWindowTest.h"
#include "views/Form3.h"
#include "views/Form9.h"

namespace {

class UnloadedWindow : public support::MainWindowTest {
 protected:
  // PC-Link reads five new readings of zone 1 from a recorded meter, at once.
  void SetUp() override {
    MainWindowTest::SetUp();
    download::testing::setClock({[this] { return (tick_++) % 60; }, [] {},
                                 [] { return download::CalendarDay{2024, 6, 15}; },
                                 [] { return std::chrono::milliseconds(0); }});
    download::testing::setMeterPort([] {
      metersim::MeterImage image(7);
      for (int k = 0; k < 5; ++k) image.addReading(1, {.month = 3, .day = 1 + k, .hour = 8, .systolic = 120 + k});
      auto meter = std::make_unique<replay::ReplayPort>();
      meter->answer(0x09, image.statusAnswer()).answer(0x00, image.zoneAnswer(1));
      return meter;
    });
  }
  void TearDown() override {
    download::testing::setMeterPort({});
    download::testing::resetClock();
    MainWindowTest::TearDown();
  }

  // A double-click as the window system sends it: press, release, and the
  // second press and release at once after the first, before the window
  // is gone from the screen.
  static void doubleClick(forms::CommandButton& button) {
    QWidget* w = button.widget();
    soak::Input().doubleClick(w->window()->windowHandle(), w->mapTo(w->window(), w->rect().center()), Qt::LeftButton);
  }
  // Enter held down on the focused button: the keyboard repeats it.
  static void holdEnter(forms::CommandButton& button) {
    button.SetFocus();
    soak::Input().key(button.widget()->window()->windowHandle(), Qt::Key_Return, {}, QStringLiteral("\r"), 3);
  }

 private:
  int tick_ = 0;
};

TEST_F(UnloadedWindow, TakesNoMoreClicksOrKeys) {
  struct Case {
    const char* name;
    std::function<void(Form1&)> open;
    std::function<void()> press;
    std::function<void()> check;
  };
  const auto deleteFirst = [](Form1& f) {
    f.del1.click();
    Form9& d = Form9::instance();
    d.Option1.click();
    d.Combo3.setText("1");
  };
  const auto rename = [](Form1& f) {
    f.EDIT1.click();
    Form3::instance().fname1.setText("Eve");
  };
  const auto download = [](Form1& f) { f.pc1.click(); };
  const auto oneReadingGone = [this] { EXPECT_EQ(db().count("SELECT COUNT(*) FROM bloodpresure"), 39); };
  const auto renamed = [this] {
    EXPECT_EQ(db().column("SELECT FirstName FROM Pateintdata WHERE PatientID = 1"), std::vector<std::string>{"Eve"});
  };
  const auto fiveSaved = [this] { EXPECT_EQ(db().count("SELECT COUNT(*) FROM bloodpresure"), 45); };
  const std::vector<Case> cases{
      {"a double-click on Delete", deleteFirst, [] { doubleClick(Form9::instance().del); }, oneReadingGone},
      {"Enter held on Delete", deleteFirst, [] { holdEnter(Form9::instance().del); }, oneReadingGone},
      {"a double-click on the editor's save", rename, [] { doubleClick(Form3::instance().save2); }, renamed},
      {"Enter held on the editor's save", rename, [] { holdEnter(Form3::instance().save2); }, renamed},
      {"a double-click on the save window's Save", download,
       [] { doubleClick(forms::instance<Form5>().Command1); }, fiveSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshProcess();
    boxes.clear();
    db().exec("DELETE FROM bloodpresure");
    db().settings(3).patient(1, "Ann", "Lee").readings(1, 40, "Ann", "Lee");
    Form1& f = start();
    user([&] { c.open(f); });
    forms::processEvents();
    c.press();
    forms::processEvents();
    EXPECT_TRUE(guardedEnabled());
    EXPECT_EQ(boxes.count(), 0u) << testing::PrintToString(boxes.prompts());
    c.check();
    db().exec("DELETE FROM Pateintdata");
  }
}

}  // namespace
