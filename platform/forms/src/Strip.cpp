#include "forms/Strip.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QLegend>
#include <QLine>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QPolygon>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "Internal.h"
#include "com/Err.h"
#include "forms/Runtime.h"

namespace forms {

namespace {

constexpr long InvalidPropertyValue = 380;
constexpr int MaxTraces = 16;
constexpr double CursorGrip = 6;  // pixels beside the cursor line that still grab it
constexpr double DefaultLow = 0, DefaultHigh = 200;
constexpr double MarkerSize = 5;
constexpr int RoomPerMark = 8;  // pixel columns a marked point needs
// Above the chart's own items (grid, axes, series), below the cursor.
constexpr qreal TracesZ = 50, CursorZ = 100;

const QColor TraceColours[] = {QColor(0xd6, 0x27, 0x28), QColor(0x1f, 0x5f, 0xb4), QColor(0x2c, 0x9a, 0x2c),
                               QColor(0x8c, 0x56, 0x4b), QColor(0x94, 0x67, 0xbd), QColor(0xe0, 0x7b, 0x0e)};
const QColor CursorColour(0x20, 0x20, 0x20);

QColor traceColour(size_t t) { return TraceColours[t % std::size(TraceColours)]; }

// The lowest and highest y of consecutive blocks of a trace's points, at
// block sizes 16, 256, 4096, ...: the extremes of any run of points come
// from a few blocks and a few points instead of every point, so a pixel
// column of a million points costs as little as one of a hundred.
struct Extremes {
  static constexpr int Bits = 4;  // each level's blocks hold 16 of the level below
  struct Level {
    std::vector<double> low, high;
  };
  std::vector<Level> levels;  // levels[k]: blocks of 16^(k + 1) points

  void build(const std::vector<StripPoint>& points) {
    levels.clear();
    size_t count = points.size();
    for (int k = 0; count > 1; ++k) {
      Level level;
      const size_t blocks = (count + 15) >> Bits;
      level.low.resize(blocks);
      level.high.resize(blocks);
      for (size_t b = 0; b < blocks; ++b) {
        const size_t from = b << Bits, to = std::min(count, from + 16);
        double lo = k == 0 ? points[from].y : levels.back().low[from];
        double hi = k == 0 ? points[from].y : levels.back().high[from];
        for (size_t i = from + 1; i < to; ++i) {
          lo = std::min(lo, k == 0 ? points[i].y : levels.back().low[i]);
          hi = std::max(hi, k == 0 ? points[i].y : levels.back().high[i]);
        }
        level.low[b] = lo;
        level.high[b] = hi;
      }
      count = blocks;
      levels.push_back(std::move(level));
    }
  }

