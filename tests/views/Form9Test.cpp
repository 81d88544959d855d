// The delete dialog: its launcher, load, option switching and key-by-key
// check, and deleting by position or range with the zone renumbered, all
// or nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <fstream>

#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "support/MainWindowTest.h"
#include "views/Form9.h"

namespace {

using com::Variant;
using Strings = std::vector<std::string>;
using WModule::LoadWResString;
// Short name for the message table, so the per-key cases take their expected prompts from
// LoadWResString in whatever language is loaded rather than from literal text.
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

// Each test starts with three patients whose names show in the zone of the same number, so opening
// zone 2 shows Bo Ma; patient 3 has an empty last name.
class Form9Test : public support::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    db().patient(1, "Ann", "Lee").patient(2, "Bo", "Ma").patient(3, "Cy", "");
  }

  // Starts the program, shows the zone and opens the dialog.
  Form9& open(int zone = 1) {
    Form1& f = start();
    // Tabs count from zero, so zone n is tab n - 1. Zone 1 is left as the program started it.
    if (zone != 1) f.main3.setTab(zone - 1);
    f.del1.click();
    return Form9::instance();
  }
  // exists is checked first, so instance() is only asked for when a dialog is there.
  bool dialogOpen() { return forms::exists<Form9>() && Form9::instance().Visible(); }

  // A new run on a new data folder, for one case of a table.
  support::FixtureDb& freshFolder() {
    // The database is dropped before the folder it was opened from, and boxes is emptied so that
    // one case's messages are not counted in the next.
    freshProcess();
    boxes.clear();
    ownDb_.reset();
    ownFolder_.reset();
    ownFolder_ = std::make_unique<support::TempDataFolder>();
    ownDb_ = std::make_unique<support::FixtureDb>(ownFolder_->database());
    return ownDb_->patient(1, "Ann", "Lee").patient(2, "Bo", "Ma").patient(3, "Cy", "");
  }
  // After freshFolder has run, every helper reads that case's own database; before it, the one
  // from SetUp.
  support::FixtureDb& data() { return ownDb_ ? *ownDb_ : db(); }

  // Types into a box key by key, as a user does.
  static void type(forms::ComboBox& box, const std::string& keys) {
    // Focus comes first so the box is entered as a user would enter it. Each character is then
    // sent as a press and a release, so a check run on each release runs once per character.
    box.SetFocus();
    QTest::keyClicks(box.widget(), QString::fromStdString(keys));
  }
  static Strings items(forms::ComboBox& box) {
    Strings all;
    // Entries in the order the list shows them, which is how the ascending and descending position
    // lists are compared.
    for (long i = 0; i < box.ListCount(); ++i) all.push_back(box.List(i));
    return all;
  }

  // The dates of a zone's readings by Number: readings(zone, n) gives
  // reading k the date 01/0k/2001, so they name the readings that remain.
  Strings dates(int zone) {
    // Remark holds the zone number as text. Rows come in Number order, which is the order of the
    // positions the dialog deletes by.
    return data().column("SELECT `Date` FROM bloodpresure WHERE Remark = '" + std::to_string(zone) +
                       "' ORDER BY `Number`");
  }
  Strings numbers(int zone) {
    return data().column("SELECT `Number` FROM bloodpresure WHERE Remark = '" + std::to_string(zone) +
                       "' ORDER BY `Number`");
  }
  static Strings datesOf(std::initializer_list<int> days) {
    Strings out;
    // Days below 10 get a leading zero: {3, 12} gives "01/03/2001" and "01/12/2001".
    for (int d : days) out.push_back((d < 10 ? "01/0" : "01/") + std::to_string(d) + "/2001");
    return out;
  }
  static Strings upTo(int n) {
    Strings out;
    // upTo(3) is {"1", "2", "3"} and upTo(0) is empty, so an emptied zone compares equal to it.
    for (int k = 1; k <= n; ++k) out.push_back(std::to_string(k));
    return out;
  }
  // Every stored byte of a zone's readings, row by row.
  Strings snapshot(int zone) {
    Strings rows;
    // quote() keeps NULL, empty text and numbers apart, and rowid identifies each row, so a
    // renumbering, a lost row or a row written again all change the result.
    for (const auto& row :
         data().rows("SELECT rowid, quote(`Number`) || '|' || quote(`Date`) || '|' || quote(`Time`) || '|' || "
                   "quote(Systolic) || '|' || quote(Diastolic) || '|' || quote(Pulse) || '|' || quote(FirstName) || "
                   "'|' || quote(LastName) FROM bloodpresure WHERE Remark = '" +
                   std::to_string(zone) + "' ORDER BY rowid"))
      rows.push_back(row[0].toString() + ":" + row[1].toString());
    return rows;
  }

  Strings prompts() { return boxes.prompts(); }

  // Zone 1's readings: reading k dated 01/0k/2001 and numbered numbered[k - 1].
  void seed(const std::vector<int>& numbered) {
    // The day follows the list order k while Number comes from the argument. With {2, 2, 5}, days
    // 1 and 2 both get Number 2 and day 3 gets 5, so positions and Numbers differ.
    for (size_t k = 1; k <= numbered.size(); ++k) {
      support::Reading r;
      r.number = numbered[k - 1];
      r.date = datesOf({static_cast<int>(k)}).front();
      r.firstName = "Ann";
      r.lastName = "Lee";
      data().reading(r);
    }
  }

  // Empty until freshFolder runs. It is declared before ownDb_, so it is destroyed after the
  // database that was opened on it.
  std::unique_ptr<support::TempDataFolder> ownFolder_;
  std::unique_ptr<support::FixtureDb> ownDb_;
};

