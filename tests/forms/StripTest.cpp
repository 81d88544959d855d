// The strip chart and the scroll bar: design settings, how points reach the
// drawing, the visible range, the cursor the user drags, and the scroll
// bar's values and Change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "forms/Forms.h"
#include "support/MsgBoxRecorder.h"
#include "support/PaintCounter.h"
#include "support/ProgramState.h"

namespace {

class ChartWindow : public forms::Form {
 public:
  ChartWindow() : Form(":/ui/test/ChartWindow.ui") {}
  forms::Strip Strip1{this, "Strip1"};
  forms::FlatScrollBar FlatScrollBar1{this, "FlatScrollBar1"};
};

using support::PaintCounter;

bool isTraceColour(const QColor& c, int trace) {
  switch (trace) {
    case 0:
      return c.red() > 150 && c.green() < 110 && c.blue() < 110;
    case 2:
      return c.green() > 110 && c.red() < 110 && c.blue() < 110;
    default:
      return c.blue() > 130 && c.red() < 90 && c.green() < 140;
  }
}

// Red on some part of the pixel, as a smoothed edge gives it.
bool tinted(const QColor& c) { return c.red() - c.green() > 40; }

class StripTest : public testing::Test {
 protected:
  void SetUp() override {
    support::resetProgramState();
    w = &forms::instance<ChartWindow>();
    w->Show();
    w->Strip1.setTraceCount(3);
    settle();
  }
  void TearDown() override { support::resetProgramState(); }

  static void settle() {
    for (int i = 0; i < 3; ++i) forms::processEvents();
  }
  QWidget* chart() { return w->Strip1.widget(); }
  // The widget point over x, halfway up the values.
  QPoint pointAt(double x) {
    const forms::StripPoint p = w->Strip1.pixelAt(x, 100);
    return QPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  }
  QColor pixel(const QImage& image, const forms::StripPoint& p, double dy = 0) {
    return image.pixelColor(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y + dy)));
  }
  void plot(long count) {
    forms::guarded([&] {
      w->Strip1.ClearTraces();
      for (long i = 1; i <= count; ++i)
        for (int t = 0; t < 3; ++t) w->Strip1.AddTracePoint(t, i, 100 + 40 * t + 30 * std::sin(i * 0.37 + t));
    });
  }

  support::MsgBoxRecorder boxes;
  ChartWindow* w = nullptr;
};

TEST_F(StripTest, DesignSettingsGiveTheCaptionsTraceNamesAndMode) {
  EXPECT_EQ(w->Strip1.XCaption(), "Data No.");
  EXPECT_EQ(w->Strip1.YCaption(), "mmHg");
  EXPECT_EQ(w->Strip1.TraceName(0), "Systolic");
  EXPECT_EQ(w->Strip1.TraceName(1), "Diastolic");
  EXPECT_EQ(w->Strip1.TraceName(2), "Pluse");
  EXPECT_EQ(w->Strip1.SeriesMode(), 2);
  try {
    w->Strip1.AddTracePoint(3, 1, 1);
    FAIL() << "a fourth trace of three";
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), 380);
  }
}

