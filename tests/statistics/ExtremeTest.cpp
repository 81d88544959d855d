// The Maximum and Minimum buttons of the three layouts: the reading shown,
// the messages, and the list each one opens.
#include <functional>

#include "StatisticsFixture.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "texts/SqlTexts.h"

namespace {

using WModule::LoadWResString;
// The message ids whose loaded texts the tests compare with the prompts that messages() collects
// from the message boxes.
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

// The shared start of every list's SQL text for zone 1. A button's text is this head, its value
// condition, and one of the tails below, and the tests compare these texts byte for byte.
const char* const Head =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '1' ) AND ( ";
// Differs from Head only by a second blank before WHERE. Only the maximum-diastolic buttons of
// layouts 1 and 2 build it, and only over all data. MAX302 uses Head.
const char* const HeadTwoBlanks =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1  WHERE ( Remark = '1' ) AND ( ";
// The all-data tail, with a blank before the comma after `Date`desc. The maximum-diastolic buttons
// of layouts 1 and 2 use Order instead.
const char* const OrderSpaced = "' ) ORDER BY `Number`desc, `Date`desc , `Time`desc ";
const char* const Order = "' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ";
// The by-date tail for January 5 to 7, with no blank before its closing parenthesis. Only the
// maximum-diastolic buttons use SpanSpaced.
const char* const Span = "' ) AND ( Date1 Between #01/05/2024# AND #01/07/2024#) ORDER BY `Number`desc, `Date`desc, `Time`desc ";
const char* const SpanSpaced =
    "' ) AND ( Date1 Between #01/05/2024# AND #01/07/2024# ) ORDER BY `Number`desc, `Date`desc, `Time`desc ";

// Holds a table of the twelve extreme buttons, four to a layout, with what each should show, run
// and list over the readings of fiveReadings().
class ExtremeTest : public StatisticsTest {
 protected:
  // A button of zone 1's tab in any layout, with its group's controls.
  struct Button {
    const char* name;
    // The number of zones passed to startLayout.
    int layout;
    // In layouts 2 and 3 the buttons are arrays indexed by tab, and index 0 is zone 1's tab.
    std::function<void(Form1&)> click;
    // Chooses between the systolic and the diastolic controls when group() is called.
    bool systolic;
    // Also picks the list window that window() looks up.
    const char* caption;
    // The expected lastSql and RecordSource after a click with the all-data option, and after a
    // click with the by-date option over January 5 to 7.
    std::string allDataSql, byDateSql;  // for the fixture's extreme value
    // For maximum systolic, 150 is in grid rows 1 (No. 3) and 2 (No. 2), and the boxes get row 2.
    std::vector<std::string> shown;     // Date, Time, Systolic, Diastolic, Pulse over all data
    // The Number column of the list window, e.g. {"3", "2"} for the two 150s. In the span, the
    // minima move to 110 (No. 5) and 85 (No. 2).
    std::vector<std::string> listed, listedByDate;
    // Set only for MAX302 and MIN302. After their no-data-in-range message, the readings list is
    // back on row 1 instead of row 5.
    bool refreshesReadingsAfterNoData = false;
  };

  // Builds a new table on each call. Value conditions carry the number without its leading zero,
  // e.g. '98' and '60' for the stored "098" and "060".
  static std::vector<Button> buttons() {
    const std::string s150 = std::string(Head) + "Systolic1 = '150";
    const std::string s98 = std::string(Head) + "Systolic1 = '98";
    const std::string d95 = std::string(Head) + "Diastolic1 = '95";
    const std::string d60 = std::string(Head) + "Diastolic1 = '60";
    // Grid rows 2 to 4 of fiveReadings(). The boxes drop leading zeros too, so "085" shows as
    // "85".
    const std::vector<std::string> row2{"01/05/2024", "9:00 AM", "150", "85", "72"};
    const std::vector<std::string> row3{"01/05/2024", "7:00 AM", "110", "95", "68"};
    const std::vector<std::string> row4{"01/03/2024", "6:00 PM", "98", "60", "65"};
    // In the span January 5 to 7 the minima are 110 and 85.
    const std::string s110 = std::string(Head) + "Systolic1 = '110";
    // The maxima stay the same in the span: 150 from Nos. 2 and 3, and 95 from No. 5.
    const std::string d85 = std::string(Head) + "Diastolic1 = '85";
    return {
        {"MAX101", 1, [](Form1& f) { f.MAX101.click(); }, true, "Maximum Systolic", s150 + OrderSpaced, s150 + Span,
         row2, {"3", "2"}, {"3", "2"}},
        {"MAX102", 1, [](Form1& f) { f.MAX102.click(); }, false, "Maximum Diastolic",
         std::string(HeadTwoBlanks) + "Diastolic1 = '95" + Order, d95 + SpanSpaced, row3, {"5"}, {"5"}},
        {"MIN101", 1, [](Form1& f) { f.MIN101.click(); }, true, "Minimum Systolic", s98 + OrderSpaced,
         s110 + Span, row4, {"4"}, {"5"}},
        {"MIN102", 1, [](Form1& f) { f.MIN102.click(); }, false, "Minimum Diastolic", d60 + OrderSpaced,
         d85 + Span, row4, {"4"}, {"2"}},
        {"MAX201", 2, [](Form1& f) { f.MAX201[0].click(); }, true, "Maximum Systolic", s150 + OrderSpaced,
         s150 + Span, row2, {"3", "2"}, {"3", "2"}},
        {"MAX202", 2, [](Form1& f) { f.MAX202[0].click(); }, false, "Maximum Diastolic",
         std::string(HeadTwoBlanks) + "Diastolic1 = '95" + Order, d95 + SpanSpaced, row3, {"5"}, {"5"}},
        {"MIN201", 2, [](Form1& f) { f.MIN201[0].click(); }, true, "Minimum Systolic", s98 + OrderSpaced,
         s110 + Span, row4, {"4"}, {"5"}},
        {"MIN202", 2, [](Form1& f) { f.MIN202[0].click(); }, false, "Minimum Diastolic", d60 + OrderSpaced,
         d85 + Span, row4, {"4"}, {"2"}},
        {"MAX301", 3, [](Form1& f) { f.MAX301[0].click(); }, true, "Maximum Systolic", s150 + OrderSpaced,
         s150 + Span, row2, {"3", "2"}, {"3", "2"}},
        {"MAX302", 3, [](Form1& f) { f.MAX302[0].click(); }, false, "Maximum Diastolic", d95 + OrderSpaced,
         d95 + Span, row3, {"5"}, {"5"}, true},
        {"MIN301", 3, [](Form1& f) { f.MIN301[0].click(); }, true, "Minimum Systolic", s98 + OrderSpaced,
         s110 + Span, row4, {"4"}, {"5"}},
        {"MIN302", 3, [](Form1& f) { f.MIN302[0].click(); }, false, "Minimum Diastolic", d60 + OrderSpaced,
         d85 + Span, row4, {"4"}, {"2"}, true},
    };
  }

  // The group's controls on zone 1's tab of the layout.
  struct Group {
    // Which option is set decides whether the button builds the all-data or the by-date SQL text.
    forms::OptionButton *byDate, *allData;
    forms::DTPicker *from, *to;
    // Ordered Date, Time, Systolic, Diastolic, Pulse, the same order as Button::shown.
    std::vector<forms::TextBox*> boxes;
  };
  // i is the tab in layouts 2 and 3 and is ignored in layout 1. Any layout other than 1 or 2 gets
  // layout 3's controls.
  static Group group(Form1& f, int layout, bool systolic, int i = 0) {
    if (layout == 1)
      return systolic ? Group{&f.Option103, &f.Option104, &f.DTPicker103, &f.DTPicker104,
                              {&f.Text123, &f.Text124, &f.Text125, &f.Text126, &f.Text127}}
                      : Group{&f.Option105, &f.Option106, &f.DTPicker105, &f.DTPicker106,
                              {&f.Text133, &f.Text134, &f.Text135, &f.Text136, &f.Text137}};
    if (layout == 2)
      return systolic ? Group{&f.Option203[i], &f.Option204[i], &f.DTPicker203[i], &f.DTPicker204[i],
                              {&f.Text223[i], &f.Text224[i], &f.Text225[i], &f.Text226[i], &f.Text227[i]}}
                      : Group{&f.Option205[i], &f.Option206[i], &f.DTPicker205[i], &f.DTPicker206[i],
                              {&f.Text233[i], &f.Text234[i], &f.Text235[i], &f.Text236[i], &f.Text237[i]}};
    return systolic ? Group{&f.Option303[i], &f.Option304[i], &f.DTPicker303[i], &f.DTPicker304[i],
                            {&f.Text323[i], &f.Text324[i], &f.Text325[i], &f.Text326[i], &f.Text327[i]}}
                    : Group{&f.Option305[i], &f.Option306[i], &f.DTPicker305[i], &f.DTPicker306[i],
                            {&f.Text333[i], &f.Text334[i], &f.Text335[i], &f.Text336[i], &f.Text337[i]}};
  }

  // Runs a check for every button, each on a program started afresh.
  void forEachButton(const std::function<void(const Button&, Form1&, const Group&)>& check) {
    // restart() comes before startLayout, so windows and message boxes left by the previous button
    // cannot be counted for this one.
    for (const Button& b : buttons()) {
      SCOPED_TRACE(b.name);
      restart();
      Form1& f = startLayout(b.layout);
      // The group is always tab 0, which is zone 1.
      check(b, f, group(f, b.layout, b.systolic));
    }
  }

  // Checks exists() before calling instance(), so a list that never opened reads as nullptr. Any
  // caption not matched falls through to Form8.
  static ExtremeListWindow* window(const Button& b) {
    const std::string caption = b.caption;
    if (caption == "Maximum Systolic") return forms::exists<Form4>() ? &Form4::instance() : nullptr;
    if (caption == "Minimum Systolic") return forms::exists<Form6>() ? &Form6::instance() : nullptr;
    if (caption == "Maximum Diastolic") return forms::exists<Form7>() ? &Form7::instance() : nullptr;
    return forms::exists<Form8>() ? &Form8::instance() : nullptr;
  }
};

TEST_F(ExtremeTest, EveryButtonShowsItsReadingAndListsEveryReadingWithItsValue) {
  fiveReadings();
  forEachButton([&](const Button& b, Form1& f, const Group& g) {
    // The other group is filled so the test can see that the button writes only its own five
    // boxes.
    const Group other = group(f, b.layout, !b.systolic);
    fill(other.boxes, "keep");

    b.click(f);
    // boxes counts every message box since restart, so 0 means the click raised none.
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(texts(g.boxes), b.shown);
    EXPECT_EQ(texts(other.boxes), std::vector<std::string>(5, "keep"));
    EXPECT_EQ(Form1Probe::lastSql(f), b.allDataSql);
    EXPECT_EQ(Form1Probe::connectionText(f), db().connectionText());
    ExtremeListWindow* w = window(b);
    ASSERT_TRUE(w && w->Visible());
    EXPECT_EQ(w->Caption(), b.caption);
    EXPECT_EQ(w->Adodc1.RecordSource, b.allDataSql);
    EXPECT_EQ(headers(w->DataGrid1),
              (std::vector<std::string>{"Number", "Date", "Time", "Systolic", "Diastolic", "Pulse"}));
    // Compares against what the SQL itself selects from the fixture, so the window must show
    // exactly the rows of allDataSql.
    EXPECT_EQ(shownRows(*w), selectedRows(b.allDataSql));
    EXPECT_EQ(numbers(shownRows(*w)), b.listed) << "highest Number first, zone 1 only";

    // By date, January 5 to 7.
    g.from->setValue(day(1, 5, 23));
    // The pickers carry hours (Jan 5 23:00 to Jan 7 1:00), but the SQL keeps only the days. No. 3
    // at 7:30 AM on January 7 is still listed.
    g.to->setValue(day(1, 7, 1));
    // Clicking a picker sets the group's by-date option, which the next line asserts.
    g.from->click();
    ASSERT_TRUE(g.byDate->Value());
    b.click(f);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1Probe::lastSql(f), b.byDateSql);
    // The same window object serves both clicks and now shows the by-date rows.
    EXPECT_EQ(window(b), w) << "the open window is re-pointed";
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(shownRows(*w), selectedRows(b.byDateSql));
    EXPECT_EQ(numbers(shownRows(*w)), b.listedByDate);
  });
}

// The extra 150 is No. 6 on January 6, outside January 2 to 5. Only No. 2 qualifies, so its row
// fills the boxes and is the only one listed.
TEST_F(ExtremeTest, WithinASpanTheNewestReadingWithTheValueLeads) {
  fiveReadings();
  reading(1, 6, "01/06/2024", "8:00 AM", "150", "070", 80);  // a third 150, outside the span
  Form1& f = startLayout(1);
  f.Option103.setValue(true);
  f.DTPicker103.setValue(day(1, 2));
  f.DTPicker104.setValue(day(1, 5));
  f.MAX101.click();
  EXPECT_EQ(texts(group(f, 1, true).boxes), (std::vector<std::string>{"01/05/2024", "9:00 AM", "150", "85", "72"}));
  EXPECT_EQ(numbers(shownRows(Form4::instance())), (std::vector<std::string>{"2"}));
}

// First a reversed span raises reversedRange and leaves the boxes untouched. Then an empty span
// raises noDataInRange, blanks the boxes and opens no list.
TEST_F(ExtremeTest, DateSpanMessagesAndTheReadingsListAfterNoData) {
  fiveReadings();
  forEachButton([&](const Button& b, Form1& f, const Group& g) {
    fill(g.boxes, "keep");
    g.byDate->setValue(true);
    f.last1.click();  // the readings list on its last row
    // Row 5 is the baseline that shows whether the no-data case moves the readings list.
    ASSERT_EQ(f.Adodc1.Recordset().AbsolutePosition(), 5);

    g.from->setValue(day(1, 6, 9));
    // Both dates fall on January 6 and only the hours differ (9 then 8), so the order check
    // includes the time of day.
    g.to->setValue(day(1, 6, 8));
    b.click(f);
    // messages() returns every prompt since restart, so the next expectation lists both messages.
    EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.reversedRange)}));
    EXPECT_EQ(texts(g.boxes), std::vector<std::string>(5, "keep"));

    g.to->setValue(day(1, 6, 9));  // January 6 has no reading
    b.click(f);
    EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.reversedRange),
                                                    LoadWResString(messageIds.noDataInRange)}));
    EXPECT_EQ(texts(g.boxes), std::vector<std::string>(5, ""));
    // Only the layout-3 diastolic buttons move the readings list back to row 1.
    EXPECT_EQ(f.Adodc1.Recordset().AbsolutePosition(), b.refreshesReadingsAfterNoData ? 1 : 5);
    EXPECT_EQ(window(b), nullptr) << "no list opens";
  });
}