TEST_F(Form9Test, OpensOnTheZoneOnShowWithItsNamesAndPositionLists) {
  // Zone 2 gets 5 readings and zone 1 gets 3, so the lists can only show 1 to 5 if the dialog
  // loads the zone that was on show.
  db().readings(1, 3).readings(2, 5);
  Form9& d = open(2);
  ASSERT_TRUE(dialogOpen());
  EXPECT_TRUE(guardedDisabled());
  EXPECT_EQ(d.Caption(), "Delete Data");
  EXPECT_EQ(d.Frame2.Caption(), "Delete");
  EXPECT_EQ(d.del.Caption(), "Delete");
  EXPECT_EQ(d.Option1.Caption(), "Delete one Data");
  EXPECT_EQ(d.Option2.Caption(), "Delete Data From");
  EXPECT_EQ(d.Label5.Caption(), "to");
  EXPECT_EQ(d.Label2.Caption(), "First Name");
  EXPECT_EQ(d.Label3.Caption(), "Last Name");
  EXPECT_EQ(d.fname5.Text(), "Bo");
  EXPECT_EQ(d.lname5.Text(), "Ma");
  EXPECT_EQ(d.fname6.toString(), "Bo");
  EXPECT_EQ(d.lname6.toString(), "Ma");
  EXPECT_TRUE(qobject_cast<QLineEdit*>(d.fname5.widget())->isReadOnly());
  EXPECT_TRUE(qobject_cast<QLineEdit*>(d.lname5.widget())->isReadOnly());
  EXPECT_TRUE(d.Option2.Value());
  EXPECT_FALSE(d.Option1.Value());
  for (forms::ComboBox* box : {&d.Combo1, &d.Combo2, &d.Combo3}) {
    EXPECT_EQ(box->Text(), "") << box->Name();
    EXPECT_TRUE(box->Editable()) << box->Name();
    EXPECT_TRUE(box->Enabled()) << box->Name();
  }
  // Combo1, the range start, counts up. The range end and the single position count down, so the
  // highest position is first.
  EXPECT_EQ(items(d.Combo1), (Strings{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(items(d.Combo2), (Strings{"5", "4", "3", "2", "1"}));
  EXPECT_EQ(items(d.Combo3), (Strings{"5", "4", "3", "2", "1"}));
  EXPECT_FALSE(d.MSHFlexGrid1.Visible());
  // One header row plus the 5 readings of zone 2.
  EXPECT_EQ(d.MSHFlexGrid1.Rows(), 6);
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Form9Test, AnEmptyZoneSaysNoDataAndOpensNothing) {
  // Only zone 2 has readings, so zone 1, which is on show, is empty.
  db().readings(2, 4);
  Form1& f = start();
  f.del1.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "No Data!!     ");
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(boxes.last().style, 48);
  EXPECT_FALSE(forms::exists<Form9>());
  // The refused launch leaves the guarded buttons usable again.
  EXPECT_TRUE(guardedEnabled());
}

TEST_F(Form9Test, TypingOrPickingInABoxChoosesItsOption) {
  db().readings(1, 5);
  Form9& d = open();
  // A box is preset and another box is typed into. This shows that the first key chooses the typed
  // box's option and empties every box of the other option.
  d.Combo3.setText("4");
  type(d.Combo1, "2");
  EXPECT_TRUE(d.Option2.Value());
  EXPECT_EQ(d.Combo3.Text(), "");
  d.Combo2.setText("3");
  type(d.Combo3, "1");
  EXPECT_TRUE(d.Option1.Value());
  EXPECT_FALSE(d.Option2.Value());
  EXPECT_EQ(d.Combo1.Text(), "");
  EXPECT_EQ(d.Combo2.Text(), "");
  EXPECT_EQ(d.Combo3.Text(), "1");

  d.Combo2.pick(0);  // "5"
  EXPECT_TRUE(d.Option2.Value());
  EXPECT_EQ(d.Combo3.Text(), "");
  EXPECT_EQ(d.Combo2.Text(), "5");
  d.Combo3.pick(1);  // "4"
  EXPECT_TRUE(d.Option1.Value());
  EXPECT_EQ(d.Combo2.Text(), "");

  // A click on an option changes no box.
  d.Combo1.setText("2");
  d.Option2.click();
  EXPECT_EQ(d.Combo1.Text(), "2");
  EXPECT_EQ(d.Combo3.Text(), "4");
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Form9Test, EachKeyReleaseChecksTheTypedPosition) {
  struct Case {
    int zone;
    // Each case runs against every box, with zone 1 holding 7 readings and zone 2 holding 50. Only
    // the messages and the text left in the box are compared.
    const char* keys;     // typed key by key; "" when only a key is released
    const char* content;  // the box's text before that release
    Strings messages;
    const char* after;
  };
  const std::string notANumber = LoadWResString(messageIds.notANumber);
  const std::string notAboveZero = LoadWResString(messageIds.notAboveZero);
  const std::vector<Case> cases = {
      {1, "0", "", {notAboveZero}, ""},
      {1, "5a", "", {notANumber}, ""},
      {1, "a", "", {notANumber}, ""},
      {1, "9", "", {}, "9"},
      {1, "12", "", {}, "7"},
      {1, "", "12.0", {notANumber}, "7"},  // as after pasting with the keyboard
      {2, "", "99x", {notANumber}, "50"},
      {1, "4\b", "", {}, ""},  // erasing the text says nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + "/" + c.content);
    // A fresh folder per case, so the dialog and its readings start anew each time.
    freshFolder().readings(1, 7).readings(2, 50);
    Form9& d = open(c.zone);
    for (forms::ComboBox* box : {&d.Combo1, &d.Combo2, &d.Combo3}) {
      SCOPED_TRACE(box->Name());
      boxes.clear();
      box->setText(c.content);
      // Without keys, only Control is released. The check then runs on text that was set directly,
      // as after a paste from the keyboard, and no character reaches the box.
      if (*c.keys) {
        type(*box, c.keys);
      } else {
        box->SetFocus();
        QTest::keyRelease(box->widget(), Qt::Key_Control);
      }
      EXPECT_EQ(prompts(), c.messages);
      EXPECT_EQ(box->Text(), c.after);
      // When a message is shown, focus is left in the box that was refused.
      if (!c.messages.empty()) {
        EXPECT_TRUE(box->HasFocus());
      }
      // Emptied so that the next box starts without text left by this one.
      box->setText("");
    }
  }
}

// ---- Deleting ---------------------------------------------------------------------

struct Deletion {
  const char* name;
  int count;       // readings of zone 1
  bool single;     // the single option, else the range
  const char* a;   // Combo3, or Combo1
  const char* b;   // Combo2
  Strings remain;  // the dates by Number afterwards (empty: nothing changed)
};

// Shares the Form9Test setup. Each press fills in the boxes as they stand when Delete is clicked.
class DeletionTest : public Form9Test {
 protected:
  // Sets the boxes as a user leaves them and presses Delete.
  void press(Form9& d, const Deletion& c) {
    // The option is clicked before any text is set, because a click changes no box. setText is
    // used rather than typing so that no per-key check runs, and entries such as "2.5" or "&H4"
    // reach the Delete handler as they are.
    if (c.single) {
      d.Option1.click();
      d.Combo3.setText(c.a);
    } else {
      d.Option2.click();
      d.Combo1.setText(c.a);
      d.Combo2.setText(c.b);
    }
    d.del.click();
  }
};

TEST_F(DeletionTest, DeletesThePositionsAndNumbersTheZoneFromOne) {
  // The cases show the rounding of positions: 2.5 gives 2 and 3.5 gives 4, so halves go to the
  // even neighbour. Spaces are trimmed and "&H4" reads as 4. "range 1-n" empties the zone.
  const std::vector<Deletion> cases = {
      {"single 3 of 5", 5, true, "3", "", datesOf({1, 2, 4, 5})},
      {"single 5 of 5", 5, true, "5", "", datesOf({1, 2, 3, 4})},
      {"single 1 of 5", 5, true, "1", "", datesOf({2, 3, 4, 5})},
      {"2.5 is position 2", 5, true, "2.5", "", datesOf({1, 3, 4, 5})},
      {"3.5 is position 4", 5, true, "3.5", "", datesOf({1, 2, 3, 5})},
      {"range 2-4 of 6", 6, false, "2", "4", datesOf({1, 5, 6})},
      {"range 3-3 of 5", 5, false, "3", "3", datesOf({1, 2, 4, 5})},
      {"range 1-n", 4, false, "1", "4", {}},
      {"range by text forms", 6, false, " 2 ", "&H4", datesOf({1, 5, 6})},
  };
  for (const Deletion& c : cases) {
    SCOPED_TRACE(c.name);
    // Zone 2 has 3 readings and is only there to show that a deletion in zone 1 leaves it byte for
    // byte as it was.
    freshFolder().readings(1, c.count).readings(2, 3);
    const Strings otherZone = snapshot(2);
    Form9& d = open();
    press(d, c);

    EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(prompts());
    EXPECT_EQ(dates(1), c.remain);
    EXPECT_EQ(numbers(1), upTo(static_cast<int>(c.remain.size())));
    EXPECT_EQ(snapshot(2), otherZone);
    EXPECT_FALSE(forms::exists<Form9>());
    EXPECT_TRUE(guardedEnabled());
    EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);

    // The main window lists the zone, highest Number first, under the
    // field names, and its statistics grid holds the zone's readings.
    Form1& f = Form1::instance();
    ado::Recordset& list = f.Adodc1.Recordset();
    // The main window's list is reloaded to the zone's remaining count.
    EXPECT_EQ(list.RecordCount(), static_cast<long>(c.remain.size()));
    EXPECT_EQ(list.FieldName(0), "Number");
    EXPECT_EQ(list.FieldName(3), "Systolic");
    if (!c.remain.empty()) {
      // Highest Number first: with 4 readings left, the first record has Number "4".
      EXPECT_EQ(list.Fields("Number").Value().toString(), std::to_string(c.remain.size()));
    }
    // Grid 0 belongs to zone 1. One row is the header.
    EXPECT_EQ(f.MSHFlexGrid301[0].Rows() - 1, static_cast<long>(c.remain.size()));
  }
}

TEST_F(DeletionTest, AWrongEntryShowsItsMessageAndDeletesNothing) {
  struct Refusal {
    Deletion deletion;
    int message;
    const char* boxA;  // the boxes afterwards
    const char* boxB;
  };
  // One open dialog takes every case in turn, and the zone's snapshot must stay unchanged after
  // each. A reversed range is the only refusal that leaves its entries in the boxes; the others
  // empty them.
  const std::vector<Refusal> cases = {
      {{"single 0", 5, true, "0", "", {}}, 382, "", ""},
      {{"single 6 of 5", 5, true, "6", "", {}}, 382, "", ""},
      {{"single below 1", 5, true, "0.4", "", {}}, 382, "", ""},
      {{"single negative", 5, true, "-1", "", {}}, 382, "", ""},
      {{"single empty", 5, true, "", "", {}}, 381, "", ""},
      {{"single not a number", 5, true, "x", "", {}}, 381, "", ""},
      {{"range reversed", 5, false, "4", "2", {}}, 367, "4", "2"},
      {{"range end above the count", 5, false, "2", "6", {}}, 382, "", ""},
      {{"range start below 1", 5, false, "0", "3", {}}, 382, "", ""},
      {{"range both empty", 5, false, "", "", {}}, 381, "", ""},
      {{"range end not a number", 5, false, "2", "3x", {}}, 381, "", ""},
  };
  db().readings(1, 5);
  const Strings before = snapshot(1);
  Form9& d = open();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.deletion.name);
    boxes.clear();
    press(d, c.deletion);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().prompt, LoadWResString(c.message));
    EXPECT_EQ(boxes.last().title, "Message!!!");
    EXPECT_EQ(snapshot(1), before);
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(guardedDisabled());
    EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
    if (c.deletion.single) {
      EXPECT_EQ(d.Combo3.Text(), c.boxA);
    } else {
      EXPECT_EQ(d.Combo1.Text(), c.boxA);
      EXPECT_EQ(d.Combo2.Text(), c.boxB);
    }
  }
}

