// The chart window driven through its real controls: opening on zones of
// several sizes, the hour-of-day filter, navigation, the scroll bar, the
// chart cursor dragged with the mouse, and the ways out; and its queries
// run against a database.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#endif

#include "ado/Adodc.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "support/MainWindowTest.h"
#include "support/Memory.h"
#include "texts/SqlTexts.h"
#include "views/Form2.h"
#include "views/Positions.h"

namespace forms {
// A chart point as a failing check prints it.
void PrintTo(const StripPoint& p, std::ostream* os) { *os << std::setprecision(17) << "(" << p.x << ", " << p.y << ")"; }
}  // namespace forms

namespace {

using support::Reading;
using WModule::LoadWResString;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

class Form2Test : public support::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    db().patient(1, "Ann", "Lee").patient(2, "Bo", "").patient(3, "Cy", "");
  }

  // Starts the program on zone 1 and presses "View Chart".
  Form2* open() {
    Form1& f = start();
    f.view1.click();
    settle();
    return forms::exists<Form2>() && Form2::instance().Visible() ? &Form2::instance() : nullptr;
  }
  Form2& openOn(long readings) {
    db().readings(1, readings, "Ann", "Lee");
    Form2* chart = open();
    if (!chart) throw std::runtime_error("the chart window did not open");
    return *chart;
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) forms::processEvents();
  }

  static std::vector<bool> navigation(Form2& c) {
    return {c.first1.Enabled(), c.Command2.Enabled(), c.Command3.Enabled(), c.last1.Enabled()};
  }
  static std::vector<std::string> record(Form2& c) {
    return {c.Text4.Text(), c.Text5.Text(), c.Text6.Text(), c.Text7.Text(), c.Text8.Text(), c.Text9.Text()};
  }
  static std::vector<double> xs(Form2& c, int trace) {
    std::vector<double> x;
    for (const forms::StripPoint& p : c.Strip1.TracePoints(trace)) x.push_back(p.x);
    return x;
  }

  // Picks the hours by their texts as a user would, then "Show data".
  static void showPeriod(Form2& c, const std::string& from, const std::string& to) {
    for (auto [box, text] : {std::pair{&c.Combo3, from}, std::pair{&c.Combo4, to}})
      for (long i = 0; i < box->ListCount(); ++i)
        if (box->List(i) == text) box->pick(i);
    c.Command4.click();
    settle();
  }

  // Drags the chart's cursor with the mouse from where it stands to x.
  static void dragCursor(Form2& c, double x) {
    auto at = [&](double value) {
      const forms::StripPoint p = c.Strip1.pixelAt(value, 100);
      return QPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    };
    QWidget* chart = c.Strip1.widget();
    QTest::mousePress(chart, Qt::LeftButton, {}, at(c.Strip1.CursorPosition()));
    QTest::mouseMove(chart, at((c.Strip1.CursorPosition() + x) / 2));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, at(x));
    settle();
  }
};

TEST_F(Form2Test, AnEmptyZoneOpensNoChartAndGivesTheButtonsBack) {
  EXPECT_EQ(open(), nullptr);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "No Data!!     ");
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(boxes.last().style, forms::vbExclamation);
  EXPECT_TRUE(guardedEnabled());
}