// The only reading is in zone 2, so zone 1's buttons find nothing, leave the boxes and open no
// list.
TEST_F(ExtremeTest, AZoneWithoutReadingsGivesNoDataAndLeavesTheBoxes) {
  reading(2, 1, "01/02/2024", "8:05 AM", "120", "080", 70);
  forEachButton([&](const Button& b, Form1& f, const Group& g) {
    fill(g.boxes, "keep");
    b.click(f);
    EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.noData)}));
    EXPECT_EQ(texts(g.boxes), std::vector<std::string>(5, "keep"));
    EXPECT_EQ(window(b), nullptr);
  });
}

// Both options are off. With several readings neither click raises a message, changes the boxes or
// opens a list.
TEST_F(ExtremeTest, WithNeitherOptionSeveralReadingsChangeNothing) {
  fiveReadings();
  Form1& f = startLayout(1);
  const Group g = group(f, 1, true);
  fill(g.boxes, "keep");
  g.allData->setValue(false);
  f.MAX101.click();
  f.MIN101.click();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(texts(g.boxes), std::vector<std::string>(5, "keep"));
  EXPECT_FALSE(forms::exists<Form4>() || forms::exists<Form6>());
}

// With a single reading the boxes and list come out even with both options off. Diastolic "080"
// appears as '80' in the SQL text.
TEST_F(ExtremeTest, OneReadingIsShownAndListedWhateverTheOptionsSay) {
  reading(1, 1, "01/02/2024", "8:05 AM", "098", "080", 7);
  Form1& f = startLayout(1);
  const Group g = group(f, 1, false);
  const Group systolic = group(f, 1, true);
  fill(systolic.boxes, "keep");
  const std::vector<std::string> only{"01/02/2024", "8:05 AM", "98", "80", "7"};

  g.allData->setValue(false);
  f.MAX102.click();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(texts(g.boxes), only);
  EXPECT_EQ(texts(systolic.boxes), std::vector<std::string>(5, "keep"));
  ASSERT_TRUE(shown<Form7>());
  // With no option set the button uses the all-data text, including its two-blank head.
  EXPECT_EQ(Form1Probe::lastSql(f), std::string(HeadTwoBlanks) + "Diastolic1 = '80" + Order);

  // By date with the reading outside the span: the all-data list first,
  // then the span's message, which empties the boxes.
  Form7::instance().Unload();
  // The reading is on January 2, outside January 3 to 4.
  g.byDate->setValue(true);
  g.from->setValue(day(1, 3));
  g.to->setValue(day(1, 4));
  f.MAX102.click();
  EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.noDataInRange)}));
  EXPECT_EQ(texts(g.boxes), std::vector<std::string>(5, ""));
  ASSERT_TRUE(shown<Form7>());
  EXPECT_EQ(numbers(shownRows(Form7::instance())), (std::vector<std::string>{"1"}));

  // Inside the span the same click lists it again, by date.
  g.from->setValue(day(1, 2));
  // From January 2 the span contains the reading. The count stays at 1, the earlier message, and
  // the by-date text has one blank and a spaced span.
  f.MAX102.click();
  EXPECT_EQ(boxes.count(), 1u);
  EXPECT_EQ(texts(g.boxes), only);
  EXPECT_EQ(Form1Probe::lastSql(f),
            std::string(Head) +
                "Diastolic1 = '80' ) AND ( Date1 Between #01/02/2024# AND #01/04/2024# ) ORDER BY `Number`desc, "
                "`Date`desc, `Time`desc ");
}

