// The zone-name editor: its load, the checks of a save, the rename of the
// zone's readings and its user row, and how it leaves the main window.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <QWidget>
#include <sqlite3.h>

#include <functional>

#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "support/MainWindowTest.h"
#include "views/Form3.h"

namespace {

using com::Variant;
using support::Reading;
using WModule::LoadWResString;

// Each test runs against a database seeded with three zone users through the virtual users(). The
// helpers open the editor on a zone, type into its two boxes, and read back what was stored, so a
// test can compare the screen with the tables.
class Form3Test : public support::MainWindowTest {
 protected:
  // The base set-up runs before users() seeds the rows. users() is called virtually, so a derived
  // fixture's override alone decides which user rows exist.
  void SetUp() override {
    MainWindowTest::SetUp();
    users();
  }
  // Zone n's user row has PatientID n, which userRow() looks up. Zone 3's last name is an empty
  // text, not Null, which keeps it readable.
  virtual void users() { db().patient(1, "Ann", "Lee").patient(2, "Bo", "Ma").patient(3, "Cy", ""); }

  // The names are Variants so a test can store Null in either one. Fields not set here keep the
  // defaults of Reading.
  void reading(int zone, int number, Variant first, Variant last) {
    Reading r;
    r.zone = zone;
    r.number = number;
    r.firstName = std::move(first);
    r.lastName = std::move(last);
    db().reading(r);
  }

  // Starts the program, shows the zone and opens the editor.
  Form3& open(int zone = 1) {
    // Tabs count from 0, so zone 3 is tab 2. For zone 1 the tab that start() leaves is used as it
    // stands.
    Form1& f = start();
    if (zone != 1) f.main3.setTab(zone - 1);
    f.EDIT1.click();
    return Form3::instance();
  }

  // Returns the same editor so a call can chain straight into a click, as in type(e, "Anna",
  // "Kim").save2.click().
  Form3& type(Form3& e, const std::string& first, const std::string& last) {
    e.fname1.setText(first);
    e.lname1.setText(last);
    return e;
  }