TEST_F(Form2Test, OpensOnTheZoneWithItsCaptionsNamesAndHourLists) {
  Form2& c = openOn(3);
  EXPECT_EQ(c.Caption(), "View Chart");
  EXPECT_TRUE(guardedDisabled());
  EXPECT_EQ(c.Text1.Text(), "1");
  EXPECT_FALSE(c.Text1.Visible());
  EXPECT_EQ(c.Text2.Text(), "Ann");
  EXPECT_EQ(c.Text3.Text(), "Lee");
  EXPECT_EQ(c.Command4.Caption(), "Show data");
  EXPECT_EQ(c.Option3.Caption(), "Show All Readings");
  EXPECT_EQ(c.Option4.Caption(), "Reading Data by Time Period");
  EXPECT_EQ(c.Label11.Caption(), "to");
  EXPECT_EQ(c.Label2.Caption(), "Previous");
  EXPECT_EQ(c.Label1.Caption(), "Next");
  EXPECT_EQ(c.Label3.Caption(), "Data No.");
  EXPECT_EQ(c.Label10.Caption(), "Pulse");
  EXPECT_EQ(c.print1.Caption(), "Print");
  EXPECT_EQ(c.Command1.Caption(), "Return");
  EXPECT_EQ(c.Label5.Caption(), "User Name");
  EXPECT_TRUE(c.Option3.Value());
  EXPECT_FALSE(c.Option4.Value());
  EXPECT_EQ(c.Combo3.ListCount(), 24);
  EXPECT_EQ(c.Combo4.ListCount(), 24);
  EXPECT_EQ(c.Combo3.List(0), "12 AM");
  EXPECT_EQ(c.Combo4.List(23), "12 AM");
  EXPECT_EQ(c.Combo3.Text(), "12 AM");
  EXPECT_EQ(c.Combo4.Text(), "  1 AM");
  EXPECT_EQ(c.Strip1.TraceCount(), 3);
  EXPECT_EQ(c.Strip1.CursorPosition(), 1);
  EXPECT_EQ(record(c), (std::vector<std::string>{"1", "01/01/2001", "8:13 AM", "127", "061", "58"}));
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Form2Test, TheFirstPlotAndItsRangeForZonesOfSeveralSizes) {
  struct Case {
    long readings;
    double extent;
    int scrollValue, scrollMax;
    double limits;  // 0: not set
  };
  const Case cases[] = {
      {1, 10.1, 0, 90, 0},   {9, 10.1, 0, 90, 0},     {10, 15, 5, 90, 0},        {11, 15, 5, 90, 0},
      {99, 105, 95, 95, 0},  // the value 95 above the design maximum: the maximum is raised to hold it
      {101, 105, 95, 95, 105}, {150, 155, 145, 145, 155},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.readings);
    freshProcess();
    db().exec("DELETE FROM bloodpresure");
    Form2& c = openOn(k.readings);
    EXPECT_EQ(c.MSHFlexGrid1.Rows(), k.readings + 1);
    EXPECT_EQ(c.Strip1.XExtent(), k.extent);
    EXPECT_EQ(c.Strip1.XStart(), 0);
    EXPECT_EQ(c.FlatScrollBar1.Value(), k.scrollValue);
    EXPECT_EQ(c.FlatScrollBar1.Max(), k.scrollMax);
    EXPECT_EQ(c.Strip1.XLimits(0), k.limits);
    EXPECT_EQ(c.Strip1.XLimits(2), k.limits);
    if (k.readings == 1) {
      EXPECT_EQ(c.Strip1.SeriesMode(), 0);
      EXPECT_EQ(xs(c, 2), (std::vector<double>{1.0, 1.0, 1.05, 1.05, 1.0}));
      EXPECT_EQ(c.Strip1.TracePoints(0)[1].y, 128) << "systolic 127 + 1";
    } else {
      EXPECT_EQ(c.Strip1.SeriesMode(), 2);
      for (int t = 0; t < 3; ++t) ASSERT_EQ(c.Strip1.TracePoints(t).size(), size_t(k.readings));
      EXPECT_EQ(c.Strip1.TracePoints(1).back(), (forms::StripPoint{double(k.readings), c.Strip1.TracePoints(1).back().y}));
    }
  }
}

TEST_F(Form2Test, AZoneBeyond32767ReadingsDrawsLikeASmallOne) {
  Form2& c = openOn(40000);
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(c.Strip1.TracePoints(0).size(), 40000u);
  EXPECT_EQ(c.Strip1.XExtent(), 40005);
  EXPECT_EQ(c.FlatScrollBar1.Value(), 39995);
  c.last1.click();
  EXPECT_EQ(c.Strip1.CursorPosition(), 40000);
  EXPECT_EQ(c.Text4.Text(), "40000");
}

