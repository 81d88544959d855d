// The intrinsic controls: buttons, labels, text boxes, option groups, date
// pickers, tab sets and control arrays.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "TestWindow.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"

namespace {

// Each test runs between two resets of program state with TestWindow shown, and the recorder takes
// any message box the guard raises.
class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    support::resetProgramState();
    w = &forms::instance<TestWindow>();
    w->Show();
  }
  void TearDown() override { support::resetProgramState(); }
  support::MsgBoxRecorder boxes;
  TestWindow* w = nullptr;
};

TEST_F(ControlsTest, ButtonClicksLikeAUserOnlyWhenEnabledAndShown) {
  int clicks = 0;
  w->Command1.onClick([&] { ++clicks; });
  // click() acts as a user would: only this first call, with the button enabled and shown, runs
  // the handler.
  w->Command1.click();
  w->Command1.setEnabled(false);
  EXPECT_FALSE(w->Command1.Enabled());
  w->Command1.click();
  w->Command1.setEnabled(true);
  w->Command1.setVisible(false);
  EXPECT_FALSE(w->Command1.Visible());
  w->Command1.click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, CaptionsKeepTheirBlanks) {
  w->Command1.setCaption(" Delete Data");
  w->Label1.setCaption("No Data!!     ");
  w->Frame1.setCaption("平均值");
  EXPECT_EQ(w->Command1.Caption(), " Delete Data");
  EXPECT_EQ(w->Label1.Caption(), "No Data!!     ");
  EXPECT_EQ(w->Frame1.Caption(), "平均值");
}

TEST_F(ControlsTest, HiddenWindowStillReportsItsControlsOwnVisibility) {
  // Visible gives the control's own flag, so a hidden window does not make its label report
  // hidden.
  w->Hide();
  EXPECT_TRUE(w->Label1.Visible());
  w->Label1.setVisible(false);
  EXPECT_FALSE(w->Label1.Visible());
}

TEST_F(ControlsTest, TextBoxFocusAndUserTyping) {
  int changes = 0;
  w->Text1.onChange([&] { ++changes; });
  // setText counts as one change and the typed e as another, so Change runs for program and user
  // edits alike.
  w->Text1.setText("Ann");
  EXPECT_EQ(w->Text1.Text(), "Ann");
  w->Text1.SetFocus();
  EXPECT_TRUE(w->Text1.HasFocus());
  EXPECT_FALSE(w->Command1.HasFocus());
  QTest::keyClicks(w->Text1.widget(), "e");
  EXPECT_EQ(w->Text1.Text(), "Anne");
  EXPECT_EQ(changes, 2);
}

TEST_F(ControlsTest, OptionsOfOneFrameExcludeEachOtherAndMayAllBeCleared) {
  // Option1 starts selected from the layout; Option3 sits in another frame and so belongs to
  // another group.
  EXPECT_TRUE(w->Option1.Value());
  w->Option2.setValue(true);
  EXPECT_FALSE(w->Option1.Value());
  EXPECT_TRUE(w->Option2.Value());
  EXPECT_TRUE(w->Option3.Value()) << "another frame is another group";
  w->Option2.setValue(false);
  EXPECT_FALSE(w->Option1.Value());
  EXPECT_FALSE(w->Option2.Value());
  // The group still works after being cleared.
  w->Option1.setValue(true);
  w->Option2.setValue(true);
  EXPECT_FALSE(w->Option1.Value());
  int clicks = 0;
  w->Option1.onClick([&] { ++clicks; });
  // click() selects the option and clears the other one in its frame, besides running Click.
  w->Option1.click();
  EXPECT_TRUE(w->Option1.Value());
  EXPECT_FALSE(w->Option2.Value());
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, DatePickerKeepsTheTimeOfDayOfItsValue) {
  const com::DateValue moment = com::makeDate(2024, 3, 5, 14, 27, 9);
  int clicks = 0;
  w->DTPicker1.onClick([&] { ++clicks; });
  // The value carries 14:27:09 while the editor shows only the date as mm/dd/yyyy.
  w->DTPicker1.setValue(moment);
  EXPECT_EQ(w->DTPicker1.Value(), moment);
  EXPECT_EQ(clicks, 0) << "setting the value is no click";
  auto* edit = qobject_cast<QDateTimeEdit*>(w->DTPicker1.widget());
  EXPECT_EQ(edit->text(), "03/05/2024");
  edit->setDate(QDate(2024, 3, 9));  // as the user picks a day
  EXPECT_EQ(w->DTPicker1.Value(), com::makeDate(2024, 3, 9, 14, 27, 9));
  // Both the mouse click on the editor and click() run Click, hence two.
  QTest::mouseClick(edit, Qt::LeftButton);
  w->DTPicker1.click();
  EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, NowIsThePresentMomentWithItsTimeOfDay) {
  const auto before = QDateTime::currentDateTime();
  const com::DateParts now = com::splitDate(forms::Now());
  EXPECT_EQ(now.year, before.date().year());
  EXPECT_EQ(now.day, before.date().day());
  // A tolerance of one minute allows for the minute turning between the two readings of the clock.
  EXPECT_NEAR(now.hour * 60 + now.minute, before.time().hour() * 60 + before.time().minute(), 1);
}