  // FirstName|LastName of a zone's readings by Number.
  std::vector<std::string> readingNames(int zone) {
    // Remark holds the zone number as text, so the zone is matched as a string. A Null name prints
    // as "<null>" to tell it apart from an empty text, and ordering by Number keeps the comparison
    // stable.
    std::vector<std::string> names;
    for (const auto& row : db().rows("SELECT FirstName, LastName FROM bloodpresure WHERE Remark = '" +
                                     std::to_string(zone) + "' ORDER BY `Number`"))
      names.push_back((row[0].isNull() ? "<null>" : row[0].toString()) + "|" +
                      (row[1].isNull() ? "<null>" : row[1].toString()));
    return names;
  }
  std::vector<std::string> userRow(int zone) {
    // With no row the result is empty, which a test can tell apart from a row whose names are both
    // empty.
    const auto rows = db().rows("SELECT FirstName, LastName FROM Pateintdata WHERE PatientID = " + std::to_string(zone));
    if (rows.empty()) return {};
    return {rows[0][0].toString(), rows[0][1].toString()};
  }
  // Counts the editor as open only while its form exists and is shown, so both an unloaded editor
  // and a hidden one count as closed.
  bool editorOpen() { return forms::exists<Form3>() && Form3::instance().Visible(); }
};

// Each zone gets a fresh process, so every opening loads from the start. Person1 shows "3"
// whichever zone is open.
TEST_F(Form3Test, OpensOnTheZoneOnShowWithItsStoredNames) {
  struct Case {
    int zone;
    std::string first, last;
  };
  for (const Case& c : std::vector<Case>{{1, "Ann", "Lee"}, {2, "Bo", "Ma"}, {3, "Cy", ""}}) {
    SCOPED_TRACE(c.zone);
    freshProcess();
    Form3& e = open(c.zone);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(e.Caption(), "Edit");
    EXPECT_EQ(e.Frame1.Caption(), "Basic Data");
    EXPECT_EQ(e.zoneno2.Caption(), std::to_string(c.zone));
    EXPECT_EQ(e.zoneno1.Text(), std::to_string(c.zone));
    EXPECT_EQ(e.Person1.Text(), "3");
    EXPECT_EQ(e.fname1.Text(), c.first);
    EXPECT_EQ(e.lname1.Text(), c.last);
    EXPECT_TRUE(e.save2.Visible());
    EXPECT_FALSE(e.save1.Visible());
    EXPECT_TRUE(e.Cancel1.Visible());
    EXPECT_TRUE(e.fname1.HasFocus());
    EXPECT_TRUE(guardedDisabled());
  }
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Form3Test, CaptionsComeFromTheStringTable) {
  Form3& e = open();
  EXPECT_EQ(e.save1.Caption(), "Save");
  EXPECT_EQ(e.Cancel1.Caption(), "Cancel");
  EXPECT_EQ(e.save2.Caption(), "save");
  EXPECT_EQ(e.lname.Caption(), "  Last Name");
  EXPECT_EQ(e.fname.Caption(), "  First Name");
  EXPECT_EQ(e.Zoneno.Caption(), "Zone No.");
}

// Zone 1's last name is Null and zone 2 has no user row. These are the two cases whose names the
// editor cannot read.
class Form3UnreadableTest : public Form3Test {
  void users() override {
    db().patient(1, "Ann", Variant::null()).patient(3, "Cy", "");  // no row for zone 2
  }
};

// In both cases the editor swaps save2 for save1 and leaves both boxes blank rather than showing
// part of a name.
TEST_F(Form3UnreadableTest, ANameThatCannotBeReadGivesTheOtherSaveAndEmptyBoxes) {
  for (int zone : {1, 2}) {
    SCOPED_TRACE(zone);
    freshProcess();
    Form3& e = open(zone);
    EXPECT_TRUE(e.save1.Visible());
    EXPECT_FALSE(e.save2.Visible());
    EXPECT_EQ(e.fname1.Text(), "");
    EXPECT_EQ(e.lname1.Text(), "");
  }
}

// Without a row for the zone, save1 shows one message and inserts nothing: the table keeps its two
// rows and the typed name is found nowhere.
TEST_F(Form3UnreadableTest, SaveWithoutAZoneRowWritesNothingAndStaysOpen) {
  Form3& e = open(2);
  type(e, "Dan", "Wu").save1.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, LoadWResString(strings::textIds.message.zoneUnreadable));
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(boxes.last().style, 48);
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM Pateintdata"), 2) << "no row is added";
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM Pateintdata WHERE FirstName = 'Dan'"), 0);
  EXPECT_TRUE(editorOpen());
  EXPECT_TRUE(guardedDisabled());
}

TEST_F(Form3UnreadableTest, SaveOneWritesTheZoneRowFoundByItsPatientId) {
  reading(1, 1, "Ann", "");
  Form1& f = start();
  // The main window's boxes are set to the names the single reading carries, Ann and an empty
  // text. The rename below then reaches that reading even though the stored last name is Null.
  f.lname2.setText("");  // the names the readings carry
  f.EDIT1.click();
  Form3& e = Form3::instance();
  type(e, "Anna", "Kim").save1.click();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(userRow(1), (std::vector<std::string>{"Anna", "Kim"}));
  EXPECT_EQ(userRow(3), (std::vector<std::string>{"Cy", ""}));
  EXPECT_EQ(readingNames(1), std::vector<std::string>{"Anna|Kim"});
}

// One row of the name-check table. message is a string-table id loaded through LoadWResString, and
// focusFirst says which box must hold focus after a refusal.
struct NameCheck {
  const char* name;
  std::string first, last;
  int message;             // 0: accepted
  std::string firstAfter;  // the boxes after a refused save (save2: stored names back)
  std::string lastAfter;
  bool focusFirst;
};