TEST_F(DeletionTest, AZoneWithOneReading) {
  // One reading in zone 1, plus two in zone 2 that must survive the deletion.
  db().readings(1, 1).readings(2, 2);
  Form9& d = open();
  EXPECT_FALSE(d.Combo1.Enabled());
  EXPECT_FALSE(d.Combo2.Enabled());
  EXPECT_FALSE(d.Option2.Enabled());
  EXPECT_TRUE(d.Option2.Value()) << "still selected, though disabled";
  // The single box is filled with the only position there is.
  EXPECT_EQ(d.Combo3.Text(), "1");

  // Delete at once takes the range option, whose boxes are empty.
  d.del.click();
  // The range option is still chosen and its boxes are empty, so Delete answers with the
  // not-a-number message and deletes nothing.
  EXPECT_EQ(prompts(), Strings{LoadWResString(messageIds.notANumber)});
  EXPECT_EQ(dates(1), datesOf({1}));

  d.Option1.click();
  d.Combo3.setText("1");
  d.del.click();
  EXPECT_EQ(dates(1), Strings{});
  EXPECT_FALSE(forms::exists<Form9>());
  // BOF on the reloaded list shows that the main window now holds no reading of the zone.
  EXPECT_TRUE(Form1::instance().Adodc1.Recordset().BOF());
  EXPECT_EQ(dates(2), datesOf({1, 2}));
}

