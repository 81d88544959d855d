// Combo boxes: the pick-only list and the editable box, the user's picks
// that run Click, and the key events of typing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include "forms/Forms.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"

namespace {

// One box of each kind, plus a text box that can take the focus away from them.
class ComboWindow : public forms::Form {
 public:
  ComboWindow() : Form(":/ui/test/ComboWindow.ui") {}
  forms::ComboBox Combo1{this, "Combo1"};  // pick-only
  forms::ComboBox Combo2{this, "Combo2"};  // editable
  forms::TextBox Text1{this, "Text1"};
};

class ComboBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    support::resetProgramState();
    w = &forms::instance<ComboWindow>();
    w->Show();
    // Both boxes get the same four items, two with leading blanks and two that begin with 12, and
    // a Click handler that logs name and text, so the tests read each pick from clicks.
    for (forms::ComboBox* box : {&w->Combo1, &w->Combo2}) {
      for (const char* item : {"12 AM", "  1 AM", "  2 AM", "12"}) box->AddItem(item);
      box->onClick([this, box] { clicks.push_back(box->Name() + ":" + box->Text()); });
    }
  }
  void TearDown() override { support::resetProgramState(); }

  // The Qt widget behind a box, used to drive its popup and index directly, as a user or the
  // program itself would.
  QComboBox* qt(forms::ComboBox& box) { return static_cast<QComboBox*>(box.widget()); }

  support::MsgBoxRecorder boxes;
  ComboWindow* w = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(ComboBoxTest, ItemsKeepTheirBlanksAndAddingOrSettingRunsNoClick) {
  for (forms::ComboBox* box : {&w->Combo1, &w->Combo2}) {
    SCOPED_TRACE(box->Name());
    EXPECT_EQ(box->Text(), "") << "adding items leaves the text as it was";
    EXPECT_EQ(box->ListIndex(), -1);
    ASSERT_EQ(box->ListCount(), 4);
    EXPECT_EQ(box->List(1), "  1 AM");
    // A text equal to an item selects that item, here index 2, and runs no Click.
    box->setText("  2 AM");
    EXPECT_EQ(box->Text(), "  2 AM");
    EXPECT_EQ(box->ListIndex(), 2);
    box->Clear();
    EXPECT_EQ(box->ListCount(), 0);
    EXPECT_EQ(box->Text(), "");
    // After Clear, asking for index 0 raises a run-time error instead of giving an empty text.
    EXPECT_THROW(box->List(0), com::RuntimeError);
  }
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ComboBoxTest, APickOnlyListTakesOnlyItsOwnItemsAsText) {
  EXPECT_FALSE(w->Combo1.Editable());
  w->Combo1.setText("12");
  try {
    // The pick-only box rejects a text that is no item with error 383 and keeps the text it had;
    // the empty text is still accepted and clears the selection.
    w->Combo1.setText("1");
    FAIL() << "a text that is no item";
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), 383);
  }
  EXPECT_EQ(w->Combo1.Text(), "12");
  w->Combo1.setText("");
  EXPECT_EQ(w->Combo1.ListIndex(), -1);
}