TEST_F(Form3Test, NamesAreCheckedBeforeAnythingIsWritten) {
  const std::string twelve = "Abcdefghijkl", thirteen = "Abcdefghijklm";
  const std::string chinese12 = "王小明王小明王小明王小明", chinese13 = chinese12 + "王";
  // The limit is 12 characters: 12 pass and 13 are refused, for Latin and Chinese text alike.
  // After a refused save2, the refused box gets the stored name back and the other keeps what was
  // typed. When both names are too long, only the first name is reported and restored. Blanks
  // alone are accepted and stored as typed.
  const std::vector<NameCheck> cases = {
      {"empty first name", "", "Kim", 377, "", "Kim", true},
      {"first name too long", thirteen, "Kim", 378, "Ann", "Kim", true},
      {"last name too long", "Anna", thirteen, 378, "Anna", "Lee", false},
      {"both too long: only the first is reported", thirteen, thirteen, 378, "Ann", thirteen, true},
      {"13 Chinese characters", chinese13, "", 378, "Ann", "", true},
      {"12 characters", twelve, twelve, 0, "", "", false},
      {"12 Chinese characters", chinese12, "", 0, "", "", false},
      {"blanks only", "   ", "", 0, "", "", false},
  };
  for (const NameCheck& c : cases) {
    SCOPED_TRACE(c.name);
    freshProcess();
    boxes.clear();
    Form3& e = open();
    type(e, c.first, c.last).save2.click();
    // On a refusal the stored row must still read Ann|Lee and the editor must stay open. On
    // acceptance the typed names are stored and the editor closes.
    if (c.message) {
      ASSERT_EQ(boxes.count(), 1u);
      EXPECT_EQ(boxes.last().prompt, LoadWResString(c.message));
      EXPECT_EQ(e.fname1.Text(), c.firstAfter);
      EXPECT_EQ(e.lname1.Text(), c.lastAfter);
      EXPECT_EQ(c.focusFirst ? e.fname1.HasFocus() : e.lname1.HasFocus(), true);
      EXPECT_EQ(userRow(1), (std::vector<std::string>{"Ann", "Lee"}));
      EXPECT_TRUE(editorOpen());
    } else {
      EXPECT_EQ(boxes.count(), 0u);
      EXPECT_EQ(userRow(1), (std::vector<std::string>{c.first, c.last}));
      EXPECT_FALSE(editorOpen());
    }
  }
}

// With save1 a refused box is emptied rather than refilled, the other box keeps its text, and each
// refusal gives one message.
TEST_F(Form3UnreadableTest, SaveOneEmptiesARefusedBox) {
  Form3& e = open(1);
  type(e, "Abcdefghijklm", "Kim").save1.click();
  EXPECT_EQ(e.fname1.Text(), "");
  type(e, "Anna", "Abcdefghijklm").save1.click();
  EXPECT_EQ(e.lname1.Text(), "");
  EXPECT_EQ(e.fname1.Text(), "Anna");
  EXPECT_EQ(boxes.count(), 2u);
}

// Only readings of the zone whose names equal the old ones exactly are renamed. A reading whose
// case differs, one with Null in either name, and one in another zone all stay as they were. The
// apostrophe in O'Brien reaches both tables intact.
TEST_F(Form3Test, RenameTakesTheReadingsThatCarryTheOldNames) {
  reading(1, 1, "Ann", "Lee");
  reading(1, 2, "ann", "Lee");  // case differs
  reading(1, 3, "Ann", Variant::null());
  reading(1, 4, Variant::null(), Variant::null());
  reading(1, 5, "Ann", "Lee");
  reading(2, 1, "Ann", "Lee");  // another zone
  Form3& e = open();
  type(e, "Ann", "O'Brien").save2.click();
  ASSERT_EQ(boxes.count(), 0u);
  EXPECT_EQ(readingNames(1), (std::vector<std::string>{"Ann|O'Brien", "ann|Lee", "Ann|<null>", "<null>|<null>",
                                                       "Ann|O'Brien"}));
  EXPECT_EQ(readingNames(2), std::vector<std::string>{"Ann|Lee"});
  EXPECT_EQ(userRow(1), (std::vector<std::string>{"Ann", "O'Brien"}));
  EXPECT_EQ(userRow(2), (std::vector<std::string>{"Bo", "Ma"}));
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM Pateintdata"), 3);
}