TEST_F(DeletionTest, ZonesBeyondSixteenBitPositions) {
  db().readings(1, 40000);
  Form9& d = open();
  EXPECT_EQ(d.Combo2.List(0), "40000");
  // 32768 to 40000 is 7233 readings. 40000 - 7233 leaves 32767, numbered 1 to 32767. Positions
  // above 32767 are accepted without a message.
  type(d.Combo1, "32768");
  type(d.Combo2, "40000");
  EXPECT_EQ(boxes.count(), 0u);
  d.del.click();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM bloodpresure WHERE Remark = '1'"), 32767);
  EXPECT_EQ(db().count("SELECT MAX(`Number`) FROM bloodpresure WHERE Remark = '1'"), 32767);
}

TEST_F(DeletionTest, TheMainWindowShowsItsOwnZoneAfterATabSwitch) {
  db().readings(1, 5).readings(2, 3);
  Form9& d = open(1);
  Form1& f = Form1::instance();
  // The tab is changed after the dialog has loaded zone 1, so the deletion is on zone 1 while zone
  // 2 is on show.
  f.main3.setTab(1);  // zone 2, while the dialog keeps zone 1
  d.Combo1.setText("1");
  d.Combo2.setText("2");
  d.del.click();
  ASSERT_EQ(boxes.count(), 0u);
  EXPECT_EQ(dates(1), datesOf({3, 4, 5}));
  EXPECT_EQ(numbers(1), upTo(3));
  EXPECT_EQ(dates(2), datesOf({1, 2, 3}));
  // Tab, names, readings list and statistics all show zone 2.
  EXPECT_EQ(f.main3.Tab(), 1);
  EXPECT_EQ(f.fname2.Text(), "Bo");
  EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 3);
  // The list runs highest Number first, so its first record is zone 2's reading 3, dated day 3.
  EXPECT_EQ(f.Adodc1.Recordset().Fields("Date").Value().toString(), "01/03/2001");
  EXPECT_EQ(f.MSHFlexGrid301[1].Rows() - 1, 3);
}

