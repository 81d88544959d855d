// The main window's statistics buttons: the average, maximum and minimum of
// a zone's readings over all of them or a date span, computed from the
// cell texts of the tab's statistics grid, and the result lists of the
// maximum and minimum.
#include <optional>
#include <string>
#include <vector>

#include "shell/Form1.h"
#include "statistics/Compute.h"
#include "statistics/DateSpan.h"
#include "statistics/ExtremeListWindow.h"
#include "statistics/ListSql.h"
#include "strings/TextIds.h"
#include "texts/SqlTexts.h"

using statistics::Extreme;

namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

// The statistics read a flex grid through the plain grid interface. The
// numbers and days of a whole zone are read from the cells' texts in place,
// without a copy of each; a day is read once for a run of rows of the same
// date.
class FlexGridCells final : public statistics::Grid {
 public:
  explicit FlexGridCells(const forms::MSHFlexGrid& grid) : grid_(grid) {}
  long Rows() const override { return grid_.Rows(); }
  std::string TextMatrix(long row, int column) const override { return grid_.TextMatrix(row, column); }
  std::optional<std::int16_t> Number(long row, int column) const override {
    return statistics::cellNumber(grid_.TextMatrix(row, column, scratch_));
  }
  std::optional<long> Day(long row, int column) const override {
    const std::string_view text = grid_.TextMatrix(row, column, scratch_);
    if (!dayRead_ || text != dayText_) {
      day_ = statistics::cellDay(text);
      dayText_.assign(text);
      dayRead_ = true;
    }
    return day_;
  }

 private:
  const forms::MSHFlexGrid& grid_;
  mutable std::string scratch_;
  // The last date cell read: its text and its day.
  mutable bool dayRead_ = false;
  mutable std::string dayText_;
  mutable std::optional<long> day_;
};

template <class Window>
ExtremeListWindow& listWindow() {
  return Window::instance();
}

// A Maximum or Minimum button's search and the list it opens. The captions
// are fixed English texts in every language.
struct ExtremeList {
  Extreme extreme;
  int valueColumn;
  ExtremeListWindow& (*window)();
  const char* caption;
  const statistics::ListSqlPieces& sql;
};

const ExtremeList MaximumSystolic{Extreme::Maximum, statistics::SystolicColumn, &listWindow<Form4>,
                                  "Maximum Systolic", statistics::SystolicList};
const ExtremeList MinimumSystolic{Extreme::Minimum, statistics::SystolicColumn, &listWindow<Form6>,
                                  "Minimum Systolic", statistics::SystolicList};
// The one- and two-zone layouts' maximum lists its diastolic readings with
// SQL texts of their own.
const ExtremeList MaximumDiastolicOneTwoZones{Extreme::Maximum, statistics::DiastolicColumn, &listWindow<Form7>,
                                              "Maximum Diastolic", statistics::DiastolicMaximumList};
const ExtremeList MaximumDiastolic{Extreme::Maximum, statistics::DiastolicColumn, &listWindow<Form7>,
                                   "Maximum Diastolic", statistics::DiastolicList};
const ExtremeList MinimumDiastolic{Extreme::Minimum, statistics::DiastolicColumn, &listWindow<Form8>,
                                   "Minimum Diastolic", statistics::DiastolicList};

// Places in a tab's panel (Form1::Panel): the options and pickers come in
// pairs per group (by date, all data; from, to), the result boxes run
// average x13-x15, compare systolic x23-x27, compare diastolic x33-x37.
constexpr int AverageGroup = 0, SystolicGroup = 1, DiastolicGroup = 2;
constexpr int FirstResultBox[] = {0, 3, 8};

}  // namespace

// One statistics button: its layout, the tab index it was clicked on, and
// what sets it apart from the other buttons.
struct Form1::StatisticsButton {
  int layout;
  int index;
  // Refreshes the readings list after a date span with no reading.
  bool refreshReadingsAfterNoData = false;
  const ExtremeList* list = nullptr;  // none for an Average button

  int group() const {
    if (!list) return AverageGroup;
    return list->valueColumn == statistics::SystolicColumn ? SystolicGroup : DiastolicGroup;
  }