// The chart window on 100,000 readings whose systolic values cycle through
// 90 to 179: some 180 readings fall on each pixel column, a whole cycle, so
// the systolic band is solid from 105 to 175 mmHg on every column.
TEST_F(Form2Test, TheDenseSystolicTraceIsSolidOnEveryPixelColumn) {
  Form2& c = openOn(100000);
  const QImage image = c.Strip1.widget()->grab().toImage();
  const forms::StripPoint top = c.Strip1.pixelAt(1, 175), bottom = c.Strip1.pixelAt(100000, 105);
  int columns = 0;
  std::vector<int> broken;
  for (int x = static_cast<int>(std::ceil(top.x)) + 1; x < static_cast<int>(bottom.x) - 1; ++x) {
    ++columns;
    for (int y = static_cast<int>(std::ceil(top.y)); y <= static_cast<int>(bottom.y); ++y) {
      const QColor p = image.pixelColor(x, y);
      if (!(p.red() > 150 && p.green() < 110 && p.blue() < 110)) {
        broken.push_back(x);
        break;
      }
    }
  }
  EXPECT_GT(columns, 400);
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << columns << " columns with a gap, the first at x = "
                              << broken.front();
}

TEST_F(Form2Test, ACellThatIsNoNumberLeavesAGapInItsTraceOnly) {
  for (int i = 1; i <= 3; ++i) {
    Reading r;
    r.number = i;
    r.firstName = "Ann";
    r.lastName = "Lee";
    if (i == 2) r.systolic = "E1";
    db().reading(r);
  }
  Form2* c = open();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(xs(*c, 0), (std::vector<double>{1, 3}));
  EXPECT_EQ(xs(*c, 1), (std::vector<double>{1, 2, 3}));
}

// The chart reads the cells it plots as the record set holds them; each
// value must still be the value of the cell's text as the grid shows it,
// for every kind of cell: integers, reals and texts that are numbers in any
// form the text is read in, texts that are none, blanks and Null.
TEST_F(Form2Test, EachPlottedValueIsTheValueOfItsCellsText) {
  using com::Variant;
  const Variant null = Variant::null();
  // Systolic and Diastolic are stored as texts, Pulse as a number where the
  // value is one.
  const std::vector<Variant> systolic = {"120", "080", " 95 ", "\t97", "1.5", "-7", "+8", "&H10", "1e3", "1D2",
                                         "E1", "", "12abc", "999999999999999", "12345678901234567890", "-0",
                                         "1,5", "  ", null, "0000000000000000000042"};
  const std::vector<Variant> diastolic = {"061", "01/02/2024", null, "60", ".5", "5.", "1e999", "0x10", "4 2", "&O17",
                                          "61", "62", "63", "64", "65", "66", "67", "68", "69", "70"};
  const std::vector<Variant> pulse = {70, "080", 2.5, 0.1, 1e300, 9007199254740993LL, -5, "abc", null, 0,
                                      -0.0, 1.0 / 3, 123456789012.25, "7.0", 71, 72, 73, 74, 75, 76};
  for (size_t i = 0; i < systolic.size(); ++i)
    db().exec("INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, "
              "LastName) VALUES (?, '01/02/2024', '8:00 AM', ?, ?, ?, '1', 'Ann', 'Lee')",
              {Variant(static_cast<long long>(i + 1)), systolic[i], diastolic[i], pulse[i]});
  Form2* c = open();
  ASSERT_NE(c, nullptr);
  const int columns[] = {sql::gridColumn(sql::ChartFields.systolic), sql::gridColumn(sql::ChartFields.diastolic),
                         sql::gridColumn(sql::ChartFields.pulse)};
  for (int trace = 0; trace < 3; ++trace) {
    SCOPED_TRACE(trace);
    std::vector<forms::StripPoint> fromText;
    for (long row = 1; row < c->MSHFlexGrid1.Rows(); ++row)
      if (const auto v = views::numberValue(c->MSHFlexGrid1.TextMatrix(row, columns[trace])); v && std::isfinite(*v))
        fromText.push_back({static_cast<double>(row), *v});
    EXPECT_EQ(c->Strip1.TracePoints(trace), fromText);
  }
  // The cases reach the paths they are meant for.
  EXPECT_EQ(c->Strip1.TracePoints(0).size(), 14u);
  EXPECT_EQ(c->Strip1.TracePoints(0)[7], (forms::StripPoint{8, 16}));   // "&H10"
  EXPECT_EQ(c->Strip1.TracePoints(2)[5], (forms::StripPoint{6, 9007199254740992.0}));
}