TEST_F(DeletionTest, ARefusedWriteRollsEverythingBackAndKeepsTheDialog) {
  struct Refusal {
    const char* name;
    const char* trigger;
    bool single;
  };
  // Single 1 must give some remaining reading the Number 3 as it renumbers. Range 2-4 must delete
  // the reading numbered 3. Either way RAISE(ABORT) makes that one statement fail partway through.
  const std::vector<Refusal> cases = {
      {"the renumbering", "BEFORE UPDATE ON bloodpresure WHEN NEW.`Number` = 3", true},
      {"a deletion mid-range", "BEFORE DELETE ON bloodpresure WHEN OLD.`Number` = 3", false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    support::FixtureDb& fixture = freshFolder().readings(1, 6);
    const Strings before = snapshot(1);
    Form9& d = open();
    // The trigger is added after the dialog has loaded, so only the deletion meets it.
    fixture.exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    if (c.single) {
      d.Option1.click();
      d.Combo3.setText("1");
    } else {
      d.Combo1.setText("2");
      d.Combo2.setText("4");
    }
    d.del.click();

    EXPECT_EQ(snapshot(1), before);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().prompt.find("refused"), std::string::npos) << boxes.last().prompt;
    EXPECT_EQ(boxes.last().title, "Message!!!");
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(guardedDisabled());
    EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
    // Header plus 6: the dialog, the main list and the statistics grid all show the full zone
    // again.
    EXPECT_EQ(d.MSHFlexGrid1.Rows(), 7) << "the dialog's list holds the zone again";
    EXPECT_EQ(Form1::instance().Adodc1.Recordset().RecordCount(), 6);
    EXPECT_EQ(Form1::instance().MSHFlexGrid301[0].Rows(), 7);

    // Once the database takes it, the same dialog deletes.
    fixture.exec("DROP TRIGGER refuse");
    boxes.clear();
    // The entries are still in the boxes, so the same press now goes through: single 1 leaves days
    // 2 to 6, and range 2-4 leaves days 1, 5 and 6.
    d.del.click();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(dates(1), c.single ? datesOf({2, 3, 4, 5, 6}) : datesOf({1, 5, 6}));
    EXPECT_FALSE(forms::exists<Form9>());
  }
}