// Tab 1 is zone 2. Its caption takes only the first name, while the main window's name boxes and
// its statistics grid show the new names and the zone stays 2.
TEST_F(Form3Test, ASavedRenameUpdatesTheMainWindowAndCloses) {
  reading(2, 1, "Bo", "Ma");
  Form3& e = open(2);
  type(e, "王小明", "Ma").save2.click();
  ASSERT_EQ(boxes.count(), 0u);
  Form1& f = Form1::instance();
  EXPECT_FALSE(editorOpen());
  EXPECT_TRUE(guardedEnabled());
  EXPECT_EQ(f.main3.Tab(), 1);
  EXPECT_EQ(f.main3.TabCaption(1), "王小明") << "the first name alone";
  EXPECT_EQ(f.fname2.Text(), "王小明");
  EXPECT_EQ(f.lname2.Text(), "Ma");
  EXPECT_EQ(readingNames(2), std::vector<std::string>{"王小明|Ma"});
  // The statistics grid shows the readings' new names.
  EXPECT_EQ(f.MSHFlexGrid301[1].TextMatrix(1, 2), "王小明");
  EXPECT_TRUE(com::looseEquals(f.zone, 2));
}

// The triggers are made after the editor opened, so they count only the save's writes. Unchanged
// names update the user row once and no reading.
TEST_F(Form3Test, UnchangedNamesStillRewriteTheRowAndClose) {
  reading(1, 1, "Ann", "Lee");
  Form3& e = open();
  // Counted by triggers of the test's own, made once the program runs.
  db().exec("CREATE TABLE writes (n INTEGER)");
  db().exec("CREATE TRIGGER count_row AFTER UPDATE ON Pateintdata BEGIN INSERT INTO writes VALUES (1); END");
  db().exec("CREATE TRIGGER count_reading AFTER UPDATE ON bloodpresure BEGIN INSERT INTO writes VALUES (2); END");
  e.save2.click();
  EXPECT_EQ(db().column("SELECT n FROM writes"), std::vector<std::string>{"1"});
  EXPECT_FALSE(editorOpen());
  EXPECT_TRUE(guardedEnabled());
}