// Readings at chosen times of the day: 1 at midnight, 2 at 12:30 PM, 3 at
// 1:00 PM, 4 at 1:01 PM, and twelve more in the morning.
class Form2PeriodTest : public Form2Test {
 protected:
  void SetUp() override {
    Form2Test::SetUp();
    const char* times[] = {"12:00 AM", "12:30 PM", "1:00 PM", "1:01 PM"};
    for (int i = 1; i <= 16; ++i) {
      Reading r;
      r.number = i;
      r.time = i <= 4 ? times[i - 1] : "8:" + std::to_string(10 + i) + " AM";
      r.systolic = std::to_string(110 + i);
      r.firstName = "Ann";
      r.lastName = "Lee";
      db().reading(r);
    }
  }
};

TEST_F(Form2PeriodTest, PickingAnHourSelectsThePeriodOptionAndShowDataFiltersByIt) {
  Form2& c = *open();
  c.Command4.click();  // "Show All Readings" selected: nothing happens
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(c.MSHFlexGrid1.Rows(), 17);

  showPeriod(c, "12 PM", "  1 PM");  // both ends included
  EXPECT_TRUE(c.Option4.Value());
  EXPECT_FALSE(c.Option3.Value());
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(c.MSHFlexGrid1.Rows(), 3);
  EXPECT_EQ(record(c)[0], "2");
  EXPECT_EQ(xs(c, 0), (std::vector<double>{1, 2}));
  EXPECT_EQ(c.Strip1.CursorPosition(), 1);
  EXPECT_EQ(c.Strip1.XExtent(), 10.1);

  showPeriod(c, "  8 AM", "  9 AM");  // 12 readings: n = 13
  EXPECT_EQ(c.MSHFlexGrid1.Rows(), 13);
  EXPECT_EQ(record(c)[0], "5");
  EXPECT_EQ(c.Strip1.XExtent(), 15);
  EXPECT_EQ(c.FlatScrollBar1.Value(), 5);
  EXPECT_EQ(c.Strip1.XLimits(0), 0) << "a period never sets the limits";

  showPeriod(c, "12 AM", "  1 AM");  // one reading: its box
  EXPECT_EQ(record(c)[0], "1");
  EXPECT_EQ(c.Strip1.SeriesMode(), 0);
  EXPECT_EQ(c.Strip1.TracePoints(0).size(), 5u);
  EXPECT_EQ(c.Strip1.XExtent(), 10.1);
  EXPECT_EQ(c.FlatScrollBar1.Value(), 5) << "the scroll bar untouched";
}