TEST_F(ControlsTest, SettingAnotherTabSelectsItAndRunsTheClick) {
  std::vector<int> previous;
  w->SSTab1.onClick([&](int p) { previous.push_back(p); });
  // The handler gets the tab being left, not the new one: 0 on going to 2, then 2 when the user
  // goes to 1.
  w->SSTab1.setTab(2);
  EXPECT_EQ(w->SSTab1.Tab(), 2);
  w->SSTab1.setTab(2);  // the same tab: no click
  qobject_cast<QTabWidget*>(w->SSTab1.widget())->setCurrentIndex(1);  // a user's click
  EXPECT_EQ(previous, (std::vector<int>{0, 2}));
  EXPECT_EQ(w->SSTab1.Tab(), 1);
}

TEST_F(ControlsTest, AMouseClickOnATabRaisesTheClickWhetherOrNotItSelects) {
  std::vector<int> previous;
  w->SSTab1.onClick([&](int p) { previous.push_back(p); });
  QTabBar* bar = qobject_cast<QTabWidget*>(w->SSTab1.widget())->tabBar();
  auto clickTab = [&](int tab, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(bar, button, {}, bar->tabRect(tab).center());
  };
  // A left click raises Click even on the tab already selected, each time with the tab being left;
  // a right click raises nothing and selects nothing.
  clickTab(0);  // the selected tab
  clickTab(2);
  clickTab(2);
  clickTab(0, Qt::RightButton);  // no click, and no change either
  EXPECT_EQ(previous, (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(w->SSTab1.Tab(), 2);
  w->SSTab1.setEnabled(false);
  clickTab(2);
  EXPECT_EQ(previous.size(), 3u) << "a disabled tab set raises nothing";
}

TEST_F(ControlsTest, TabCaptions) {
  EXPECT_EQ(w->SSTab1.Tabs(), 3);
  EXPECT_EQ(w->SSTab1.Caption(), "Tab0");
  w->SSTab1.setTabCaption(2, "Mary");
  // Caption is the caption of the selected tab, so setting it renames tab 0.
  w->SSTab1.setCaption("John");
  EXPECT_EQ(w->SSTab1.TabCaption(0), "John");
  EXPECT_EQ(w->SSTab1.TabCaption(2), "Mary");
  EXPECT_EQ(w->SSTab1.Tab(), 0) << "naming a tab does not select it";
  try {
    // The tabs are 0 to 2, so 3 raises error 380.
    w->SSTab1.setTab(3);
    FAIL();
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), 380);
  }
}

TEST_F(ControlsTest, ATabClickThatFailsIsReportedOnce) {
  // The failing handler is reached through a Qt signal; the one message shows number and text from
  // the error.
  w->SSTab1.onClick([](int) { com::raise(3021, "No current record."); });
  qobject_cast<QTabWidget*>(w->SSTab1.widget())->setCurrentIndex(1);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "Run-time error 3021: No current record.");
}

TEST_F(ControlsTest, ControlArraysComeFromAPanelPlacedSeveralTimes) {
  // Cmd201 has two members placed from one panel, each with its own widget and caption.
  EXPECT_EQ(w->Cmd201.Count(), 2);
  w->Cmd201[1].setCaption("second");
  EXPECT_EQ(w->Cmd201[0].Caption(), "Cmd");
  EXPECT_EQ(w->Cmd201[1].Caption(), "second");
  EXPECT_EQ(w->Cmd101.Caption(), "Cmd") << "a place without an array index gives a single control";
  EXPECT_NE(w->Cmd201[0].widget(), w->Cmd201[1].widget());
  // Names without the layout digit take the place's shared index.
  EXPECT_EQ(w->Caption5.LBound(), 3);
  // Member 5 of Caption5, whose lower bound is 3, lies inside the panel placed as placeC.
  EXPECT_EQ(w->Caption5[5].widget()->parentWidget()->parentWidget()->objectName(), "placeC");
  std::vector<int> clicked;
  // An array handler gets the index of the member clicked, in the order of the clicks.
  w->Cmd201.onClick([&](std::int16_t index) { clicked.push_back(index); });
  w->Cmd201[1].click();
  w->Cmd201[0].click();
  EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
  try {
    // Index 2 is past the last member and raises error 340.
    w->Cmd201[2];
    FAIL();
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), 340);
  }
}

}  // namespace