TEST_F(ExtremeTest, AByDateListThatFindsNothingGivesNoDataAndShowsNoWindow) {
  // The grid reads 151.4 as 151, which no Systolic1 text equals.
  reading(1, 1, "01/02/2024", "8:05 AM", "120", "080", 70);
  // The second reading fills the boxes as 151, and the by-date list searches Systolic1 = '151'.
  reading(1, 2, "01/03/2024", "8:05 AM", "151.4", "081", 71);
  Form1& f = startLayout(1);
  const Group g = group(f, 1, true);
  const std::vector<std::string> reading151{"01/03/2024", "8:05 AM", "151", "81", "71"};

  g.byDate->setValue(true);
  g.from->setValue(day(1, 1));
  g.to->setValue(day(1, 3));
  f.MAX101.click();
  EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.noDataInRange)}));
  EXPECT_EQ(texts(g.boxes), reading151);
  EXPECT_FALSE(shown<Form4>());
  // A match at Head's length means the value condition follows the one-blank head directly.
  EXPECT_EQ(Form1Probe::lastSql(f).find("Systolic1 = '151' ) AND"), std::string(Head).size());

  // Over all data the window opens even on an empty list ...
  g.allData->setValue(true);
  // By all data the window opens even though its list is empty.
  f.MAX101.click();
  ASSERT_TRUE(shown<Form4>());
  EXPECT_TRUE(shownRows(Form4::instance()).empty());
  EXPECT_EQ(Form4::instance().Caption(), "Maximum Systolic");

  // ... and one that is open keeps its caption while it lists nothing.
  reading(1, 3, "01/04/2024", "8:05 AM", "160", "082", 72);
  // No. 3 with 160 is now the maximum over all data, so the open window lists it.
  f.MAX101.click();
  ASSERT_EQ(numbers(shownRows(Form4::instance())), std::vector<std::string>{"3"});
  g.byDate->setValue(true);
  // By date (January 1 to 3) the maximum is 151 again. The second noDataInRange brings the count
  // to 2, and the window stays open with its caption and no rows.
  f.MAX101.click();
  EXPECT_EQ(boxes.count(), 2u);
  EXPECT_EQ(texts(g.boxes), reading151);
  EXPECT_TRUE(shown<Form4>());
  EXPECT_EQ(Form4::instance().Caption(), "Maximum Systolic");
  EXPECT_TRUE(shownRows(Form4::instance()).empty());
}