TEST_F(Form3Test, ASaveThatFailsRollsBackReopensTheListsAndCanBeRetried) {
  struct Case {
    const char* name;
    // Each case sets up its block and returns the call that removes it. Each case uses its own
    // temporary folder and database.
    std::function<std::function<void()>(support::FixtureDb&)> block;  // gives what lifts it again
  };
  const std::vector<Case> cases = {
      {"the database refuses the row",
       [](support::FixtureDb& db) {
         db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Pateintdata BEGIN SELECT RAISE(ABORT, 'refused'); END");
         // The lambda refers to the fixture, which lives to the end of the loop body, after lift()
         // has run.
         return std::function<void()>([&db] { db.exec("DROP TRIGGER refuse"); });
       }},
      {"another program holds the write lock, so the transaction cannot begin",
       [](support::FixtureDb& db) {
         sqlite3* other = nullptr;
         // A second connection's BEGIN IMMEDIATE takes the write lock, so the save cannot begin
         // its transaction. The lift commits and closes that connection.
         sqlite3_open(db.path().c_str(), &other);
         EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         return std::function<void()>([other] {
           sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
           sqlite3_close(other);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshProcess();
    support::TempDataFolder own;
    support::FixtureDb fixture(own.database());
    fixture.patient(1, "Ann", "Lee");
    for (int n = 1; n <= 2; ++n) {
      Reading r;
      r.number = n;
      r.firstName = "Ann";
      r.lastName = "Lee";
      fixture.reading(r);
    }
    Form3& e = open();
    backupEnded();
    const auto lift = c.block(fixture);
    type(e, "Anna", "Kim").save2.click();
    // A failed save gives one message and keeps the editor open. It reloads the main window's
    // record sets and grid, two readings each. Once the block is lifted, both tables show that
    // neither the readings nor the row changed.
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().prompt, LoadWResString(strings::textIds.message.namesNotSaved));
    EXPECT_TRUE(editorOpen());
    EXPECT_TRUE(guardedDisabled());
    // The main window's lists show the zone's readings again.
    Form1& f = Form1::instance();
    EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 2);
    EXPECT_EQ(f.Adodc3.Recordset().RecordCount(), 2);
    EXPECT_EQ(qobject_cast<QTableView*>(f.DataGrid301[0].widget())->model()->rowCount(), 2);
    lift();
    EXPECT_EQ(fixture.column("SELECT FirstName || '|' || LastName FROM bloodpresure ORDER BY `Number`"),
              (std::vector<std::string>{"Ann|Lee", "Ann|Lee"}));
    EXPECT_EQ(fixture.column("SELECT FirstName || '|' || LastName FROM Pateintdata"),
              std::vector<std::string>{"Ann|Lee"});

    // Once the block is gone, the same editor renames the readings and the row together.
    boxes.clear();
    // The retry needs no retyping: the boxes still hold Anna and Kim.
    e.save2.click();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(fixture.column("SELECT FirstName || '|' || LastName FROM bloodpresure ORDER BY `Number`"),
              (std::vector<std::string>{"Anna|Kim", "Anna|Kim"}));
    EXPECT_EQ(fixture.column("SELECT FirstName || '|' || LastName FROM Pateintdata"),
              std::vector<std::string>{"Anna|Kim"});
  }
}

// Another program renames the zone user, row and readings alike, while the
// editor is open. Renaming from the names the editor read would store the
// new name while the readings keep the other program's, so the save stores
// nothing and says why; the next save renames from the names as they stand.
TEST_F(Form3Test, ARenameByAnotherProgramUnderTheEditorStoresNothingAndSaysWhy) {
  reading(1, 1, "Ann", "Lee");
  reading(1, 2, "Ann", "Lee");
  Form3& e = open();
  // The other program renames Ann to Jo in the row and in both readings. An empty result from
  // otherProgramRuns means it succeeded.
  ASSERT_EQ(support::otherProgramRuns(db().path(),
                                      "UPDATE Pateintdata SET FirstName = 'Jo' WHERE PatientID = 1; "
                                      "UPDATE bloodpresure SET FirstName = 'Jo' WHERE Remark = '1'"),
            "");
  type(e, "Anna", "Kim").save2.click();

  ASSERT_EQ(boxes.count(), 1u);
  // rfind with position 0 tests whether the prompt starts with that text.
  EXPECT_EQ(boxes.last().prompt.rfind("Run-time error -2147217864: ", 0), 0u) << boxes.last().prompt;
  EXPECT_EQ(userRow(1), (std::vector<std::string>{"Jo", "Lee"}));
  EXPECT_EQ(readingNames(1), (std::vector<std::string>{"Jo|Lee", "Jo|Lee"}));
  EXPECT_TRUE(editorOpen());
  EXPECT_TRUE(guardedDisabled());

  boxes.clear();
  // The second save renames from Jo|Lee, the names as they now stand, so row and readings change
  // together.
  e.save2.click();
  EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
  EXPECT_FALSE(editorOpen());
  EXPECT_EQ(userRow(1), (std::vector<std::string>{"Anna", "Kim"}));
  EXPECT_EQ(readingNames(1), (std::vector<std::string>{"Anna|Kim", "Anna|Kim"}));
}

// When the readings' update is refused, the user row keeps Ann|Lee as well: the two writes succeed
// or fail together.
TEST_F(Form3Test, AFailedReadingRenameLeavesTheRowAsItWas) {
  reading(1, 1, "Ann", "Lee");
  Form3& e = open();
  db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON bloodpresure BEGIN SELECT RAISE(ABORT, 'refused'); END");
  type(e, "Anna", "Kim").save2.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(userRow(1), (std::vector<std::string>{"Ann", "Lee"}));
  EXPECT_EQ(readingNames(1), std::vector<std::string>{"Ann|Lee"});
}

TEST_F(Form3Test, TheTabCaptionFollowsTheLayout) {
  struct Case {
    Variant userNumber;
    int zone;
    std::function<std::string(Form1&)> caption;
  };
  // The settings' user number picks the layout: 1 uses main1, 2 uses main2, 3 uses main3. The
  // digit in front of the caption is the tab index, so it checks that the main window stays on the
  // edited zone. For example, user number 3 and zone 3 set tab 2 and expect "2Dee".
  const std::vector<Case> cases = {
      {1, 1, [](Form1& f) { return f.main1.TabCaption(0); }},
      {2, 2, [](Form1& f) { return std::to_string(f.main2.Tab()) + f.main2.TabCaption(1); }},
      {3, 3, [](Form1& f) { return std::to_string(f.main3.Tab()) + f.main3.TabCaption(2); }},
  };
  const std::vector<std::string> expected = {"Dee", "1Dee", "2Dee"};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.userNumber.toString());
    freshProcess();
    db().settings(c.userNumber);
    Form1& f = start();
    // Only the chosen layout's tab control is moved, to the zone's tab counting from 0.
    if (c.zone > 1) (c.userNumber.toInteger() == 2 ? f.main2 : f.main3).setTab(c.zone - 1);
    f.EDIT1.click();
    type(Form3::instance(), "Dee", "").save2.click();
    EXPECT_EQ(c.caption(f), expected[i]);
    EXPECT_EQ(f.fname2.Text(), "Dee");
  }
}