  forms::MSHFlexGrid& grid(Form1& f) const {
    if (layout == 1) return f.MSHFlexGrid101;
    return layout == 2 ? f.MSHFlexGrid201[index] : f.MSHFlexGrid301[index];
  }

  // The group's controls of the button's own tab.
  struct Group {
    forms::OptionButton* byDate;
    forms::OptionButton* allData;
    forms::DTPicker* from;
    forms::DTPicker* to;
    std::vector<forms::TextBox*> boxes;
    bool allDataPath() const { return allData->Value() && !byDate->Value(); }
    bool byDatePath() const { return byDate->Value() && !allData->Value(); }
    void clear() const {
      for (forms::TextBox* box : boxes) box->setText("");
    }
  };
  Group controls(Form1& f) const {
    const Panel p = f.panel(layout, index);
    const int g = group();
    const int first = FirstResultBox[g], count = g == AverageGroup ? 3 : 5;
    return {p.options[2 * g], p.options[2 * g + 1], p.pickers[2 * g], p.pickers[2 * g + 1],
            std::vector<forms::TextBox*>(p.results + first, p.results + first + count)};
  }

  // The steps every statistics button starts with; false after the message
  // noData, when the zone has no reading to compute from (the grid, too,
  // must hold one).
  static bool opening(Form1& f, const statistics::Grid& grid) {
    // Twice, as the window was designed; on an unchanged file the second
    // keeps the rows the first read (see ado::Recordset), so it costs nothing.
    f.Adodc3.Refresh();
    f.Adodc3.Refresh();
    if (f.Adodc1.Recordset().BOF() || grid.Rows() < 2) {
      f.showMessage(messages.noData);
      return false;
    }
    return true;
  }

  // The messages of a date span without rows; true when it has rows.
  bool spanHasRows(Form1& f, const statistics::DateSpanResult& span, const Group& g) const {
    switch (span.outcome) {
      case statistics::SpanOutcome::DatesReversed:
        f.showMessage(messages.reversedRange);
        return false;
      case statistics::SpanOutcome::NoData:
        f.showMessage(messages.noDataInRange);
        g.clear();
        if (refreshReadingsAfterNoData) f.Adodc1.Refresh();
        return false;
      case statistics::SpanOutcome::Span:
        break;
    }
    return true;
  }

  // Points the list window at sql and shows it. A list by date that finds
  // nothing gives the message noDataInRange instead, and the window is not
  // shown.
  void openList(Form1& f, const std::string& sql, bool byDate) const {
    f.connectionText = sql::connectionText(f.databasePath.toString());
    f.lastSql = sql;
    ExtremeListWindow& window = list->window();
    window.load();
    ado::Adodc& data = window.Adodc1;
    data.ConnectionString = f.connectionText.toString();
    data.CommandType = ado::adCmdText;
    data.RecordSource = f.lastSql.toString();
    // Twice, as the window was designed; the second keeps the first's rows.
    data.Refresh();
    data.Refresh();
    if (byDate && data.Recordset().BOF() && data.Recordset().EOF()) {
      f.showMessage(messages.noDataInRange);
      return;
    }
    window.setCaption(list->caption);
    window.Show();
  }
};

void Form1::showAverage(const StatisticsButton& button) {
  const FlexGridCells grid(button.grid(*this));
  const StatisticsButton::Group g = button.controls(*this);
  if (!StatisticsButton::opening(*this, grid)) {
    g.clear();
    return;
  }
  std::optional<statistics::Averages> averages;
  if (g.allDataPath()) {
    averages = statistics::ReadingAverage(grid, statistics::allRows(grid));
  } else if (g.byDatePath()) {
    const auto span = statistics::DateSpan(grid, g.from->Value(), g.to->Value());
    if (!button.spanHasRows(*this, span, g)) return;
    averages = statistics::ReadingAverage(grid, statistics::spanRows(span.newest, span.oldest));
  } else {
    return;
  }
  if (!averages) {
    showMessage(messages.noData);
    g.clear();
    return;
  }
  g.boxes[0]->setText(std::to_string(averages->systolic));
  g.boxes[1]->setText(std::to_string(averages->diastolic));
  g.boxes[2]->setText(std::to_string(averages->pulse));
}

