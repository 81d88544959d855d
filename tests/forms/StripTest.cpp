// The strip chart and the scroll bar: design settings, how points reach the
// drawing, the visible range, the cursor the user drags, and the scroll
// bar's values and Change.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScrollBar>
#include <QTest>
#include <QValueAxis>
#include <cmath>

#include "forms/Forms.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"

namespace {

class ChartWindow : public forms::Form {
 public:
  ChartWindow() : Form(":/ui/test/ChartWindow.ui") {}
  forms::Strip Strip1{this, "Strip1"};
  forms::FlatScrollBar FlatScrollBar1{this, "FlatScrollBar1"};
};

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
  QChartView* view() { return w->Strip1.widget()->findChild<QChartView*>(); }
  QChart* chart() { return view()->chart(); }
  QLineSeries* series(int t) { return static_cast<QLineSeries*>(chart()->series().at(t)); }
  QValueAxis* axis(Qt::Orientation o) { return static_cast<QValueAxis*>(chart()->axes(o).front()); }
  // The viewport point over x, halfway up the plot area.
  QPoint pointAt(double x) {
    const QRectF area = chart()->plotArea();
    const QValueAxis* a = axis(Qt::Horizontal);
    const QPointF inChart(area.left() + (x - a->min()) / (a->max() - a->min()) * area.width(), area.center().y());
    return view()->mapFromScene(chart()->mapToScene(inChart));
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
  EXPECT_EQ(axis(Qt::Horizontal)->titleText(), "Data No.");
  EXPECT_EQ(axis(Qt::Vertical)->titleText(), "mmHg");
  ASSERT_EQ(chart()->series().size(), 3);
  QStringList legend;
  for (QLegendMarker* m : chart()->legend()->markers()) legend << m->label();
  EXPECT_EQ(legend, (QStringList{"Systolic", "Diastolic", "Pluse"}));
  EXPECT_TRUE(chart()->legend()->isVisible());
  EXPECT_EQ(w->Strip1.SeriesMode(), 2);
  for (int t = 0; t < 3; ++t) EXPECT_FALSE(series(t)->useOpenGL());
  try {
    w->Strip1.AddTracePoint(3, 1, 1);
    FAIL() << "a fourth trace of three";
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), 380);
  }
}

TEST_F(StripTest, PointsReachEachSeriesInOneReplaceOnceTheHandlerHasReturned) {
  int replaced = 0, added = 0;
  for (int t = 0; t < 3; ++t) {
    QObject::connect(series(t), &QXYSeries::pointsReplaced, [&] { ++replaced; });
    QObject::connect(series(t), &QXYSeries::pointAdded, [&] { ++added; });
  }
  plot(200);
  w->Strip1.setXExtent(205);
  EXPECT_EQ(series(0)->count(), 0) << "nothing drawn inside the handler";
  settle();
  EXPECT_EQ(replaced, 3);
  EXPECT_EQ(added, 0);
  ASSERT_EQ(series(1)->count(), 200);
  EXPECT_EQ(series(1)->at(6), QPointF(7, w->Strip1.TracePoints(1)[6].y));
  EXPECT_FALSE(series(0)->pointsVisible()) << "no room to mark 200 points";
  w->Strip1.setXExtent(40);
  settle();
  EXPECT_TRUE(series(0)->pointsVisible()) << "mode 2 marks the points when there is room";
  w->Strip1.setSeriesMode(0);
  settle();
  EXPECT_FALSE(series(0)->pointsVisible());
}

TEST_F(StripTest, TheVisibleRangeDrawsOnlyWhatItNeedsOfALongTrace) {
  constexpr long count = 100000;
  plot(count);
  w->Strip1.setXStart(0);
  w->Strip1.setXExtent(count + 5);
  settle();
  EXPECT_EQ(axis(Qt::Horizontal)->min(), 0);
  EXPECT_EQ(axis(Qt::Horizontal)->max(), count + 5);
  const auto& all = w->Strip1.TracePoints(0);
  ASSERT_EQ(all.size(), size_t(count));
  const QList<QPointF> drawn = series(0)->points();
  EXPECT_LE(drawn.size(), 2 * chart()->plotArea().width() + 2);
  const double column = (count + 5) / chart()->plotArea().width();  // positions per pixel column
  EXPECT_LT(drawn.front().x(), 1 + column) << "the line starts in the first column";
  EXPECT_GT(drawn.back().x(), count - column);
  auto [lo, hi] = std::minmax_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.y < b.y; });
  double drawnLow = 1e9, drawnHigh = -1e9;
  for (const QPointF& p : drawn) drawnLow = std::min(drawnLow, p.y()), drawnHigh = std::max(drawnHigh, p.y());
  EXPECT_EQ(drawnLow, lo->y);
  EXPECT_EQ(drawnHigh, hi->y);
  EXPECT_FALSE(series(0)->pointsVisible());

  // Narrowed to 0 .. 30: every point in the range and one beyond it.
  w->Strip1.setXExtent(30);
  settle();
  ASSERT_EQ(series(2)->count(), 31);
  EXPECT_EQ(series(2)->at(30).x(), 31);
  EXPECT_EQ(axis(Qt::Horizontal)->max(), 30);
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

  QWidget* viewport = view()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, pointAt(3));
  QTest::mouseMove(viewport, pointAt(9));
  EXPECT_NEAR(w->Strip1.CursorPosition(), 9, 0.1) << "the cursor follows the mouse";
  EXPECT_EQ(moves, 0);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointAt(12));
  EXPECT_NEAR(w->Strip1.CursorPosition(), 12, 0.1);
  EXPECT_EQ(moves, 1);

  // A press outside the plot area moves nothing.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(2, 2));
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
  const int cursorX = view()->mapTo(w->widget(), pointAt(25)).x();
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
