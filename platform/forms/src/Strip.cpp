#include "forms/Strip.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLineItem>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QPointer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>

#include "Internal.h"
#include "com/Err.h"
#include "forms/Runtime.h"

namespace forms {

namespace {

constexpr long InvalidPropertyValue = 380;
constexpr int MaxTraces = 16;
constexpr double CursorGrip = 6;  // pixels beside the cursor line that still grab it
constexpr double DefaultLow = 0, DefaultHigh = 200;

const QColor TraceColours[] = {QColor(0xd6, 0x27, 0x28), QColor(0x1f, 0x5f, 0xb4), QColor(0x2c, 0x9a, 0x2c),
                               QColor(0x8c, 0x56, 0x4b), QColor(0x94, 0x67, 0xbd), QColor(0xe0, 0x7b, 0x0e)};

struct Trace {
  std::vector<StripPoint> points;
  bool ordered = true;  // x never decreases
};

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

// The points of a trace that a view of lo..hi over `columns` pixel columns
// needs. The points in the range and one on either side (so that the lines
// leave the view at its edges), all of them when there are few; else, per
// pixel column, its lowest and highest point in their order: the column's
// stroke from the one to the other covers what all its points would.
QList<QPointF> visiblePoints(const Trace& trace, double lo, double hi, int columns, bool& reduced) {
  reduced = false;
  const std::vector<StripPoint>& p = trace.points;
  QList<QPointF> out;
  if (!trace.ordered) {
    out.reserve(static_cast<qsizetype>(p.size()));
    for (const StripPoint& q : p) out.append({q.x, q.y});
    return out;
  }
  auto first = std::lower_bound(p.begin(), p.end(), lo, [](const StripPoint& a, double x) { return a.x < x; });
  auto last = std::upper_bound(p.begin(), p.end(), hi, [](double x, const StripPoint& a) { return x < a.x; });
  if (first != p.begin()) --first;
  if (last != p.end()) ++last;
  if (last - first <= static_cast<long>(columns) * 2) {
    out.reserve(last - first);
    for (auto it = first; it != last; ++it) out.append({it->x, it->y});
    return out;
  }
  reduced = true;
  out.reserve(static_cast<qsizetype>(columns) * 2 + 2);
  const double scale = columns / (hi - lo);
  auto columnOf = [&](double x) { return std::min<long>(columns - 1, static_cast<long>((x - lo) * scale)); };
  auto it = first;
  if (it->x < lo) out.append({it->x, it->y}), ++it;
  while (it != last && it->x <= hi) {
    const long column = columnOf(it->x);
    auto low = it, high = it;
    for (; it != last && it->x <= hi && columnOf(it->x) == column; ++it) {
      if (it->y < low->y) low = it;
      if (it->y > high->y) high = it;
    }
    if (low > high) std::swap(low, high);
    out.append({low->x, low->y});
    if (high != low) out.append({high->x, high->y});
  }
  if (it != last) out.append({it->x, it->y});
  return out;
}

}  // namespace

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
  QPointer<QChartView> view;
  QChart* chart = nullptr;
  QValueAxis* axisX = nullptr;
  QValueAxis* axisY = nullptr;
  std::vector<QLineSeries*> series;
  QGraphicsLineItem* cursorLine = nullptr;
  bool pending = false;
  bool reduced = false;
  double low = DefaultLow, high = DefaultHigh;
  bool dragging = false;
  double dragFrom = 0;

  double rangeEnd() const { return extent > start ? extent : start + 1; }

  void schedule() {
    if (!view || pending) return;
    pending = true;
    QMetaObject::invokeMethod(context, [this] { draw(); }, Qt::QueuedConnection);
  }

