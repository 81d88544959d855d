#include "forms/Strip.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QWidget>
#include <algorithm>
#include <cmath>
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

const QColor TraceColours[] = {QColor(0xd6, 0x27, 0x28), QColor(0x1f, 0x5f, 0xb4), QColor(0x2c, 0x9a, 0x2c),
                               QColor(0x8c, 0x56, 0x4b), QColor(0x94, 0x67, 0xbd), QColor(0xe0, 0x7b, 0x0e)};
const QColor ChartBackground(Qt::white);
const QColor GridColour(0xe2, 0xe2, 0xe2);
const QColor AxisColour(0xa0, 0xa0, 0xa0);
const QColor LabelColour(0x40, 0x40, 0x40);
const QColor CursorColour(0x20, 0x20, 0x20);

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

// The multiples of step from lo to hi.
std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> out;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step) out.push_back(v);
  return out;
}

QString tickLabel(double value) { return QString::number(value, 'f', 0); }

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

  // The drawing, on the layout's placeholder widget itself.
  QPointer<QWidget> place;
  QObject* context = nullptr;
  bool pending = false;
  double low = DefaultLow, high = DefaultHigh;
  bool dragging = false;
  double dragFrom = 0;

  double rangeEnd() const { return extent > start ? extent : start + 1; }

  // Asks for one frame once the handler that changed something returns.
  void schedule() {
    if (!place || pending) return;
    pending = true;
    QMetaObject::invokeMethod(
        context,
        [this] {
          pending = false;
          if (place) place->update();
        },
        Qt::QueuedConnection);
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

  // ---- Layout ---------------------------------------------------------------

  struct Layout {
    QRect frame;  // the white chart
    QRect plot;   // the plot area: pixel columns plot.left() .. plot.right()
    double lo, hi, yLow, yHigh;
    double xStep, yStep;
    QFont labelFont, titleFont;
    int legendTop = 0;

    double px(double x) const { return plot.left() + (x - lo) / (hi - lo) * plot.width(); }
    double py(double y) const { return plot.top() + (yHigh - y) / (yHigh - yLow) * plot.height(); }
    // The pixel row a value falls on, for lines drawn without smoothing.
    int row(double y) const { return static_cast<int>(std::floor(py(y))); }
  };

  Layout layout() const {
    Layout l;
    l.lo = start;
    l.hi = rangeEnd();
    l.yLow = low;
    l.yHigh = high;
    l.xStep = niceStep(l.hi - l.lo, 10);
    l.yStep = niceStep(l.yHigh - l.yLow, 10);
    l.labelFont = place->font();
    l.titleFont = l.labelFont;
    l.titleFont.setBold(true);
    const QFontMetrics labels(l.labelFont), titles(l.titleFont);

    l.frame = place->rect().adjusted(9, 9, -9, -9);
    const int legendHeight = names.isEmpty() && traces.empty() ? 0 : labels.height() + 12;
    l.legendTop = l.frame.bottom() - legendHeight + 1;
    int widestY = 0;
    for (double v : ticks(l.yLow, l.yHigh, l.yStep)) widestY = std::max(widestY, labels.horizontalAdvance(tickLabel(v)));
    const int lastX = labels.horizontalAdvance(tickLabel(std::floor(l.hi / l.xStep) * l.xStep));
    const int left = l.frame.left() + 8 + (yCaption.isEmpty() ? 0 : titles.height() + 6) + widestY + 8;
    const int right = l.frame.right() - std::max(12, lastX / 2 + 4);
    const int top = l.frame.top() + 8 + labels.height() / 2;
    const int bottom = l.legendTop - 6 - (xCaption.isEmpty() ? 0 : titles.height() + 4) - labels.height() - 8;
    l.plot = QRect(QPoint(left, top), QPoint(std::max(left + 10, right), std::max(top + 10, bottom)));
    return l;
  }

  // ---- Drawing -----------------------------------------------------------------

  void paint() {
    prepare();
    const Layout l = layout();
    QPainter p(place);
    p.fillRect(place->rect(), place->palette().window());
    p.fillRect(l.frame, ChartBackground);
    drawAxes(p, l);
    p.save();
    p.setClipRect(l.plot.adjusted(0, 0, 1, 1));
    for (size_t t = 0; t < traces.size(); ++t) drawTrace(p, l, traces[t], TraceColours[t % std::size(TraceColours)]);
    p.restore();
    drawCursor(p, l);
    drawLegend(p, l);
  }

  void drawAxes(QPainter& p, const Layout& l) const {
    const QFontMetrics labels(l.labelFont), titles(l.titleFont);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(GridColour, 1));
    const std::vector<double> xs = ticks(l.lo, l.hi, l.xStep), ys = ticks(l.yLow, l.yHigh, l.yStep);
    for (double x : xs) {
      const int at = static_cast<int>(std::lround(l.px(x)));
      p.drawLine(at, l.plot.top(), at, l.plot.bottom());
    }
    for (double y : ys) p.drawLine(l.plot.left(), l.row(y), l.plot.right(), l.row(y));
    p.setPen(QPen(AxisColour, 1));
    p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());
    p.drawLine(l.plot.topLeft(), l.plot.bottomLeft());

    p.setFont(l.labelFont);
    p.setPen(LabelColour);
    const int labelTop = l.plot.bottom() + 6;
    for (double x : xs) {
      const QString text = tickLabel(x);
      const int width = labels.horizontalAdvance(text);
      p.drawText(QRect(static_cast<int>(std::lround(l.px(x))) - width / 2 - 1, labelTop, width + 2, labels.height()),
                 Qt::AlignCenter, text);
    }
    for (double y : ys) {
      const QString text = tickLabel(y);
      p.drawText(QRect(l.frame.left(), l.row(y) - labels.height() / 2, l.plot.left() - 6 - l.frame.left(),
                       labels.height()),
                 Qt::AlignRight | Qt::AlignVCenter, text);
    }

    p.setFont(l.titleFont);
    if (!xCaption.isEmpty())
      p.drawText(QRect(l.plot.left(), labelTop + labels.height() + 4, l.plot.width(), titles.height()),
                 Qt::AlignCenter, xCaption);
    if (!yCaption.isEmpty()) {
      p.save();
      p.translate(l.frame.left() + 8, l.plot.center().y());
      p.rotate(-90);
      p.drawText(QRect(-l.plot.height() / 2, 0, l.plot.height(), titles.height()), Qt::AlignCenter, yCaption);
      p.restore();
    }
  }

  // A trace of more points than its pixel columns can show apart draws, on
  // each column, one stroke from the lowest to the highest of the points
  // that fall on it, and joins each column's last point to the next one's
  // first: every column that holds readings is covered from its lowest to
  // its highest value. Fewer points draw as their line, marked in mode 2
  // when there is room.
  void drawTrace(QPainter& p, const Layout& l, const Trace& t, const QColor& colour) const {
    const std::vector<StripPoint>& points = t.points;
    if (points.empty()) return;
    size_t first = 0, last = points.size();  // the points to draw, with one beyond each end
    if (t.ordered) {
      first = static_cast<size_t>(
          std::lower_bound(points.begin(), points.end(), l.lo, [](const StripPoint& a, double x) { return a.x < x; }) -
          points.begin());
      last = static_cast<size_t>(
          std::upper_bound(points.begin(), points.end(), l.hi, [](double x, const StripPoint& a) { return x < a.x; }) -
          points.begin());
      if (first > 0) --first;
      if (last < points.size()) ++last;
    }
    const int columns = l.plot.width();
    if (!t.ordered || last - first <= static_cast<size_t>(columns) * 2) {
      QPolygonF line;
      line.reserve(static_cast<qsizetype>(last - first));
      for (size_t i = first; i < last; ++i) line.append(QPointF(l.px(points[i].x), l.py(points[i].y)));
      // Segment by segment: a stroked polyline becomes one outline the size
      // of the whole plot, many times slower to fill when smoothed.
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(colour, 2));
      for (qsizetype k = 1; k < line.size(); ++k) p.drawLine(line[k - 1], line[k]);
      if (mode == 2 && static_cast<double>(line.size()) * 8 <= columns) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (const QPointF& at : line) p.drawEllipse(at, MarkerSize / 2, MarkerSize / 2);
        p.setBrush(Qt::NoBrush);
      }
      return;
    }

    QVector<QLine> strokes;
    strokes.reserve(columns * 2 + 2);
    const double perColumn = (l.hi - l.lo) / columns;
    auto joinFrom = [&](QPoint from, QPoint to) {
      if (from != to) strokes.append(QLine(from, to));
    };
    // The point before the range, whose line enters the view at its left.
    size_t i = first;
    std::optional<QPoint> previous;
    if (points[i].x < l.lo) {
      previous = QPoint(static_cast<int>(std::floor(l.px(points[i].x))), l.row(points[i].y));
      ++i;
    }
    const size_t inRangeEnd = last < points.size() || points[last - 1].x > l.hi ? last - 1 : last;
    for (int c = 0; c < columns && i < inRangeEnd; ++c) {
      const double edge = l.lo + (c + 1) * perColumn;
      size_t end = static_cast<size_t>(
          std::lower_bound(points.begin() + static_cast<long>(i), points.begin() + static_cast<long>(inRangeEnd), edge,
                           [](const StripPoint& a, double x) { return a.x < x; }) -
          points.begin());
      if (c == columns - 1) end = inRangeEnd;
      if (end == i) continue;
      double lo, hi;
      t.extremes.of(points, i, end, lo, hi);
      const int x = l.plot.left() + c;
      if (previous) joinFrom(*previous, QPoint(x, l.row(points[i].y)));
      strokes.append(QLine(x, l.row(hi), x, l.row(lo)));
      previous = QPoint(x, l.row(points[end - 1].y));
      i = end;
    }
    // The point after the range, whose line leaves the view at its right.
    if (previous && inRangeEnd < last)
      joinFrom(*previous, QPoint(static_cast<int>(std::ceil(l.px(points[inRangeEnd].x))), l.row(points[inRangeEnd].y)));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour, 1));
    p.drawLines(strokes);
  }

  void drawCursor(QPainter& p, const Layout& l) const {
    if (cursor < l.lo || cursor > l.hi) return;
    const double x = l.px(cursor);
    QPen pen(CursorColour);
    pen.setWidthF(2);
    pen.setStyle(Qt::DashLine);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
  }

  void drawLegend(QPainter& p, const Layout& l) const {
    if (traces.empty()) return;
    const QFontMetrics labels(l.labelFont);
    const int box = 10, gap = 5, between = 14;
    std::vector<QString> texts;
    int width = 0;
    for (size_t t = 0; t < traces.size(); ++t) {
      texts.push_back(traceName(t));
      width += box + gap + labels.horizontalAdvance(texts.back()) + (t ? between : 0);
    }
    int x = l.frame.center().x() - width / 2;
    const int middle = l.legendTop + (l.frame.bottom() - l.legendTop) / 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(l.labelFont);
    for (size_t t = 0; t < traces.size(); ++t) {
      p.setPen(QPen(CursorColour, 1));
      p.setBrush(TraceColours[t % std::size(TraceColours)]);
      p.drawRect(QRect(x, middle - box / 2, box - 1, box - 1));
      p.setBrush(Qt::NoBrush);
      x += box + gap;
      const int w = labels.horizontalAdvance(texts[t]);
      p.setPen(LabelColour);
      p.drawText(QRect(x, middle - labels.height() / 2, w + 2, labels.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 texts[t]);
      x += w + between;
    }
  }

  QString traceName(size_t t) const {
    return static_cast<qsizetype>(t) < names.size() ? names[static_cast<qsizetype>(t)]
                                                    : QStringLiteral("Trace %1").arg(t + 1);
  }

  // ---- The user's cursor --------------------------------------------------------

  // The x under a point of the widget, within the visible range.
  double xAt(const QPointF& point, const Layout& l) const {
    return std::clamp(l.lo + (point.x() - l.plot.left()) / l.plot.width() * (l.hi - l.lo), l.lo, l.hi);
  }

  bool nearCursor(const QPointF& point, const Layout& l) const {
    return cursor >= l.lo && cursor <= l.hi && std::abs(point.x() - l.px(cursor)) <= CursorGrip &&
           point.y() >= l.plot.top() && point.y() <= l.plot.bottom();
  }

  // A press in the plot area puts the cursor under the mouse, moves carry it
  // along, and the release ends the move.
  bool mouse(QEvent::Type type, QMouseEvent* event) {
    prepare();
    const Layout l = layout();
    const QPointF point = event->position();
    if (type == QEvent::MouseButtonPress) {
      const QRectF area = QRectF(l.plot).adjusted(-CursorGrip, 0, CursorGrip, 0);
      if (event->button() != Qt::LeftButton || !area.contains(point)) return false;
      dragging = true;
      dragFrom = cursor;
    } else if (!dragging) {
      if (type == QEvent::MouseMove) {
        if (nearCursor(point, l))
          place->setCursor(Qt::SizeHorCursor);
        else
          place->unsetCursor();
      }
      return false;
    } else if (type == QEvent::MouseButtonRelease && event->button() != Qt::LeftButton) {
      return true;
    }
    cursor = xAt(point, l);
    place->update();
    if (type == QEvent::MouseButtonRelease) {
      dragging = false;
      if (cursor != dragFrom && cursorMoved) guarded(cursorMoved);
    }
    return true;
  }
};

