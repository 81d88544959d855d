// The four navigation buttons of the readings list.
#include <gtest/gtest.h>

#include <QTableView>

#include "Probe.h"
#include "support/MainWindowTest.h"

namespace {

class NavigationTest : public support::MainWindowTest {
 protected:
  // Stores readings numbered 1 to readings through db() before start() opens the database. With 0
  // the list starts empty.
  Form1& startWith(int readings) {
    for (int n = 1; n <= readings; ++n) {
      support::Reading r;
      r.number = n;
      db().reading(r);
    }
    return start();
  }
  // The 1-based position of the readings list, the record set behind Adodc1.
  static long position(Form1& f) { return f.Adodc1.Recordset().AbsolutePosition(); }
  // Any letter other than 'F', 'P' or 'N' gives last1, so 'L' is a convention of the cases rather
  // than a checked value.
  static forms::CommandButton& button(Form1& f, char which) {
    switch (which) {
      case 'F': return f.first1;
      case 'P': return f.previous1;
      case 'N': return f.next1;
      default: return f.last1;
    }
  }
};

TEST_F(NavigationTest, ButtonsMoveTheListAndStopAtItsEnds) {
  struct Case {
    int readings;
    long from;  // 1-based row the list stands on first
    char button;
    long to;
  };
  // The cases include the ends: on row 5 of 5, Next stays on 5, and on row 1, Previous stays on 1.
  // Afterwards neither BOF nor EOF may hold.
  const std::vector<Case> cases = {
      {5, 3, 'N', 4}, {5, 5, 'N', 5}, {5, 3, 'P', 2}, {5, 1, 'P', 1}, {5, 3, 'F', 1}, {5, 3, 'L', 5},
      {2, 2, 'F', 1}, {2, 1, 'L', 2}, {1, 1, 'F', 1}, {1, 1, 'P', 1}, {1, 1, 'N', 1}, {1, 1, 'L', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.readings) + " readings, row " + std::to_string(c.from) + ", " + c.button);
    // Each case gets its own process and data folder, so readings from the previous case cannot
    // carry over. The fixture is filled before start() opens the database.
    freshProcess();
    support::TempDataFolder own;
    support::FixtureDb fixture(own.database());
    for (int n = 1; n <= c.readings; ++n) {
      support::Reading r;
      r.number = n;
      fixture.reading(r);
    }
    Form1& f = start();
    f.Adodc1.Recordset().setAbsolutePosition(c.from);
    button(f, c.button).click();
    EXPECT_EQ(position(f), c.to);
    EXPECT_FALSE(f.Adodc1.Recordset().BOF() || f.Adodc1.Recordset().EOF());
    // Grid rows are 0-based, so record position 4 must be table row 3. This checks that the grid
    // follows the record set.
    EXPECT_EQ(qobject_cast<QTableView*>(f.DataGrid301[0].widget())->currentIndex().row(), c.to - 1);
  }
  // Over all twelve cases, no message box may appear.
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(NavigationTest, AnEmptyZoneLeavesEveryButtonWithoutEffect) {
  Form1& f = startWith(0);
  for (char b : {'F', 'P', 'N', 'L'}) {
    button(f, b).click();
    // With no readings, the record set stays both BOF and EOF after every button, and no box
    // appears.
    EXPECT_TRUE(f.Adodc1.Recordset().BOF());
    EXPECT_TRUE(f.Adodc1.Recordset().EOF());
  }
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(NavigationTest, ButtonsAreNeverGuarded) {
  Form1& f = startWith(3);
  // After guardedButtons(false, true), Next still moves from the start position 1 to 2. First,
  // Previous, Last and print1 also stay enabled.
  f.guardedButtons(false, true);
  f.next1.click();
  EXPECT_EQ(position(f), 2);
  EXPECT_TRUE(f.first1.Enabled() && f.previous1.Enabled() && f.last1.Enabled() && f.print1.Enabled());
}

}  // namespace