TEST_F(Form2PeriodTest, AWrongOrEmptyRangeGivesItsMessageAndTheEmptyView) {
  struct Case {
    const char *from, *to, *prompt;
  };
  const Case cases[] = {{"  1 AM", "  1 AM", "First Date must less than Second Date"},
                        {"  1 PM", "12 PM", "First Date must less than Second Date"},
                        {"  2 AM", "  3 AM", "No Data!!     "}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " to " + k.to);
    freshProcess();
    Form2& c = *open();
    c.last1.click();  // cursor at 16, range 0 to 20, scroll value 10
    boxes.clear();
    showPeriod(c, k.from, k.to);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().prompt, k.prompt);
    EXPECT_EQ(c.MSHFlexGrid1.Rows(), 1);
    EXPECT_EQ(record(c), std::vector<std::string>(6, ""));
    EXPECT_EQ(navigation(c), std::vector<bool>(4, false));
    for (int t = 0; t < 3; ++t) EXPECT_TRUE(c.Strip1.TracePoints(t).empty());
    EXPECT_EQ(c.Strip1.SeriesMode(), 0);
    EXPECT_EQ(c.Strip1.CursorPosition(), 16) << "the cursor and the range stay";
    EXPECT_EQ(c.Strip1.XExtent(), 20);
    EXPECT_EQ(c.FlatScrollBar1.Value(), 10);

    // A cursor move on the empty view only says so.
    dragCursor(c, 5);
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.last().prompt, "No Data!!     ");

    // "Show All Readings" brings the readings and the buttons back.
    c.Option3.click();
    settle();
    EXPECT_EQ(navigation(c), std::vector<bool>(4, true));
    EXPECT_EQ(c.MSHFlexGrid1.Rows(), 17);
    EXPECT_EQ(xs(c, 0).size(), 16u);
    EXPECT_EQ(c.Text2.Text(), "Ann");
  }
}

// What the screen shows of the chart after the range narrowed (a period,
// then the scroll bar to its start) is what a full drawing of it shows: no
// mark of an earlier drawing is left behind.
TEST_F(Form2PeriodTest, ANarrowerRangeLeavesNoMarkOfTheEarlierDrawingOnTheScreen) {
  Form2& c = *open();
  showPeriod(c, "  8 AM", "  9 AM");  // twelve readings, each point marked
  static_cast<QScrollBar*>(c.FlatScrollBar1.widget())->triggerAction(QAbstractSlider::SliderToMinimum);
  settle();
  ASSERT_EQ(c.Strip1.XExtent(), 10);

  QWidget* chart = c.Strip1.widget();
  QWidget* window = chart->window();
  const QRect area(chart->mapTo(window, QPoint(0, 0)), chart->size());
  const QImage screen =
      window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
  const QImage drawn = chart->grab().toImage();
  ASSERT_EQ(screen.size(), drawn.size());
  int stale = 0;
  QRect where;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (screen.pixel(x, y) != drawn.pixel(x, y)) {
        ++stale;
        where |= QRect(x, y, 1, 1);
      }
  EXPECT_EQ(stale, 0) << "pixels left of an earlier drawing, within x " << where.left() << " to " << where.right()
                      << ", y " << where.top() << " to " << where.bottom();
}

TEST_F(Form2PeriodTest, NavigationButtonsAtBothEndsOfTheView) {
  Form2& c = *open();
  c.Command2.click();  // "Previous" on the first reading
  EXPECT_EQ(record(c)[0], "1");
  EXPECT_EQ(c.Strip1.CursorPosition(), 1);
  c.first1.click();
  EXPECT_EQ(record(c)[0], "1");

  c.last1.click();  // 16 readings: the last button uses n = 16
  EXPECT_EQ(record(c)[0], "16");
  EXPECT_EQ(c.Strip1.CursorPosition(), 16);
  EXPECT_EQ(c.Strip1.XExtent(), 20);
  EXPECT_EQ(c.FlatScrollBar1.Value(), 10);
  c.Command3.click();  // "Next" on the last reading
  EXPECT_EQ(record(c)[0], "16");
  EXPECT_EQ(c.Strip1.CursorPosition(), 16);
  c.Command2.click();
  EXPECT_EQ(record(c)[0], "15");
  EXPECT_EQ(c.Strip1.CursorPosition(), 15);

  // The first button starts the range at 0 and keeps its end.
  c.FlatScrollBar1.setValue(3);
  c.first1.click();
  EXPECT_EQ(record(c)[0], "1");
  EXPECT_EQ(c.Strip1.XStart(), 0);
  EXPECT_EQ(c.Strip1.XExtent(), 13);

  // Within a period the positions are those of the view.
  showPeriod(c, "12 PM", "  2 PM");
  c.last1.click();
  EXPECT_EQ(record(c)[0], "4");
  EXPECT_EQ(c.Strip1.CursorPosition(), 3);
  EXPECT_EQ(c.Strip1.XExtent(), 10.1);
}