  void buildSeries() {
    for (QLineSeries* s : series) {
      chart->removeSeries(s);
      delete s;
    }
    series.clear();
    for (size_t t = 0; t < traces.size(); ++t) {
      auto* s = new QLineSeries;
      s->setName(static_cast<qsizetype>(t) < names.size() ? names[static_cast<qsizetype>(t)]
                                                           : QStringLiteral("Trace %1").arg(t + 1));
      QPen pen(TraceColours[t % std::size(TraceColours)]);
      pen.setWidthF(2);
      s->setPen(pen);
      s->setMarkerSize(5);
      chart->addSeries(s);
      s->attachAxis(axisX);
      s->attachAxis(axisY);
      series.push_back(s);
    }
  }

  void fitValues() {
    bool any = false;
    double lo = 0, hi = 0;
    for (const Trace& t : traces)
      for (const StripPoint& p : t.points) {
        if (!any) lo = hi = p.y, any = true;
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
      }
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

  void draw() {
    pending = false;
    if (!view) return;
    if (dataChanged) {
      fitValues();
      dataChanged = false;
    }
    const double lo = start, hi = rangeEnd();
    setAxis(axisX, lo, hi);
    setAxis(axisY, low, high);
    const int columns = std::max(100, static_cast<int>(chart->plotArea().width()));
    reduced = false;
    for (size_t t = 0; t < series.size(); ++t) {
      bool traceReduced = false;
      const QList<QPointF> points = visiblePoints(traces[t], lo, hi, columns, traceReduced);
      reduced = reduced || traceReduced;
      series[t]->setPointsVisible(mode == 2 && !traceReduced && points.size() * 8 <= columns);
      QPen pen = series[t]->pen();
      pen.setWidthF(traceReduced ? 1 : 2);
      series[t]->setPen(pen);
      series[t]->replace(points);
    }
    // Smoothing the dense lines of a reduced trace costs more than a frame.
    view->setRenderHint(QPainter::Antialiasing, !reduced);
    placeCursor();
  }

  // The axis lays out its ticks at each setting: never let a wide range
  // meet a small interval on the way, or it makes a tick per position.
  static void setAxis(QValueAxis* axis, double lo, double hi) {
    const double step = niceStep(hi - lo, 10);
    if (step >= axis->tickInterval()) {
      axis->setTickInterval(step);
      axis->setRange(lo, hi);
    } else {
      axis->setRange(lo, hi);
      axis->setTickInterval(step);
    }
  }

  void placeCursor() {
    if (!view) return;
    const QRectF area = chart->plotArea();
    const double lo = start, hi = rangeEnd();
    if (cursor < lo || cursor > hi || area.isEmpty()) {
      cursorLine->hide();
      return;
    }
    const double px = area.left() + (cursor - lo) / (hi - lo) * area.width();
    cursorLine->setLine(px, area.top(), px, area.bottom());
    cursorLine->show();
  }

  // A point of the view's viewport in the chart's coordinates.
  QPointF inChart(const QPointF& pos) const { return chart->mapFromScene(view->mapToScene(pos.toPoint())); }

  // The x under a point of the chart, within the visible range.
  double xAt(const QPointF& point) const {
    const QRectF area = chart->plotArea();
    const double lo = start, hi = rangeEnd();
    return std::clamp(lo + (point.x() - area.left()) / area.width() * (hi - lo), lo, hi);
  }

  bool nearCursor(const QPointF& point) const {
    return cursorLine->isVisible() && std::abs(point.x() - cursorLine->line().x1()) <= CursorGrip &&
           point.y() >= chart->plotArea().top() && point.y() <= chart->plotArea().bottom();
  }
};

namespace {

// The user's drag of the cursor on the chart's viewport: a press in the
// plot area puts the cursor under the mouse, moves carry it along, and the
// release ends the move.
class CursorDrag : public QObject {
 public:
  CursorDrag(Strip::Impl& d, QObject* parent) : QObject(parent), d_(d) {}
  bool eventFilter(QObject*, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
      return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF point = d_.inChart(mouse->position());
    if (type == QEvent::MouseButtonPress) {
      const QRectF area = d_.chart->plotArea().adjusted(-CursorGrip, 0, CursorGrip, 0);
      if (mouse->button() != Qt::LeftButton || !area.contains(point) || d_.chart->plotArea().isEmpty()) return false;
      d_.dragging = true;
      d_.dragFrom = d_.cursor;
    } else if (!d_.dragging) {
      if (type == QEvent::MouseMove) {
        if (d_.nearCursor(point))
          d_.view->viewport()->setCursor(Qt::SizeHorCursor);
        else
          d_.view->viewport()->unsetCursor();
      }
      return false;
    } else if (type == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton) {
      return true;
    }
    d_.cursor = d_.xAt(point);
    d_.placeCursor();
    if (type == QEvent::MouseButtonRelease) {
      d_.dragging = false;
      if (d_.cursor != d_.dragFrom && d_.cursorMoved) guarded(d_.cursorMoved);
    }
    return true;
  }