namespace {

// Paints the chart on its placeholder and takes the mouse there.
class StripCanvas : public QObject {
 public:
  StripCanvas(Strip::Impl& d, QObject* parent) : QObject(parent), d_(d) {}
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
        d_.paint();
        return true;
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

  // Every frame paints the whole chart, so nothing of an earlier one stays.
  place->setAttribute(Qt::WA_OpaquePaintEvent);
  place->setMouseTracking(true);
  place->setMinimumSize(place->minimumSize().expandedTo(QSize(200, 150)));
  place->installEventFilter(new StripCanvas(d, context()));
  d.place = place;
  place->update();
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
  if (trace < 0 || trace >= static_cast<int>(d_->traces.size())) com::raise(InvalidPropertyValue, "Invalid property value");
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
  if (index < 0 || index > 2) com::raise(InvalidPropertyValue, "Invalid property value");
  return d_->limits[index];
}

void Strip::setXLimits(int index, double value) {
  widget();
  if (index < 0 || index > 2) com::raise(InvalidPropertyValue, "Invalid property value");
  d_->limits[index] = value;
}

void Strip::onCursorMoved(std::function<void()> handler) { d_->cursorMoved = std::move(handler); }

StripPoint Strip::pixelAt(double x, double y) const {
  widget();
  d_->prepare();
  const Impl::Layout l = d_->layout();
  return {l.px(x), l.py(y)};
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
  if (trace < 0 || trace >= TraceCount()) com::raise(InvalidPropertyValue, "Invalid property value");
  return d_->traceName(static_cast<size_t>(trace)).toStdString();
}

}  // namespace forms