// A zone whose Numbers run in list order but with gaps or repeats (as an
// older program may have left them): the readings at the positions go and
// the others are numbered 1, 2, 3, ... in their former order.
TEST_F(DeletionTest, AZoneWithGapsOrRepeatsIsNumberedFromOneAfterwards) {
  // The positions, not the Numbers, choose what goes. In {1, 2, 4, 4, 7, 9}, positions 2 and 3 are
  // days 2 and 3, numbered 2 and 4, and days 1, 4, 5 and 6 are then numbered 1 to 4.
  const std::vector<std::pair<Deletion, std::vector<int>>> cases = {
      {{"range 2-3", 6, false, "2", "3", datesOf({1, 4, 5, 6})}, {1, 2, 4, 4, 7, 9}},
      {{"single 1", 3, true, "1", "", datesOf({2, 3})}, {2, 2, 5}},
  };
  for (const auto& [c, numbered] : cases) {
    SCOPED_TRACE(c.name);
    freshFolder();
    seed(numbered);
    Form9& d = open();
    press(d, c);
    EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(prompts());
    EXPECT_EQ(dates(1), c.remain);
    EXPECT_EQ(numbers(1), upTo(static_cast<int>(c.remain.size())));
    EXPECT_FALSE(forms::exists<Form9>());
  }
}