TEST_F(ComboBoxTest, ClickRunsForAPersonsPickOnly) {
  w->Combo1.setText("12 AM");
  w->Combo1.SetFocus();
  // Traced: Down from 12 AM moves to index 1, the first logged click, and pick(3) on Combo2 logs
  // 12; the program's setCurrentIndex and a pick on the disabled box add nothing.
  QTest::keyClick(w->Combo1.widget(), Qt::Key_Down);
  w->Combo2.pick(3);
  // A click on an item of the opened list, in either kind of box.
  for (forms::ComboBox* box : {&w->Combo1, &w->Combo2}) {
    qt(*box)->showPopup();
    QAbstractItemView* list = qt(*box)->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
  }
  qt(w->Combo1)->setCurrentIndex(0);  // the program's own change
  w->Combo1.setEnabled(false);
  w->Combo1.pick(1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Combo1:  1 AM", "Combo2:12", "Combo1:  2 AM", "Combo2:  2 AM"}));
  EXPECT_EQ(w->Combo2.Text(), "  2 AM");
}

TEST_F(ComboBoxTest, TypingRaisesKeyDownBeforeAndKeyUpAfterTheTextChanges) {
  std::vector<std::string> events;
  w->Combo2.onKeyDown([&](int code, int shift) {
    events.push_back("down " + std::to_string(code) + "/" + std::to_string(shift) + " '" + w->Combo2.Text() + "'");
  });
  w->Combo2.onKeyUp([&](int code, int) { events.push_back("up " + std::to_string(code) + " '" + w->Combo2.Text() + "'"); });
  w->Combo2.SetFocus();
  QTest::keyClick(w->Combo2.widget(), '1');
  QTest::keyClick(w->Combo2.widget(), 'x');
  QTest::keyClick(w->Combo2.widget(), Qt::Key_Backspace);
  // KeyDown sees the text before the key and KeyUp the text after it; x arrives as 88, the code of
  // the capital letter, with shift 0.
  EXPECT_EQ(events, (std::vector<std::string>{"down 49/0 ''", "up 49 '1'", "down 88/0 '1'", "up 88 '1x'",
                                              "down 8/0 '1x'", "up 8 '1'"}));
  EXPECT_EQ(w->Combo2.Text(), "1") << "never completed from the items \"12 AM\" and \"12\"";
}

TEST_F(ComboBoxTest, AnEditableBoxKeepsItsListWhatEverIsTypedAndEnterIsNoPick) {
  w->Combo2.SetFocus();
  QTest::keyClicks(w->Combo2.widget(), "7");
  QTest::keyClick(w->Combo2.widget(), Qt::Key_Return);
  EXPECT_EQ(w->Combo2.ListCount(), 4) << "the typed text is not added";
  EXPECT_EQ(w->Combo2.Text(), "7");
  EXPECT_EQ(w->Combo2.ListIndex(), -1);

  // A typed text that matches an item is still no pick: not on Enter, not
  // when the box loses the focus.
  w->Combo2.setText("");
  QTest::keyClicks(w->Combo2.widget(), "12");
  QTest::keyClick(w->Combo2.widget(), Qt::Key_Enter);
  w->Combo2.setText("12");
  w->Text1.SetFocus();
  forms::processEvents();
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(w->Combo2.Text(), "12");

  // The arrow keys pick from the list.
  w->Combo2.SetFocus();
  // setText("12") selected item 3, so Up moves to item 2, and that move is a pick that runs Click
  // once.
  QTest::keyClick(w->Combo2.widget(), Qt::Key_Up);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Combo2:  2 AM"}));
}

TEST_F(ComboBoxTest, AGeneratedListReadsLikeOneOfAddedItems) {
  for (forms::ComboBox* box : {&w->Combo1, &w->Combo2}) {
    SCOPED_TRACE(box->Name());
    box->setText(box->Editable() ? "typed" : "12");
    // The list is given as a count and a generator from index to text, so item 0 reads 1000000 and
    // item 999999 reads 1; a pick-only box drops its text, an editable one keeps it.
    box->setItems(1000000, [](long i) { return std::to_string(1000000 - i); });
    EXPECT_EQ(box->Text(), box->Editable() ? "typed" : "") << "an editable box keeps its text";
    EXPECT_EQ(box->ListIndex(), -1);
    ASSERT_EQ(box->ListCount(), 1000000);
    EXPECT_EQ(box->List(0), "1000000");
    EXPECT_EQ(box->List(999999), "1");
    EXPECT_THROW(box->List(1000000), com::RuntimeError);
    // 999998 is item 2 by the generator and is found without a Click; pick(3) does run Click, the
    // one logged for each box.
    box->setText("999998");
    EXPECT_EQ(box->ListIndex(), 2);
    box->pick(3);
    EXPECT_EQ(box->Text(), "999997");

    // A single item goes after the generated ones; Clear empties both kinds.
    box->AddItem("x");
    ASSERT_EQ(box->ListCount(), 1000001);
    EXPECT_EQ(box->List(999999), "1");
    EXPECT_EQ(box->List(1000000), "x");
    EXPECT_EQ(box->Text(), "999997");
    box->setItems(2, [](long i) { return std::to_string(i); });
    box->Clear();
    EXPECT_EQ(box->ListCount(), 0);
    EXPECT_EQ(box->Text(), "");
    box->AddItem("a");
    EXPECT_EQ(box->List(0), "a");
    EXPECT_EQ(box->Text(), "") << "the first item added does not become the text";
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"Combo1:999997", "Combo2:999997"}));
}

TEST_F(ComboBoxTest, AFailingKeyHandlerEndsInAMessageAndTheBoxStaysUsable) {
  // Error 13 from the key-up handler is turned into a single message box, and the 5 typed before
  // it stays in the text.
  w->Combo2.onKeyUp([](int, int) { com::raise(13, "Type mismatch"); });
  w->Combo2.SetFocus();
  QTest::keyClick(w->Combo2.widget(), Qt::Key_5);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_NE(boxes.last().prompt.find("Type mismatch"), std::string::npos);
  QTest::keyClick(w->Combo2.widget(), Qt::Key_6);
  EXPECT_EQ(w->Combo2.Text(), "56");
}

}  // namespace