TEST_F(Form2Test, TheScrollBarMovesOnlyTheRightEndOfTheRange) {
  Form2& c = openOn(30);
  auto* bar = static_cast<QScrollBar*>(c.FlatScrollBar1.widget());
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);  // the user's click beside the thumb
  EXPECT_EQ(c.FlatScrollBar1.Value(), 15);
  EXPECT_EQ(c.Strip1.XExtent(), 25);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(c.Strip1.XExtent(), 10);
  EXPECT_EQ(c.Strip1.XStart(), 0);
  EXPECT_EQ(record(c)[0], "1");
  EXPECT_EQ(c.Strip1.CursorPosition(), 1);
}

TEST_F(Form2Test, TheDraggedCursorMakesTheReadingUnderItCurrent) {
  Form2& c = openOn(20);
  int before = c.FlatScrollBar1.Value();
  dragCursor(c, 7.3);
  EXPECT_EQ(record(c)[0], "7");
  EXPECT_EQ(c.Strip1.CursorPosition(), 7) << "the cursor stands on the reading";
  c.last1.click();
  dragCursor(c, 12);  // walking back from the last reading
  EXPECT_EQ(record(c)[0], "12");

  // Beyond the last reading, and left of the first: the nearest one.
  dragCursor(c, 24);
  EXPECT_EQ(record(c)[0], "20");
  EXPECT_EQ(c.Strip1.CursorPosition(), 20);
  dragCursor(c, 0.2);
  EXPECT_EQ(record(c)[0], "1");
  EXPECT_EQ(c.FlatScrollBar1.Value(), before);
  EXPECT_EQ(boxes.count(), 0u);

  // The program's own position moves no record.
  c.Strip1.setCursorPosition(9);
  settle();
  EXPECT_EQ(record(c)[0], "1");
}

TEST_F(Form2Test, ReturnAndTheCloseBoxGiveTheButtonsBack) {
  Form2& c = openOn(5);
  c.Command1.click();
  forms::flushUnloaded();
  EXPECT_FALSE(forms::exists<Form2>());
  EXPECT_TRUE(guardedEnabled());
  EXPECT_TRUE(Form1::instance().Visible());

  Form1::instance().view1.click();
  ASSERT_TRUE(forms::exists<Form2>());
  EXPECT_TRUE(guardedDisabled());
  Form2::instance().widget()->close();
  forms::flushUnloaded();
  EXPECT_FALSE(forms::exists<Form2>());
  EXPECT_TRUE(guardedEnabled());
  EXPECT_EQ(boxes.count(), 0u);
}

// A closed chart window gives back what it took: its record set and its
// traces are freed, and the process's resident memory comes back down,
// rather than staying at the most the chart ever held.
TEST_F(Form2Test, AClosedChartGivesItsMemoryBack) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "counts the C library's own allocator";
#else
  const auto resident = support::residentMiB;
  const auto heapInUse = support::heapInUseMiB;
  db().readings(1, 100000, "Ann", "Lee");
  Form1& f = start();
  backupEnded();
  // The first opening also loads what stays for the run (the chart's code,
  // fonts and styles): measure from a second one.
  for (int round = 0; round < 2; ++round) {
    const double residentBefore = resident(), heapBefore = heapInUse();
    f.view1.click();
    settle();
    ASSERT_TRUE(forms::exists<Form2>());
    const double heapOpen = heapInUse();
    Form2::instance().Command1.click();
    settle();
    ASSERT_FALSE(forms::exists<Form2>());
    if (round == 0) continue;
    EXPECT_GT(heapOpen - heapBefore, 10) << "MiB the open chart holds";
    EXPECT_LT(heapInUse() - heapBefore, 1) << "MiB still held after the close";
    EXPECT_LT(resident() - residentBefore, 10) << "MiB the process kept after the close";
  }