void Form1::showExtreme(const StatisticsButton& button) {
  const ExtremeList& list = *button.list;
  const FlexGridCells grid(button.grid(*this));
  const StatisticsButton::Group g = button.controls(*this);
  if (!StatisticsButton::opening(*this, grid)) return;

  const auto show = [&](const statistics::Reading& r) {
    g.boxes[0]->setText(r.date);
    g.boxes[1]->setText(r.time);
    g.boxes[2]->setText(std::to_string(r.systolic));
    g.boxes[3]->setText(std::to_string(r.diastolic));
    g.boxes[4]->setText(std::to_string(r.pulse));
  };
  const auto value = [&](const statistics::Reading& r) { return statistics::valueOf(r, list.valueColumn); };
  const std::string zoneText = zone.toString();

  // One reading is shown and listed whatever the options say; the by-date
  // path still follows.
  std::optional<statistics::Reading> leading;
  const bool oneReading = grid.Rows() == 2;
  if (oneReading || g.allDataPath()) {
    leading = oneReading ? statistics::readingAt(grid, 1)
                         : statistics::ReadingExtreme(grid, statistics::allRows(grid), list.valueColumn, list.extreme);
    if (!leading) {
      showMessage(messages.noData);
      return;
    }
    show(*leading);
    button.openList(*this, statistics::allDataListSql(list.sql, zoneText, value(*leading)), false);
  }

  if (!g.byDatePath()) return;
  const auto span = statistics::DateSpan(grid, g.from->Value(), g.to->Value());
  if (!button.spanHasRows(*this, span, g)) return;
  leading = statistics::ReadingExtreme(grid, statistics::spanRows(span.newest, span.oldest), list.valueColumn,
                                       list.extreme);
  if (!leading) {
    showMessage(messages.noData);
    return;
  }
  show(*leading);
  button.openList(*this, statistics::byDateListSql(list.sql, zoneText, value(*leading), span.fromText, span.toText),
                  true);
}

// ---- The fifteen buttons ---------------------------------------------------------

void Form1::AVG101_Click() { showAverage({.layout = 1, .index = 0}); }
void Form1::AVG201_Click(std::int16_t Index) { showAverage({.layout = 2, .index = Index}); }
void Form1::AVG301_Click(std::int16_t Index) {
  showAverage({.layout = 3, .index = Index, .refreshReadingsAfterNoData = true});
}

void Form1::MAX101_Click() { showExtreme({.layout = 1, .index = 0, .list = &MaximumSystolic}); }
void Form1::MAX102_Click() { showExtreme({.layout = 1, .index = 0, .list = &MaximumDiastolicOneTwoZones}); }
void Form1::MAX201_Click(std::int16_t Index) { showExtreme({.layout = 2, .index = Index, .list = &MaximumSystolic}); }
void Form1::MAX202_Click(std::int16_t Index) {
  showExtreme({.layout = 2, .index = Index, .list = &MaximumDiastolicOneTwoZones});
}
void Form1::MAX301_Click(std::int16_t Index) { showExtreme({.layout = 3, .index = Index, .list = &MaximumSystolic}); }
void Form1::MAX302_Click(std::int16_t Index) {
  showExtreme({.layout = 3, .index = Index, .refreshReadingsAfterNoData = true, .list = &MaximumDiastolic});
}

void Form1::MIN101_Click() { showExtreme({.layout = 1, .index = 0, .list = &MinimumSystolic}); }
void Form1::MIN102_Click() { showExtreme({.layout = 1, .index = 0, .list = &MinimumDiastolic}); }
void Form1::MIN201_Click(std::int16_t Index) { showExtreme({.layout = 2, .index = Index, .list = &MinimumSystolic}); }
void Form1::MIN202_Click(std::int16_t Index) { showExtreme({.layout = 2, .index = Index, .list = &MinimumDiastolic}); }
void Form1::MIN301_Click(std::int16_t Index) { showExtreme({.layout = 3, .index = Index, .list = &MinimumSystolic}); }
void Form1::MIN302_Click(std::int16_t Index) {
  showExtreme({.layout = 3, .index = Index, .refreshReadingsAfterNoData = true, .list = &MinimumDiastolic});
}