TEST_F(StripTest, PointsReachTheDrawingInOneFrameOnceTheHandlerHasReturned) {
  PaintCounter counter(chart());
  plot(20);
  w->Strip1.setXExtent(40);
  w->Strip1.setCursorPosition(-1);  // out of sight
  EXPECT_EQ(counter.paints, 0) << "nothing drawn inside the handler";
  settle();
  EXPECT_EQ(counter.paints, 1);

  // Mode 2 marks each point when there is room; a flat trace shows it: the
  // line is 2 pixels thick, a mark 5.
  forms::guarded([&] {
    w->Strip1.ClearTraces();
    for (int i = 1; i <= 100; ++i) w->Strip1.AddTracePoint(0, i, 150);
  });
  struct Case {
    std::int32_t mode;
    double extent;
    bool marked;
  };
  for (const Case& c : {Case{2, 40, true}, Case{0, 40, false}, Case{2, 105, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", extent " << c.extent);
    w->Strip1.setSeriesMode(c.mode);
    w->Strip1.setXExtent(c.extent);
    settle();
    const QImage image = chart()->grab().toImage();
    int marks = 0;
    for (int i = 2; i <= 19; ++i) {
      const forms::StripPoint at = w->Strip1.pixelAt(i, 150);
      EXPECT_TRUE(isTraceColour(pixel(image, at), 0)) << "point " << i;
      if (tinted(pixel(image, at, -2)) && tinted(pixel(image, at, 2))) ++marks;
    }
    EXPECT_EQ(marks, c.marked ? 18 : 0);
  }
}

TEST_F(StripTest, TheVisibleRangeShowsItsPointsAndTheLinesLeavingIt) {
  constexpr long count = 100000;
  plot(count);
  w->Strip1.setXExtent(count + 5);
  w->Strip1.setCursorPosition(-1);
  settle();
  // The lowest value of the lowest trace and the highest of the highest
  // are drawn where they are, among a hundred thousand.
  const auto& all = w->Strip1.TracePoints(0);
  ASSERT_EQ(all.size(), size_t(count));
  const auto byValue = [](auto& a, auto& b) { return a.y < b.y; };
  const auto lo = std::min_element(all.begin(), all.end(), byValue);
  const auto hi = std::max_element(w->Strip1.TracePoints(2).begin(), w->Strip1.TracePoints(2).end(), byValue);
  QImage image = chart()->grab().toImage();
  EXPECT_TRUE(isTraceColour(pixel(image, w->Strip1.pixelAt(lo->x, lo->y)), 0));
  EXPECT_TRUE(isTraceColour(pixel(image, w->Strip1.pixelAt(hi->x, hi->y)), 2));

  // Narrowed to 0 .. 30: the line from 30 to 31 reaches the right end of
  // the view, and nothing is drawn beyond it.
  w->Strip1.setXExtent(30);
  settle();
  image = chart()->grab().toImage();
  const forms::StripPoint at30 = w->Strip1.pixelAt(30, all[29].y), at31 = w->Strip1.pixelAt(31, all[30].y);
  const double edge = at30.x - 1;  // the last pixel column of the view
  const double y = at30.y + (at31.y - at30.y) * (edge - at30.x) / (at31.x - at30.x);
  EXPECT_TRUE(isTraceColour(pixel(image, {edge, y}), 0));
  int beyond = 0;
  for (int x = static_cast<int>(at30.x) + 3; x < image.width(); ++x)
    for (int row = 0; row < image.height(); ++row)
      if (isTraceColour(image.pixelColor(x, row), 0)) ++beyond;
  EXPECT_EQ(beyond, 0);
}

// A trace of many more points than pixel columns leaves no gap between two
// columns, wherever its values jump: the red pixels of each column reach
// those of the next. Across columns that hold no reading it is the line
// from the reading before to the one after, and nothing more.
TEST_F(StripTest, ADenseTraceHasNoGapFromColumnToColumn) {
  struct Case {
    const char* shape;
    std::function<double(long i, long jump)> y;
    long missingFrom = 0, missingTo = 0;  // readings [from, to) that are no number
    long count = 100000;
  };
  const auto wave = [](long i, long) { return 110 + 50 * std::sin(static_cast<double>(i) * 0.37); };
  const Case cases[] = {
      {"a step from one column to the next", [](long i, long jump) { return i < jump ? 60.0 : 160.0; }},
      {"steep ramps that fall back", [](long i, long) { return 60.0 + static_cast<double>(i % 4000) / 40; }},
      {"a slow wave", [](long i, long) { return 110 + 50 * std::sin(static_cast<double>(i) * 0.001); }},
      {"a fast wave with readings missing", wave, 40000, 46000},
      // a few readings a column: each column's stroke far from the next one's
      {"a fast wave of a few readings a column", wave, 0, 0, 2000},
  };
  const auto draw = [&](const Case& c, long jump) {
    forms::guarded([&] {
      w->Strip1.ClearTraces();
      for (long i = 1; i <= c.count; ++i)
        if (i < c.missingFrom || i >= c.missingTo) w->Strip1.AddTracePoint(0, static_cast<double>(i), c.y(i, jump));
    });
    w->Strip1.setXExtent(static_cast<double>(c.count + 5));
    w->Strip1.setCursorPosition(-1);
    settle();
  };
  const auto column = [&](double x) { return static_cast<int>(std::floor(w->Strip1.pixelAt(x, 100).x)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // The step falls where a new pixel column starts.
    long jump = c.count / 2;
    draw(c, jump);
    while (column(static_cast<double>(jump)) == column(static_cast<double>(jump - 1))) ++jump;
    draw(c, jump);

    const QImage image = chart()->grab().toImage();
    const int top = static_cast<int>(w->Strip1.pixelAt(1, 200).y), bottom = static_cast<int>(w->Strip1.pixelAt(1, 20).y);
    // The line across the missing readings: as many rows on each column as
    // its rise over its run, and one more where it steps.
    const forms::StripPoint before = w->Strip1.pixelAt(static_cast<double>(c.missingFrom - 1), c.y(c.missingFrom - 1, jump)),
                            after = w->Strip1.pixelAt(static_cast<double>(c.missingTo), c.y(c.missingTo, jump));
    const double lineRows = std::ceil(std::abs(after.y - before.y) / std::max(1.0, after.x - before.x)) + 1;
    int previousTop = 0, previousBottom = -1;  // the red rows of the column before; none: bottom above top
    std::vector<int> gaps, filled;
    for (int x = column(1) + 1; x < column(static_cast<double>(c.count)); ++x) {
      int first = 0, last = -1;
      for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
        if (isTraceColour(image.pixelColor(x, y), 0)) {
          if (last < first) first = y;
          last = y;
        }
      const bool apart = previousBottom >= previousTop && (first > previousBottom + 1 || last < previousTop - 1);
      if (last < first || apart) gaps.push_back(x);
      const bool missing = x > column(static_cast<double>(c.missingFrom - 1)) && x < column(static_cast<double>(c.missingTo));
      if (c.missingTo > 0 && missing && last - first + 1 > lineRows) filled.push_back(x);
      previousTop = first;
      previousBottom = last;
    }
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " columns apart from the one before, the first at x = " << gaps.front();
    EXPECT_TRUE(filled.empty()) << filled.size() << " columns without readings drawn more than the line, the first at x = "
                                << filled.front();
  }
}

TEST_F(StripTest, TheUserDragsTheCursorAndOnlyThatRaisesCursorMoved) {
  int moves = 0;
  w->Strip1.onCursorMoved([&] { ++moves; });
  plot(20);
  w->Strip1.setXExtent(20);
  w->Strip1.setCursorPosition(3);
  settle();
  EXPECT_EQ(w->Strip1.CursorPosition(), 3);
  EXPECT_EQ(moves, 0) << "the program's own position";

  QTest::mousePress(chart(), Qt::LeftButton, {}, pointAt(3));
  QTest::mouseMove(chart(), pointAt(9));
  EXPECT_NEAR(w->Strip1.CursorPosition(), 9, 0.1) << "the cursor follows the mouse";
  EXPECT_EQ(moves, 0);
  QTest::mouseRelease(chart(), Qt::LeftButton, {}, pointAt(12));
  EXPECT_NEAR(w->Strip1.CursorPosition(), 12, 0.1);
  EXPECT_EQ(moves, 1);

  // A press outside the plot area moves nothing.
  QTest::mouseClick(chart(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_NEAR(w->Strip1.CursorPosition(), 12, 0.1);
  EXPECT_EQ(moves, 1);
}

TEST_F(StripTest, AGrabOfTheWindowShowsTheTracesAndTheCursor) {
  plot(50);
  w->Strip1.setXExtent(55);
  w->Strip1.setCursorPosition(25);
  settle();
  const QImage image = w->widget()->grab().toImage();
  int red = 0, cursor = 0;
  const int cursorX = chart()->mapTo(w->widget(), pointAt(25)).x();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
      if (std::abs(x - cursorX) <= 1 && c.red() < 80 && c.green() < 80 && c.blue() < 80) ++cursor;
    }
  EXPECT_GT(red, 100) << "the systolic trace";
  EXPECT_GT(cursor, 50) << "the cursor line";
}

TEST_F(StripTest, ScrollBarValuesStayInItsRangeAndEveryChangeRunsChange) {
  forms::FlatScrollBar& bar = w->FlatScrollBar1;
  std::vector<int> changes;
  bar.onChange([&] { changes.push_back(bar.Value()); });
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 90);
  try {
    bar.setValue(95);
    FAIL() << "a value above the maximum";
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), 380);
  }
  EXPECT_EQ(bar.Value(), 0);
  bar.setMax(100000);
  bar.setValue(95);
  bar.setSmallChange(1);
  bar.setLargeChange(10);
  auto* qt = static_cast<QScrollBar*>(bar.widget());
  qt->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the user's click on an arrow
  qt->triggerAction(QAbstractSlider::SliderPageStepSub);
  bar.setValue(86);  // the same value: no change
  bar.setMax(50);
  EXPECT_EQ(changes, (std::vector<int>{95, 96, 86, 50}));
  EXPECT_EQ(bar.LargeChange(), 10);
  EXPECT_EQ(bar.SmallChange(), 1);
}

}  // namespace