  // The lowest and highest y of points [from, to), to > from.
  void of(const std::vector<StripPoint>& points, size_t from, size_t to, double& lo, double& hi) const {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    size_t i = from;
    while (i < to) {
      int k = static_cast<int>(levels.size()) - 1;
      for (; k >= 0; --k) {
        const size_t size = size_t{1} << (Bits * (k + 1));
        if (i % size == 0 && i + size <= to) break;
      }
      if (k < 0) {
        lo = std::min(lo, points[i].y);
        hi = std::max(hi, points[i].y);
        ++i;
      } else {
        const size_t shift = Bits * static_cast<size_t>(k + 1);
        lo = std::min(lo, levels[static_cast<size_t>(k)].low[i >> shift]);
        hi = std::max(hi, levels[static_cast<size_t>(k)].high[i >> shift]);
        i += size_t{1} << shift;
      }
    }
  }
};

struct Trace {
  std::vector<StripPoint> points;
  bool ordered = true;  // x never decreases
  Extremes extremes;    // of `points` once the chart has looked at them
};

// The points of a trace that a view of lo .. hi needs, [first, last): those
// in the range and one on either side, whose lines leave the view at its
// edges; all of them when x goes back somewhere.
struct Span {
  size_t first = 0, last = 0;
  size_t count() const { return last - first; }
  bool operator==(const Span&) const = default;
};

Span visibleSpan(const Trace& t, double lo, double hi) {
  const std::vector<StripPoint>& points = t.points;
  if (!t.ordered) return {0, points.size()};
  auto first = std::lower_bound(points.begin(), points.end(), lo, [](const StripPoint& a, double x) { return a.x < x; });
  auto last = std::upper_bound(points.begin(), points.end(), hi, [](double x, const StripPoint& a) { return x < a.x; });
  if (first != points.begin()) --first;
  if (last != points.end()) ++last;
  return {static_cast<size_t>(first - points.begin()), static_cast<size_t>(last - points.begin())};
}

// The first of points [from, to), ordered by x, whose x is not below x,
// sought from `from` on in growing steps: it lies a few points ahead, and
// a search over the whole range would wait on memory at each step.
size_t firstAtOrAfter(const std::vector<StripPoint>& points, size_t from, size_t to, double x) {
  size_t step = 1;
  while (from + step < to && points[from + step].x < x) step *= 2;
  const auto begin = points.begin() + static_cast<long>(step > 1 ? from + step / 2 : from);
  const auto end = points.begin() + static_cast<long>(std::min(from + step + 1, to));
  return static_cast<size_t>(
      std::lower_bound(begin, end, x, [](const StripPoint& a, double v) { return a.x < v; }) - points.begin());
}

// A tick interval of 1, 2 or 5 times a power of ten that gives at most
// about `ticks` ticks over span; never below 1, as x counts positions.
double niceStep(double span, int ticks) {
  const double raw = span / ticks;
  if (!(raw > 1)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

// Fills strokes one pixel wide, in column order. A run of neighbouring
// columns whose ends move by at most a pixel from one column to the next is
// one polygon, its top edge left to right and its bottom edge back, which
// the painter fills a row at a time where it would fill rectangles a pixel
// at a time; where two neighbours' strokes do not meet, the edges pass each
// other on the line between the columns, which covers no pixel. Any other
// stroke is a rectangle of its own: an outline whose ends jump up and down
// from column to column crosses each pixel row at nearly every column, and
// the painter's cost grows with those crossings (a sparse trace of a few
// points a column took a tenth of a second so).
void fillColumns(QPainter& p, const QVector<QRect>& strokes) {
  QVector<QRect> apart;
  QPolygon outline;
  const auto fill = [&](qsizetype from, qsizetype to) {  // strokes [from, to)
    if (to - from == 1) {
      apart.append(strokes[from]);
      return;
    }
    outline.clear();
    for (qsizetype k = from; k < to; ++k)
      outline << strokes[k].topLeft() << QPoint(strokes[k].right() + 1, strokes[k].top());
    for (qsizetype k = to - 1; k >= from; --k)
      outline << QPoint(strokes[k].right() + 1, strokes[k].bottom() + 1) << QPoint(strokes[k].left(), strokes[k].bottom() + 1);
    p.drawPolygon(outline);
  };
  qsizetype run = 0;
  for (qsizetype k = 1; k <= strokes.size(); ++k) {
    const bool joins = k < strokes.size() && strokes[k].left() == strokes[k - 1].right() + 1 &&
                       std::abs(strokes[k].top() - strokes[k - 1].top()) <= 1 &&
                       std::abs(strokes[k].bottom() - strokes[k - 1].bottom()) <= 1;
    if (joins) continue;
    if (k > run) fill(run, k);
    run = k;
  }
  if (!apart.isEmpty()) p.drawRects(apart);
}

class TraceLayer;

}  // namespace

// The chart is a QChart in a QChartView that fills the layout's
// placeholder: the chart draws the frame, the axes with their grid and
// captions, the legend, and a trace whose points in view are few enough to
// mark, as a line series. A trace of more points in view is drawn by a
// layer of our own in the chart's scene, over the plot area and by the
// chart's axes: a series outlines every line it holds for hit-testing, which
// costs more than a frame for thousands of points, and a trace of more
// points than pixel columns draws one stroke per column of the screen.
struct Strip::Impl {
  // What the window set; kept while the window is not loaded.
  std::vector<Trace> traces;
  QStringList names;
  QString xCaption, yCaption;
  double cursor = 0, extent = 10, start = 0;
  double limits[3] = {0, 0, 0};
  std::int32_t mode = 0;
  bool dataChanged = true;
  std::function<void()> cursorMoved;

  // The drawing.
  QObject* context = nullptr;
  QPointer<QWidget> place;
  QPointer<QChartView> view;
  QChart* chart = nullptr;
  QValueAxis* axisX = nullptr;
  QValueAxis* axisY = nullptr;
  // Per trace: its series (the legend's entry, and its line when few
  // points are in view), the points the series holds (none: not known),
  // and whether the layer draws the trace instead.
  std::vector<QLineSeries*> series;
  std::vector<std::optional<Span>> held;
  std::vector<bool> layered;
  TraceLayer* layer = nullptr;
  QGraphicsLineItem* cursorLine = nullptr;
  bool pending = false;
  bool laying = false;  // draw() is laying the chart out itself
  double low = DefaultLow, high = DefaultHigh;
  bool dragging = false;
  double dragFrom = 0;

  double rangeEnd() const { return extent > start ? extent : start + 1; }

  // Asks for one frame once the handler that changed something returns.
  void schedule() {
    if (!view || pending) return;
    pending = true;
    QMetaObject::invokeMethod(context, [this] { draw(); }, Qt::QueuedConnection);
  }

  // What the drawing needs of changed points: the value range and each
  // trace's block extremes.
  void prepare() {
    if (!dataChanged) return;
    dataChanged = false;
    bool any = false;
    double lo = 0, hi = 0;
    for (Trace& t : traces) {
      t.extremes.build(t.points);
      if (t.points.empty()) continue;
      double tl, th;
      t.extremes.of(t.points, 0, t.points.size(), tl, th);
      lo = any ? std::min(lo, tl) : tl;
      hi = any ? std::max(hi, th) : th;
      any = true;
    }
    for (auto& span : held) span.reset();
    if (!any) {
      low = DefaultLow;
      high = DefaultHigh;
      return;
    }
    // Whole steps of 20 with room above and below the values.
    low = std::floor((lo - 10) / 20) * 20;
    if (lo >= 0) low = std::max(0.0, low);
    high = std::ceil((hi + 10) / 20) * 20;
  }

  void buildSeries();
  void draw();
  void placeCursor();
  void paintTraces(QPainter& p);

  // ---- Where things are ---------------------------------------------------------

  // The plot area and the ranges of the axes, in the chart's coordinates.
  struct Frame {
    QRectF plot;
    double lo = 0, hi = 1, yLow = 0, yHigh = 1;

    double px(double x) const { return plot.left() + (x - lo) / (hi - lo) * plot.width(); }
    double py(double y) const { return plot.top() + (yHigh - y) / (yHigh - yLow) * plot.height(); }
  };

  Frame frame() const { return {chart->plotArea(), axisX->min(), axisX->max(), axisY->min(), axisY->max()}; }

  // The offset of the chart's coordinates in the placeholder's.
  QPointF chartOrigin() const {
    const QPointF inViewport = view->viewportTransform().map(chart->mapToScene(QPointF(0, 0)));
    return inViewport + QPointF(view->viewport()->mapTo(place, QPoint(0, 0)));
  }

  // The x under a point of the placeholder, within the visible range.
  double xAt(const QPointF& point) const {
    const Frame f = frame();
    const double x = point.x() - chartOrigin().x();
    return std::clamp(f.lo + (x - f.plot.left()) / f.plot.width() * (f.hi - f.lo), f.lo, f.hi);
  }

  QRectF plotInPlace() const { return frame().plot.translated(chartOrigin()); }

  bool nearCursor(const QPointF& point) const {
    if (!cursorLine->isVisible()) return false;
    const QRectF area = plotInPlace();
    const double at = cursorLine->line().x1() + chartOrigin().x();
    return std::abs(point.x() - at) <= CursorGrip && point.y() >= area.top() && point.y() <= area.bottom();
  }

  // A press in the plot area puts the cursor under the mouse, moves carry it
  // along, and the release ends the move.
  bool mouse(QEvent::Type type, QMouseEvent* event) {
    if (pending) draw();
    const QPointF point = event->position();
    if (type == QEvent::MouseButtonPress) {
      const QRectF area = plotInPlace().adjusted(-CursorGrip, 0, CursorGrip, 0);
      if (event->button() != Qt::LeftButton || chart->plotArea().isEmpty() || !area.contains(point)) return false;
      dragging = true;
      dragFrom = cursor;
    } else if (!dragging) {
      if (type == QEvent::MouseMove) {
        if (nearCursor(point))
          place->setCursor(Qt::SizeHorCursor);
        else
          place->unsetCursor();
      }
      return false;
    } else if (type == QEvent::MouseButtonRelease && event->button() != Qt::LeftButton) {
      return true;
    }
    cursor = xAt(point);
    placeCursor();
    if (type == QEvent::MouseButtonRelease) {
      dragging = false;
      if (cursor != dragFrom && cursorMoved) guarded(cursorMoved);
    }
    return true;
  }

  QString traceName(size_t t) const {
    return static_cast<qsizetype>(t) < names.size() ? names[static_cast<qsizetype>(t)]
                                                    : QStringLiteral("Trace %1").arg(t + 1);
  }
};

namespace {

// The traces that are not the chart's series, over the plot area.
class TraceLayer : public QGraphicsItem {
 public:
  TraceLayer(Strip::Impl& d, QGraphicsItem* parent) : QGraphicsItem(parent), d_(d) {
    setZValue(TracesZ);
    setAcceptedMouseButtons(Qt::NoButton);
  }
  QRectF boundingRect() const override { return area_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { d_.paintTraces(*painter); }
  // The plot area moved or took another size.
  void setArea(const QRectF& area) {
    if (area == area_) return;
    prepareGeometryChange();
    area_ = area;
  }

 private:
  Strip::Impl& d_;
  QRectF area_;
};

// Takes the mouse on the placeholder: the chart's view lets it through.
class CursorDrag : public QObject {
 public:
  CursorDrag(Strip::Impl& d, QObject* parent) : QObject(parent), d_(d) {}
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        return d_.mouse(event->type(), static_cast<QMouseEvent*>(event));
      default:
        return false;
    }
  }

 private:
  Strip::Impl& d_;
};

// The axis lays out its ticks at each setting: never let a wide range meet
// a small interval on the way, or it makes a tick per position. An
// unchanged setting lays out nothing.
void setAxis(QValueAxis* axis, double lo, double hi) {
  const double step = niceStep(hi - lo, 10);
  if (step >= axis->tickInterval()) {
    if (step != axis->tickInterval()) axis->setTickInterval(step);
    axis->setRange(lo, hi);
  } else {
    axis->setRange(lo, hi);
    axis->setTickInterval(step);
  }
}

}  // namespace

void Strip::Impl::buildSeries() {
  for (QLineSeries* s : series) {
    chart->removeSeries(s);
    delete s;
  }
  series.clear();
  held.assign(traces.size(), std::nullopt);
  layered.assign(traces.size(), false);
  for (size_t t = 0; t < traces.size(); ++t) {
    auto* s = new QLineSeries;
    s->setName(traceName(t));
    QPen pen(traceColour(t));
    pen.setWidthF(2);
    s->setPen(pen);
    s->setMarkerSize(MarkerSize);
    chart->addSeries(s);
    s->attachAxis(axisX);
    s->attachAxis(axisY);
    series.push_back(s);
  }
}

// Sets the chart to what the window set: the axes' ranges, and each trace
// as its series or on the layer.
void Strip::Impl::draw() {
  pending = false;
  if (!view) return;
  prepare();
  setAxis(axisX, start, rangeEnd());
  setAxis(axisY, low, high);
  // New labels on the axes may move the plot area: lay the chart out now,
  // so that this frame shows the traces where they end up instead of being
  // followed by a second frame once the chart has laid itself out.
  laying = true;
  if (QGraphicsLayout* layout = chart->layout()) layout->activate();
  laying = false;
  const double columns = std::max(1.0, chart->plotArea().width());
  for (size_t t = 0; t < series.size(); ++t) {
    const Trace& trace = traces[t];
    Span span = visibleSpan(trace, start, rangeEnd());
    layered[t] = static_cast<double>(span.count()) * RoomPerMark > columns;
    if (layered[t]) span = Span{};
    if (held[t] != span) {
      QList<QPointF> points;
      points.reserve(static_cast<qsizetype>(span.count()));
      for (size_t i = span.first; i < span.last; ++i) points.append({trace.points[i].x, trace.points[i].y});
      series[t]->replace(points);
      held[t] = span;
    }
    series[t]->setPointsVisible(mode == 2);
  }
  layer->setArea(chart->plotArea());
  layer->update();
  placeCursor();
}

void Strip::Impl::placeCursor() {
  if (!view) return;
  const Frame f = frame();
  if (cursor < f.lo || cursor > f.hi || f.plot.isEmpty()) {
    cursorLine->hide();
    return;
  }
  const double x = f.px(cursor);
  cursorLine->setLine(x, f.plot.top(), x, f.plot.bottom());
  cursorLine->show();
}

// A trace of more points than pixel columns draws, on each column of the
// screen, one stroke from the lowest to the highest of the points that fall
// on it, and joins each column's last point to the next one's first: every
// column that holds readings is covered from its lowest to its highest
// value. Fewer points draw as their line, smoothed, which costs the painter
// several times as much a point: up to one point a column that stays well
// inside a frame.
void Strip::Impl::paintTraces(QPainter& p) {
  prepare();  // points added since the last setting, when a frame comes first
  const Frame f = frame();
  if (f.plot.isEmpty()) return;
  // The screen's pixel columns and rows in the chart's coordinates: column
  // n covers n - ox to n + 1 - ox.
  const QTransform device = p.deviceTransform();
  const bool plain = device.type() <= QTransform::TxTranslate;
  const double ox = plain ? device.dx() - std::floor(device.dx()) : 0;
  const double oy = plain ? device.dy() - std::floor(device.dy()) : 0;
  const auto columnOf = [&](double x) { return static_cast<int>(std::floor(x + ox)); };
  const auto rowOf = [&](double y) { return static_cast<int>(std::floor(f.py(y) + oy)); };
  const int left = columnOf(f.plot.left()), right = static_cast<int>(std::ceil(f.plot.right() + ox)) - 1;
  const int columns = right - left + 1;
  // The pixel rows of the plot area, and one below, where its bottom line is.
  const int columnRowTop = static_cast<int>(std::floor(f.plot.top() + oy));
  const int columnRowBottom = static_cast<int>(std::ceil(f.plot.bottom() + oy));

  p.save();
  p.setClipRect(f.plot.adjusted(0, 0, 1, 1));
  for (size_t t = 0; t < traces.size(); ++t) {
    if (t >= layered.size() || !layered[t]) continue;
    const std::vector<StripPoint>& points = traces[t].points;
    const Span span = visibleSpan(traces[t], f.lo, f.hi);
    if (span.count() == 0) continue;
    if (!traces[t].ordered || span.count() <= static_cast<size_t>(columns)) {
      // Segment by segment: a stroked polyline becomes one outline the size
      // of the whole plot, many times slower to fill when smoothed.
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(traceColour(t), 2));
      for (size_t i = span.first + 1; i < span.last; ++i)
        p.drawLine(QPointF(f.px(points[i - 1].x), f.py(points[i - 1].y)), QPointF(f.px(points[i].x), f.py(points[i].y)));
      continue;
    }

    // Whole pixels: shifted by the fraction the painter adds, column n here
    // is a column of the screen. A column's stroke is a rectangle one pixel
    // wide.
    QVector<QRect> strokes;
    QVector<QLine> joins;
    strokes.reserve(columns);
    // The line from the last point of one column to the first of the next:
    // none where the columns are neighbours and each point lies within the
    // other one's stroke, which then cover the line's pixels already.
    struct Column {
      QPoint last;
      int top = 0, bottom = -1;  // its stroke's rows; none for a point outside the view
    };
    std::optional<Column> previous;
    const auto join = [&](const Column& from, QPoint to, int top, int bottom) {
      const bool covered = to.x() - from.last.x() <= 1 && to.y() >= from.top && to.y() <= from.bottom &&
                           from.last.y() >= top && from.last.y() <= bottom;
      if (!covered && from.last != to) joins.append(QLine(from.last, to));
    };
    // The point before the range, whose line enters the view at its left.
    size_t i = span.first;
    if (points[i].x < f.lo) {
      previous = Column{QPoint(columnOf(f.px(points[i].x)), rowOf(points[i].y))};
      ++i;
    }
    const size_t inRangeEnd = span.last < points.size() || points[span.last - 1].x > f.hi ? span.last - 1 : span.last;
    for (int c = left; c <= right && i < inRangeEnd; ++c) {
      // The points whose x falls left of the next column.
      const double edge = f.lo + (c + 1 - ox - f.plot.left()) / f.plot.width() * (f.hi - f.lo);
      const size_t end = c == right ? inRangeEnd : firstAtOrAfter(points, i, inRangeEnd, edge);
      if (end == i) continue;
      double lo, hi;
      traces[t].extremes.of(points, i, end, lo, hi);
      const int top = rowOf(hi), bottom = rowOf(lo);
      if (previous) join(*previous, QPoint(c, rowOf(points[i].y)), top, bottom);
      strokes.append(QRect(QPoint(c, top), QPoint(c, bottom)));
      previous = Column{QPoint(c, rowOf(points[end - 1].y)), top, bottom};
      i = end;
    }
    // The point after the range, whose line leaves the view at its right.
    if (previous && inRangeEnd < span.last) {
      const QPoint after(static_cast<int>(std::ceil(f.px(points[inRangeEnd].x) + ox)), rowOf(points[inRangeEnd].y));
      join(*previous, after, 0, -1);
    }
    p.save();
    p.translate(-ox, -oy);
    // A clip of whole pixels keeps the painter on its fast fills.
    p.setClipRect(QRect(QPoint(left, columnRowTop), QPoint(right, columnRowBottom)));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(traceColour(t));
    fillColumns(p, strokes);
    p.setPen(QPen(traceColour(t), 1));
    p.drawLines(joins);
    p.restore();
  }
  p.restore();
}

Strip::Strip(Form* owner, std::string name, int index)
    : Control(owner, std::move(name), index), d_(std::make_unique<Impl>()) {}

Strip::~Strip() = default;

void Strip::attach() {
  QWidget* place = widget();
  Impl& d = *d_;
  d.context = context();
  d.pending = false;
  d.xCaption = place->property("xCaption").toString();
  d.yCaption = place->property("yCaption").toString();
  d.names = place->property("traceNames").toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
  if (place->property("seriesMode").isValid()) d.mode = place->property("seriesMode").toInt();

  auto* chart = new QChart;
  chart->setTheme(QChart::ChartThemeLight);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* view = new QChartView(chart, place);
  view->setRenderHint(QPainter::Antialiasing);
  view->setRubberBand(QChartView::NoRubberBand);
  // Every frame draws the whole chart, so nothing of an earlier one stays.
  view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  // The chart is a picture for the mouse and no stop for the keyboard: the
  // placeholder takes the mouse, for the cursor.
  view->setFocusPolicy(Qt::NoFocus);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  view->setMinimumSize(200, 150);
  if (!place->layout()) {
    auto* box = new QVBoxLayout(place);
    box->setContentsMargins(0, 0, 0, 0);
  }
  place->layout()->addWidget(view);

  d.axisX = new QValueAxis;
  d.axisY = new QValueAxis;
  for (auto [axis, caption, side] :
       {std::tuple{d.axisX, d.xCaption, Qt::AlignBottom}, std::tuple{d.axisY, d.yCaption, Qt::AlignLeft}}) {
    axis->setTitleText(caption);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setTickInterval(1);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    chart->addAxis(axis, side);
  }
  d.layer = new TraceLayer(d, chart);
  d.cursorLine = new QGraphicsLineItem(chart);
  QPen pen(CursorColour);
  pen.setWidthF(2);
  pen.setStyle(Qt::DashLine);
  d.cursorLine->setPen(pen);
  d.cursorLine->setZValue(CursorZ);

  d.view = view;
  d.place = place;
  d.chart = chart;
  d.series.clear();
  d.buildSeries();
  QObject::connect(chart, &QChart::plotAreaChanged, context(), [&d](const QRectF& area) {
    d.layer->setArea(area);
    d.placeCursor();
    // Another width may take a trace to the layer or back to its series
    // (the drawing under way takes the new width itself).
    if (!d.laying) d.schedule();
  });
  place->setMouseTracking(true);
  place->installEventFilter(new CursorDrag(d, context()));
  d.schedule();
}

int Strip::TraceCount() const {
  widget();
  return static_cast<int>(d_->traces.size());
}

void Strip::setTraceCount(int count) {
  widget();
  if (count < 0 || count > MaxTraces) com::raise(InvalidPropertyValue);
  d_->traces.resize(static_cast<size_t>(count));
  d_->dataChanged = true;
  if (d_->view) d_->buildSeries();
  d_->schedule();
}

void Strip::ClearTraces() {
  widget();
  for (Trace& t : d_->traces) t = Trace{};
  d_->dataChanged = true;
  d_->schedule();
}

void Strip::AddTracePoint(int trace, double x, double y) {
  widget();
  if (trace < 0 || trace >= static_cast<int>(d_->traces.size())) com::raise(InvalidPropertyValue);
  Trace& t = d_->traces[static_cast<size_t>(trace)];
  if (!t.points.empty() && x < t.points.back().x) t.ordered = false;
  t.points.push_back({x, y});
  d_->dataChanged = true;
  d_->schedule();
}

void Strip::ReservePoints(int trace, long count) {
  widget();
  if (trace < 0 || trace >= static_cast<int>(d_->traces.size())) com::raise(InvalidPropertyValue, "Invalid property value");
  std::vector<StripPoint>& points = d_->traces[static_cast<size_t>(trace)].points;
  if (count > 0) points.reserve(points.size() + static_cast<size_t>(count));
}

const std::vector<StripPoint>& Strip::TracePoints(int trace) const {
  if (trace < 0 || trace >= TraceCount()) com::raise(InvalidPropertyValue);
  return d_->traces[static_cast<size_t>(trace)].points;
}

double Strip::CursorPosition() const {
  widget();
  return d_->cursor;
}

void Strip::setCursorPosition(std::int32_t x) {
  widget();
  d_->cursor = x;
  d_->schedule();
}

std::int32_t Strip::SeriesMode() const {
  widget();
  return d_->mode;
}

void Strip::setSeriesMode(std::int32_t mode) {
  widget();
  d_->mode = mode;
  d_->schedule();
}

double Strip::XExtent() const {
  widget();
  return d_->extent;
}

void Strip::setXExtent(double extent) {
  widget();
  d_->extent = extent;
  d_->schedule();
}

double Strip::XStart() const {
  widget();
  return d_->start;
}

void Strip::setXStart(std::int32_t start) {
  widget();
  d_->start = start;
  d_->schedule();
}

double Strip::XLimits(int index) const {
  widget();
  if (index < 0 || index > 2) com::raise(InvalidPropertyValue);
  return d_->limits[index];
}

void Strip::setXLimits(int index, double value) {
  widget();
  if (index < 0 || index > 2) com::raise(InvalidPropertyValue);
  d_->limits[index] = value;
}

void Strip::onCursorMoved(std::function<void()> handler) { d_->cursorMoved = std::move(handler); }

StripPoint Strip::pixelAt(double x, double y) const {
  widget();
  Impl& d = *d_;
  if (d.pending) d.draw();
  if (QGraphicsLayout* layout = d.chart->layout()) layout->activate();
  const Impl::Frame f = d.frame();
  const QPointF origin = d.chartOrigin();
  return {origin.x() + f.px(x), origin.y() + f.py(y)};
}

std::string Strip::XCaption() const {
  widget();
  return d_->xCaption.toStdString();
}

std::string Strip::YCaption() const {
  widget();
  return d_->yCaption.toStdString();
}

std::string Strip::TraceName(int trace) const {
  if (trace < 0 || trace >= TraceCount()) com::raise(InvalidPropertyValue);
  return d_->traceName(static_cast<size_t>(trace)).toStdString();
}

}  // namespace forms