TEST_F(ExtremeTest, EachTabOfLayoutsTwoAndThreeUsesOnlyItsOwnPanel) {
  fiveReadings();
  // This zone-2 reading is zone 2's highest systolic (160) and lowest diastolic (50), so it fills
  // tab 1's boxes.
  reading(2, 6, "01/08/2024", "8:00 AM", "160", "050", 90);
  struct Case {
    int layout;
    std::function<void(Form1&)> click;
    bool systolic;
  };
  const Case cases[] = {
      {2, [](Form1& f) { f.MAX201[1].click(); }, true},  {2, [](Form1& f) { f.MIN202[1].click(); }, false},
      {3, [](Form1& f) { f.MAX301[1].click(); }, true},  {3, [](Form1& f) { f.MIN302[1].click(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    restart();
    Form1& f = startLayout(c.layout);
    (c.layout == 2 ? f.main2 : f.main3).setTab(1);
    // The loop bound is the tab count, 2 or 3. Every other tab is filled and set to by-date to
    // prove the button reads only tab 1.
    for (int i = 0; i < c.layout; ++i) {
      if (i == 1) continue;
      fill(group(f, c.layout, c.systolic, i).boxes, "keep");
      group(f, c.layout, c.systolic, i).byDate->setValue(true);
    }
    c.click(f);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(texts(group(f, c.layout, c.systolic, 1).boxes),
              (std::vector<std::string>{"01/08/2024", "8:00 AM", "160", "50", "90"}));
    // Tab 1 is zone 2, so the SQL text selects Remark = '2'.
    EXPECT_NE(Form1Probe::lastSql(f).find("Remark = '2'"), std::string::npos);
    for (int i = 0; i < c.layout; ++i)
      if (i != 1) {
        EXPECT_EQ(texts(group(f, c.layout, c.systolic, i).boxes), std::vector<std::string>(5, "keep")) << i;
      }
  }
}

// A grid that lists no reading while the readings list has rows, or rows
// none of which can be read: the buttons say there is no data.
TEST_F(ExtremeTest, NoReadableReadingGivesNoData) {
  // Neither reading can be read: "abc" with an empty diastolic, and "40000".
  reading(1, 1, "01/02/2024", "8:05 AM", "abc", "", 70);
  reading(1, 2, "01/03/2024", "8:05 AM", "40000", "080", 70);
  for (bool emptyGrid : {false, true}) {
    SCOPED_TRACE(emptyGrid);
    restart();
    Form1& f = startLayout(1);
    // In the empty-grid case Adodc3's record source is repointed at zone 3, which holds no
    // reading.
    if (emptyGrid) f.Adodc3.RecordSource = sql::statisticsOfZone(3);
    fill(group(f, 1, true).boxes, "keep");
    // AVG101 empties Text113 on no data, while the extreme buttons leave their boxes unchanged.
    f.Text113.setText("keep");
    f.MAX101.click();
    f.MIN102.click();
    f.AVG101.click();
    // Each of the three clicks raises one noData message.
    EXPECT_EQ(messages(), std::vector<std::string>(3, LoadWResString(messageIds.noData)));
    EXPECT_EQ(texts(group(f, 1, true).boxes), std::vector<std::string>(5, "keep"));
    EXPECT_EQ(f.Text113.Text(), "");
    EXPECT_FALSE(forms::exists<Form4>() || forms::exists<Form8>());
  }
}

}  // namespace