#endif
}

TEST_F(Form2Test, ALoadThatFindsNothingOrFailsUnloadsTheWindowAndGivesTheButtonsBack) {
  struct Case {
    const char* change;  // made after the launcher looked at the zone
    std::string prompt;
  };
  const Case cases[] = {{"DELETE FROM bloodpresure", LoadWResString(messageIds.noData)},
                        {"DROP VIEW bloodpresure1", "Run-time error"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    freshProcess();
    boxes.clear();
    db().exec("DELETE FROM bloodpresure");
    db().readings(1, 5, "Ann", "Lee");
    Form1& f = start();
    db().exec(k.change);
    f.view1.click();
    forms::flushUnloaded();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().prompt.substr(0, k.prompt.size()), k.prompt);
    EXPECT_FALSE(forms::exists<Form2>());
    EXPECT_TRUE(guardedEnabled());
  }
}

// The query texts run against a database of the program's schema.
class ChartQueries : public testing::Test {
 protected:
  void SetUp() override {
    const char* times[] = {"12:00 AM", "1:00 AM", "1:01 AM", "12:00 PM", "1:00 PM", "1:01 PM", "11:00 PM", "11:59 PM"};
    // Stored out of order: the view is ordered by Number.
    for (int i = 8; i >= 1; --i) {
      support::Reading r;
      r.number = i;
      r.time = times[i - 1];
      db.reading(r);
    }
    support::Reading other;
    other.zone = 2;
    other.time = "1:00 PM";
    db.reading(other);
  }

  std::vector<std::string> numbers(const std::string& sql) {
    ado::Adodc view;
    view.ConnectionString = db.connectionText();
    view.CommandType = ado::adCmdText;
    view.RecordSource = sql;
    view.Refresh();
    std::vector<std::string> all;
    ado::Recordset& rs = view.Recordset();
    for (long r = 0; r < rs.RecordCount(); ++r) all.push_back(rs.cellText(r, 0));
    return all;
  }

  support::TempDataFolder folder;
  support::FixtureDb db{folder.database()};
};

TEST_F(ChartQueries, ATimePeriodHoldsTheZonesReadingsFromItsFirstToItsLastMinute) {
  using V = std::vector<std::string>;
  EXPECT_EQ(numbers(sql::chartTimePeriod("1", 0, 1440)), (V{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(numbers(sql::chartTimePeriod("1", 0, 60)), (V{"1", "2"}));
  EXPECT_EQ(numbers(sql::chartTimePeriod("1", 720, 780)), (V{"4", "5"}));
  EXPECT_EQ(numbers(sql::chartTimePeriod("1", 1380, 1440)), (V{"7", "8"}));
  EXPECT_EQ(numbers(sql::chartTimePeriod("3", 0, 1440)), V{});
}

TEST_F(ChartQueries, TheViewsColumnsAndTheEmptyView) {
  for (const std::string& sql : {sql::chartReadings("1"), sql::chartAllReadings("1")}) {
    ado::Adodc view;
    view.ConnectionString = db.connectionText();
    view.RecordSource = sql;
    view.Refresh();
    ado::Recordset& rs = view.Recordset();
    ASSERT_EQ(rs.FieldCount(), 9);
    const char* fields[] = {"Number", "FirstName", "LastName", "Date", "Time", "Systolic", "Diastolic", "Pulse", "Remark"};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(rs.FieldName(c), fields[c]);
    EXPECT_EQ(rs.RecordCount(), 8);
    EXPECT_EQ(rs.cellText(0, 0), "1");
  }
  EXPECT_TRUE(numbers(sql::ChartEmptyView).empty());
}

}  // namespace