// With 5 in the settings, main1 and main2 keep their captions, but main3's first tab still shows
// the saved first name.
TEST_F(Form3Test, AnUnknownZoneCountSetsNoCaptionButReloadTabStillNames) {
  db().settings(5);
  Form1& f = start();
  f.EDIT1.click();
  type(Form3::instance(), "Dee", "").save2.click();
  EXPECT_EQ(f.main1.TabCaption(0), "Zone1");
  EXPECT_EQ(f.main2.TabCaption(0), "Zone1");
  EXPECT_EQ(f.main3.TabCaption(0), "Dee");
}

TEST_F(Form3Test, TheEditorKeepsItsZoneWhenTheMainWindowMoves) {
  reading(1, 1, "Ann", "Lee");
  Form3& e = open(1);
  Form1& f = Form1::instance();
  // The main window moves to zone 3 while the editor is open. The save still writes zone 1 and
  // brings the main window back to tab 0.
  f.main3.setTab(2);
  type(e, "Anna", "Lee").save2.click();
  EXPECT_EQ(userRow(1), (std::vector<std::string>{"Anna", "Lee"}));
  EXPECT_EQ(userRow(3), (std::vector<std::string>{"Cy", ""}));
  EXPECT_EQ(f.main3.Tab(), 0);
  EXPECT_EQ(f.main3.TabCaption(0), "Anna");
  EXPECT_EQ(f.fname2.Text(), "Anna");
}

TEST_F(Form3Test, CancelAndTheCloseBoxLeaveWithoutSaving) {
  // The close box and Cancel are expected to behave alike: no write, and the buttons are given
  // back.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    freshProcess();
    Form3& e = open();
    type(e, "Zed", "Zed");
    if (closeBox)
      e.widget()->close();
    else
      e.Cancel1.click();
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(guardedEnabled());
    EXPECT_EQ(userRow(1), (std::vector<std::string>{"Ann", "Lee"}));
    EXPECT_EQ(Form1::instance().fname2.Text(), "Ann");
  }
}

TEST_F(Form3Test, ReopeningReadsEverythingAgain) {
  Form3& first = open();
  type(first, "Typed", "NotSaved");
  first.Cancel1.click();
  // Queued events run before the editor is opened again, and the reopened editor shows the stored
  // names, not what was typed before Cancel.
  forms::processEvents();
  Form1::instance().EDIT1.click();
  Form3& second = Form3::instance();
  EXPECT_EQ(second.fname1.Text(), "Ann");
  EXPECT_EQ(second.lname1.Text(), "Lee");
  EXPECT_TRUE(second.save2.Visible());
}

}  // namespace