 private:
  Strip::Impl& d_;
};

}  // namespace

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
  view->setMinimumSize(200, 150);
  // A picture, worked with the mouse: no stop for the keyboard.
  view->setFocusPolicy(Qt::NoFocus);
  if (!place->layout()) {
    auto* box = new QVBoxLayout(place);
    box->setContentsMargins(0, 0, 0, 0);
  }
  place->layout()->addWidget(view);

  d.axisX = new QValueAxis;
  d.axisY = new QValueAxis;
  for (auto [axis, caption, side] : {std::tuple{d.axisX, d.xCaption, Qt::AlignBottom},
                                     std::tuple{d.axisY, d.yCaption, Qt::AlignLeft}}) {
    axis->setTitleText(caption);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setTickInterval(1);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    chart->addAxis(axis, side);
  }
  d.cursorLine = new QGraphicsLineItem(chart);
  QPen pen(QColor(0x20, 0x20, 0x20));
  pen.setWidthF(2);
  pen.setStyle(Qt::DashLine);
  d.cursorLine->setPen(pen);
  d.cursorLine->setZValue(100);

  d.view = view;
  d.chart = chart;
  d.series.clear();
  d.buildSeries();
  QObject::connect(chart, &QChart::plotAreaChanged, context(), [&d] {
    d.placeCursor();
    if (d.reduced) d.schedule();
  });
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(new CursorDrag(d, context()));
  d.draw();
}

int Strip::TraceCount() const {
  widget();
  return static_cast<int>(d_->traces.size());
}

void Strip::setTraceCount(int count) {
  widget();
  if (count < 0 || count > MaxTraces) com::raise(InvalidPropertyValue, "Invalid property value");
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
  if (trace < 0 || trace >= TraceCount()) com::raise(InvalidPropertyValue, "Invalid property value");
  Trace& t = d_->traces[static_cast<size_t>(trace)];
  if (!t.points.empty() && x < t.points.back().x) t.ordered = false;
  t.points.push_back({x, y});
  d_->dataChanged = true;
  d_->schedule();
}

const std::vector<StripPoint>& Strip::TracePoints(int trace) const {
  if (trace < 0 || trace >= TraceCount()) com::raise(InvalidPropertyValue, "Invalid property value");
  return d_->traces[static_cast<size_t>(trace)].points;
}

double Strip::CursorPosition() const {
  widget();
  return d_->cursor;
}

void Strip::setCursorPosition(std::int32_t x) {
  widget();
  d_->cursor = x;
  d_->placeCursor();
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
  if (index < 0 || index > 2) com::raise(InvalidPropertyValue, "Invalid property value");
  return d_->limits[index];
}

void Strip::setXLimits(int index, double value) {
  widget();
  if (index < 0 || index > 2) com::raise(InvalidPropertyValue, "Invalid property value");
  d_->limits[index] = value;
}

void Strip::onCursorMoved(std::function<void()> handler) { d_->cursorMoved = std::move(handler); }

}  // namespace forms