// Another program deletes, adds or renumbers readings of the zone while the
// dialog is open. The positions then no longer name the readings the list
// showed, so
// the whole deletion fails: nothing of it is written, the handler's guard
// tells why, and the lists show the zone as it stands; the next press works
// on that.
TEST_F(DeletionTest, ReadingsChangedByAnotherProgramFailTheWholeDeletion) {
  struct Change {
    const char* name;
    std::vector<int> numbered;  // the zone's readings, day k numbered numbered[k - 1]
    const char* meanwhile;      // what the other program does
    Deletion deletion;
    Strings remain;  // the dates by Number after the second press
  };
  // On the second press the zone stands as the other program left it. In the swap case the Number
  // order becomes days 1, 5, 3, 4, 2, 6, so position 2 is day 5 and days 1, 3, 4, 2, 6 remain.
  const std::vector<Change> cases = {
      {"a reading after the range deleted", {1, 2, 3, 4, 5, 6},
       "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` = 5",
       {"range 2-3", 6, false, "2", "3", {}}, datesOf({1, 4, 6})},
      {"a reading in the range deleted", {1, 2, 3, 4, 5, 6},
       "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` = 3",
       {"range 2-4", 6, false, "2", "4", {}}, datesOf({1, 6})},
      {"a reading added", {1, 2, 3, 4, 5, 6},
       "INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
       "VALUES (7, '01/07/2001', '8:05 AM', '120', '080', 70, '1', 'Ann', 'Lee')",
       {"single 3", 6, true, "3", "", {}}, datesOf({1, 2, 4, 5, 6, 7})},
      {"two numbers swapped, every count the same", {1, 2, 3, 4, 5, 6},
       "UPDATE bloodpresure SET `Number` = CASE `Number` WHEN 2 THEN 5 ELSE 2 END "
       "WHERE Remark = '1' AND `Number` IN (2, 5)",
       {"single 2", 6, true, "2", "", {}}, datesOf({1, 3, 4, 2, 6})},
      {"a zone with gaps, a reading deleted", {1, 2, 4, 4, 7, 9},
       "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` = 9",
       {"range 2-3", 6, false, "2", "3", {}}, datesOf({1, 4, 5})},
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(c.name);
    freshFolder().readings(2, 3);
    seed(c.numbered);
    Form9& d = open();
    // The change is made outside this program after the dialog has loaded. The test goes on only
    // when the call returns an empty string.
    ASSERT_EQ(support::otherProgramRuns(ownFolder_->database(), c.meanwhile), "");
    const Strings changed = snapshot(1);
    const Strings otherZone = snapshot(2);
    press(d, c.deletion);

    ASSERT_EQ(boxes.count(), 1u);
    // rfind from position 0 returning 0 is a starts-with test on the prompt.
    EXPECT_EQ(boxes.last().prompt.rfind("Run-time error -2147217864: ", 0), 0u) << boxes.last().prompt;
    EXPECT_EQ(boxes.last().title, "Message!!!");
    EXPECT_EQ(snapshot(1), changed) << "nothing of the deletion is written";
    EXPECT_EQ(snapshot(2), otherZone);
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(guardedDisabled());
    EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
    // Header aside, the dialog's list matches the zone as the other program left it, not the count
    // that was loaded first.
    EXPECT_EQ(d.MSHFlexGrid1.Rows() - 1, static_cast<long>(changed.size()));
    EXPECT_EQ(Form1::instance().Adodc1.Recordset().RecordCount(), static_cast<long>(changed.size()));

    boxes.clear();
    // The same entries pressed again now apply to the reloaded zone and go through.
    press(d, c.deletion);
    EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(prompts());
    EXPECT_EQ(dates(1), c.remain);
    EXPECT_EQ(numbers(1), upTo(static_cast<int>(c.remain.size())));
    EXPECT_FALSE(forms::exists<Form9>());
  }
}

// ---- Closing and failures of the launch ----------------------------------------------

TEST_F(Form9Test, ClosingGivesTheButtonsBackAndReopeningStartsAfresh) {
  db().readings(1, 5);
  Form9& first = open();
  type(first.Combo3, "3");
  // Closed by the window itself rather than with Delete, so nothing is deleted and the guarded
  // buttons must come back.
  first.widget()->close();
  EXPECT_FALSE(dialogOpen());
  EXPECT_TRUE(guardedEnabled());
  EXPECT_EQ(dates(1).size(), 5u);
  // Lets the events that the close queued run before the dialog is asked for again.
  forms::processEvents();

  Form1::instance().del1.click();
  Form9& second = Form9::instance();
  // The new dialog has the range option chosen and an empty Combo3, not the "3" that was typed
  // into the closed one.
  EXPECT_TRUE(second.Option2.Value());
  EXPECT_EQ(second.Combo3.Text(), "");
  EXPECT_TRUE(guardedDisabled());
}

