#pragma once
// The strip chart: traces of points joined in the order added, drawn over
// a visible x range, with a legend, two axis captions and a cursor, a
// vertical line at an x that the program sets and the user drags.
//
// Its design settings are properties of the layout's placeholder widget:
// "xCaption" and "yCaption" (the axis captions), "traceNames" (the names of
// the traces in order, separated by "|") and "seriesMode" (the initial
// SeriesMode).
//
// Points reach the drawing together once the handler that added them has
// returned, and only what the visible range needs of them: a trace of a
// million points draws as fast as one of a few hundred. Every frame draws
// the whole chart.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Controls.h"

namespace forms {

struct StripPoint {
  double x = 0, y = 0;
  bool operator==(const StripPoint&) const = default;
};

class Strip : public Control {
 public:
  Strip(Form* owner, std::string name, int index = -1);
  ~Strip() override;

  // The number of traces, 0 to 16; traces beyond a new count are dropped.
  int TraceCount() const;
  void setTraceCount(int count);
  // Removes every point of every trace.
  void ClearTraces();
  // Appends a point to a trace; a trace outside 0 .. TraceCount - 1 is
  // error 380.
  void AddTracePoint(int trace, double x, double y);
  // Makes room for that many points of a trace at once, for a caller that
  // knows how many it is about to add: a long trace then takes its memory
  // in one piece instead of growing by copies. Nothing drawn changes.
  void ReservePoints(int trace, long count);
  // The points of a trace, in the order added (error 380 as above).
  const std::vector<StripPoint>& TracePoints(int trace) const;

  // The cursor's x. The program sets it to a whole position; the user's drag
  // leaves it where the mouse let go, and then runs CursorMoved.
  double CursorPosition() const;
  void setCursorPosition(std::int32_t x);

  // 2: a series of points, each point marked when there is room; any other
  // value: plain lines.
  std::int32_t SeriesMode() const;
  void setSeriesMode(std::int32_t mode);

  // The visible x range, XStart to XExtent.
  double XExtent() const;
  void setXExtent(double extent);
  double XStart() const;
  void setXStart(std::int32_t start);

  // Three limits of the x span the chart holds, 0 to 2 (error 380 beyond);
  // kept for the window, the drawing does not depend on them.
  double XLimits(int index) const;
  void setXLimits(int index, double value);

  // Runs when the user has moved the cursor; never for a position the
  // program sets.
  void onCursorMoved(std::function<void()> handler);

  // The design settings as the chart shows them: the axis captions and the
  // legend's name of a trace (error 380 as above).
  std::string XCaption() const;
  std::string YCaption() const;
  std::string TraceName(int trace) const;

  // Where the point (x, y) of the chart is drawn, in pixels of the chart's
  // widget, by what the chart holds now.
  StripPoint pixelAt(double x, double y) const;

  struct Impl;

 private:
  void attach() override;
  std::unique_ptr<Impl> d_;
};

}  // namespace forms
