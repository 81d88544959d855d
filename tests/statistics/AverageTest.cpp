// The Average buttons of the three layouts.
#include "StatisticsFixture.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"

namespace {

using WModule::LoadWResString;
// Expected message texts are loaded through these ids, so the checks follow the loaded text and
// not a literal string.
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

class AverageTest : public StatisticsTest {
 protected:
  // The three result boxes of layout one in the order that texts() compares them: systolic,
  // diastolic and pulse averages.
  std::vector<forms::TextBox*> layoutOneBoxes(Form1& f) { return {&f.Text113, &f.Text114, &f.Text115}; }
};

TEST_F(AverageTest, AllDataAndByDateInLayoutOne) {
  fiveReadings();
  Form1& f = startLayout(1);
  const auto results = layoutOneBoxes(f);

  // 628 / 5, 410 / 5, 350 / 5: 125.6 shows as 125.
  f.AVG101.click();
  EXPECT_EQ(texts(results), (std::vector<std::string>{"125", "82", "70"}));

  // A click on a picker selects the by-date option; the span is January 5.
  f.DTPicker101.setValue(day(1, 5, 18));
  f.DTPicker102.setValue(day(1, 5, 6));
  f.DTPicker101.click();
  ASSERT_TRUE(f.Option101.Value());
  ASSERT_FALSE(f.Option102.Value());
  f.AVG101.click();
  // From is January 5 at 18:00 and to is January 5 at 6:00, so the same day still counts as
  // reversed because of the time of day.
  EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.reversedRange)}))
      << "from is later by its time of day";
  // A reversed range writes nothing, so the all-data results from the first click stay in the
  // boxes.
  EXPECT_EQ(texts(results), (std::vector<std::string>{"125", "82", "70"}));

  f.DTPicker101.setValue(day(1, 5, 6));
  f.DTPicker102.setValue(day(1, 5, 6));
  f.AVG101.click();
  // Equal from and to values make a valid one-day span, so no second message is added; the
  // averages cover January 5's readings alone.
  EXPECT_EQ(boxes.count(), 1u);
  EXPECT_EQ(texts(results), (std::vector<std::string>{"130", "90", "70"}));

  // A span over every reading gives the all-data results.
  f.DTPicker101.setValue(day(1, 1));
  f.DTPicker102.setValue(day(1, 31));
  f.AVG101.click();
  EXPECT_EQ(texts(results), (std::vector<std::string>{"125", "82", "70"}));

  // A day without readings between two with readings.
  f.DTPicker101.setValue(day(1, 4));
  f.DTPicker102.setValue(day(1, 4));
  f.AVG101.click();
  EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.reversedRange),
                                                  LoadWResString(messageIds.noDataInRange)}));
  // No data in the range clears the boxes instead of keeping the earlier results.
  EXPECT_EQ(texts(results), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Form1Probe::lastMessageResult(f), "1");

  // Neither option: nothing at all.
  fill(results, "keep");
  f.Option101.setValue(false);
  f.AVG101.click();
  // The count stays at the two messages from before: with no option chosen, the click shows no
  // message and writes no box.
  EXPECT_EQ(boxes.count(), 2u);
  EXPECT_EQ(texts(results), (std::vector<std::string>{"keep", "keep", "keep"}));
}

TEST_F(AverageTest, OnlyLayoutThreeQueriesTheReadingsListAgainAfterNoData) {
  fiveReadings();
  for (int layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    restart();
    Form1& f = startLayout(layout);
    // Layouts two and three keep their controls in arrays; index 0 is the first tab's copy.
    forms::OptionButton& byDate = layout == 1 ? f.Option101 : layout == 2 ? f.Option201[0] : f.Option301[0];
    forms::DTPicker& from = layout == 1 ? f.DTPicker101 : layout == 2 ? f.DTPicker201[0] : f.DTPicker301[0];
    forms::DTPicker& to = layout == 1 ? f.DTPicker102 : layout == 2 ? f.DTPicker202[0] : f.DTPicker302[0];
    byDate.setValue(true);
    from.setValue(day(2, 1));
    to.setValue(day(2, 2));
    // Moves the record set to the last of the five readings before the average runs.
    f.last1.click();
    layout == 1 ? f.AVG101.click() : layout == 2 ? f.AVG201[0].click() : f.AVG301[0].click();
    EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.noDataInRange)}));
    // After the no-data message, only layout three's record set is back at its first row; the
    // other two stay at row 5, where last1 left them.
    EXPECT_EQ(f.Adodc1.Recordset().AbsolutePosition(), layout == 3 ? 1 : 5);
  }
}

TEST_F(AverageTest, AZoneWithoutReadingsGivesNoDataAndEmptiesTheBoxes) {
  reading(2, 1, "01/02/2024", "8:05 AM", "120", "080", 70);
  Form1& f = startLayout(1);
  const auto results = layoutOneBoxes(f);
  fill(results, "keep");
  f.Option101.setValue(true);  // whatever the options say
  f.AVG101.click();
  // A zone with no readings at all gets the plain no-data message, not the in-range one, even
  // though by-date is chosen.
  EXPECT_EQ(messages(), (std::vector<std::string>{LoadWResString(messageIds.noData)}));
  EXPECT_EQ(texts(results), (std::vector<std::string>{"", "", ""}));
}

TEST_F(AverageTest, ReadsTheGridAsTheDatabaseHoldsItNow) {
  reading(1, 1, "01/02/2024", "8:05 AM", "120", "080", 70);
  Form1& f = startLayout(1);
  reading(1, 2, "01/03/2024", "8:05 AM", "125", "085", 75);
  f.AVG101.click();
  // The reading added after start is counted: (120+125)/2 = 122.5, (80+85)/2 = 82.5 and (70+75)/2
  // = 72.5, each cut to a whole number.
  EXPECT_EQ(texts(layoutOneBoxes(f)), (std::vector<std::string>{"122", "82", "72"}));
}

TEST_F(AverageTest, EachTabOfLayoutsTwoAndThreeUsesOnlyItsOwnPanel) {
  fiveReadings();
  for (int layout : {2, 3}) {
    SCOPED_TRACE(layout);
    restart();
    Form1& f = startLayout(layout);
    auto& button = layout == 2 ? f.AVG201 : f.AVG301;
    auto& byDate = layout == 2 ? f.Option201 : f.Option301;
    const auto tabBoxes = [&](int i) -> std::vector<forms::TextBox*> {
      if (layout == 2) return {&f.Text213[i], &f.Text214[i], &f.Text215[i]};
      return {&f.Text313[i], &f.Text314[i], &f.Text315[i]};
    };
    (layout == 2 ? f.main2 : f.main3).setTab(1);
    for (int i = 0; i < layout; ++i)
      if (i != 1) {
        fill(tabBoxes(i), "keep");
        byDate[i].setValue(true);  // another tab's options play no part
      }
    button[1].click();
    // No message appears because tab 1's own by-date option was never set, so it averages all
    // data.
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(texts(tabBoxes(1)), (std::vector<std::string>{"125", "82", "70"}));
    for (int i = 0; i < layout; ++i)
      if (i != 1) {
        EXPECT_EQ(texts(tabBoxes(i)), (std::vector<std::string>{"keep", "keep", "keep"})) << i;
      }
  }
}

}  // namespace