// Opening and closing the dialog on a large zone leaves the program's
// resident memory where it was: its lists hold no copy of the positions.
TEST_F(Form9Test, ClosingGivesTheMemoryOfALargeZoneBack) {
  constexpr long kReadings = 100000;
  db().readings(1, kReadings);
  Form1& f = start();
  const auto residentMiB = [] {
    // The second field of statm is resident pages. Multiplying by the page size and dividing by
    // 1024 twice gives MiB.
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  };
  const auto openAndClose = [&] {
    f.del1.click();
    Form9& d = Form9::instance();
    // Combo2 counts down, so its first entry is the count. Combo1 counts up, so its last entry is
    // the count. repaint draws the lists before the close.
    ASSERT_EQ(d.Combo2.ListCount(), kReadings);
    EXPECT_EQ(d.Combo2.List(0), std::to_string(kReadings));
    EXPECT_EQ(d.Combo1.List(kReadings - 1), std::to_string(kReadings));
    d.widget()->repaint();
    d.widget()->close();
    forms::processEvents();
  };
  f.widget()->repaint();
  // The baseline is taken after the main window has painted and its events have run, so its own
  // first drawing is not counted as growth.
  forms::processEvents();
  const double before = residentMiB();
  // Three rounds, so memory kept on each open would add up well past the 10 MiB margin.
  for (int i = 0; i < 3; ++i) openAndClose();
#ifndef __SANITIZE_ADDRESS__  // its allocator holds freed memory back on purpose
  EXPECT_LT(residentMiB() - before, 10.0);
#else
  (void)before;
#endif
  EXPECT_TRUE(guardedEnabled());
}

TEST_F(Form9Test, AFailingLoadGivesTheButtonsBack) {
  db().readings(1, 5);
  Form1& f = start();
  // The table is renamed after start, so the main window has loaded and only the dialog's load
  // meets the missing table.
  db().exec("ALTER TABLE bloodpresure RENAME TO readings_elsewhere");
  f.del1.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_NE(boxes.last().prompt.find("Run-time error"), std::string::npos);
  EXPECT_FALSE(dialogOpen());
  EXPECT_TRUE(guardedEnabled());
}

// ---- The layout -------------------------------------------------------------------------

// Nothing of a caption is cut off, in every language: each captioned
// control is at least as large as its text needs. With TENSIWIN_SHOTS
// naming a folder, the dialog is also saved there as a picture.
TEST_F(Form9Test, CaptionsFitInEveryLanguage) {
  struct Language {
    const char* mode;
    const char* lang;
    const char* name;
  };
  // Each language gets its own fresh folder, language mode and system locale.
  for (const Language& l : std::vector<Language>{{"2", "en_US.UTF-8", "en"},
                                                 {"1", "zh_TW.UTF-8", "zh-TW"},
                                                 {"1", "zh_CN.UTF-8", "zh-CN"}}) {
    SCOPED_TRACE(l.name);
    freshFolder().readings(1, 300);
    // Long names in both scripts widen the name boxes, and 300 readings put three-digit entries in
    // the lists.
    data().exec("UPDATE Pateintdata SET FirstName = '王小明王小明', LastName = 'Abcdefghijkl' WHERE PatientID = 1");
    ownFolder_->writeLanguageMode(l.mode);
    support::SystemLanguage language(l.lang);
    Form9& d = open();
    // Three-digit text in the boxes, so their width is checked with real entries in them.
    d.Combo2.setText("300");
    d.Combo3.setText("288");
    QWidget* window = d.widget();
    forms::processEvents();
    EXPECT_GE(window->width(), window->minimumSizeHint().width());
    EXPECT_GE(window->height(), window->minimumSizeHint().height());
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) &&
          !qobject_cast<QLineEdit*>(w))
        continue;
      // Hidden widgets, widgets without a parent, and the line edit inside an editable combo box
      // are skipped. The combo box itself is measured.
      if (w->isHidden() || w->parent() == nullptr || qobject_cast<QComboBox*>(w->parent())) continue;
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(w)) {
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
      }
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << button->text().toStdString();
      }
    }
    // The group box's title is not a child widget, so its width is checked on its own.
    auto* frame = qobject_cast<QGroupBox*>(d.Frame2.widget());
    EXPECT_GE(frame->width(), frame->fontMetrics().horizontalAdvance(frame->title()));
    // Pictures are saved only when the variable is set and not empty. They go under one file name
    // per language.
    if (const char* shots = std::getenv("TENSIWIN_SHOTS"); shots && *shots)
      window->grab().save(QDir(shots).filePath(QString("delete-dialog-%1.png").arg(l.name)), "PNG");
  }
}

}  // namespace
