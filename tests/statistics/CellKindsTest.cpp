// The statistics buttons read the grid's numbers and days in place, without
// a copy of each cell's text: on a zone whose cells come in every kind the
// record set holds (whole numbers, reals, decimal texts, texts that do not
// convert, Null, blobs, dates that are no dates) they give what the same
// computations give over the grid's cell texts.
#include <optional>
#include <string>
#include <vector>

#include "StatisticsFixture.h"
#include "i18n/WModule.h"
#include "statistics/Compute.h"
#include "statistics/DateSpan.h"
#include "strings/TextIds.h"

namespace {

// The grid's cell texts, copied: the statistics read it through the plain
// text path of statistics::Grid.
class TextCopy final : public statistics::Grid {
 public:
  // Copies every row the grid reports, one more than the 14 inserted readings, which is why the
  // copy has 15 rows.
  explicit TextCopy(const forms::MSHFlexGrid& grid) {
    for (long row = 0; row < grid.Rows(); ++row) {
      std::vector<std::string> texts;
      for (int column = 0; column < grid.Cols(); ++column) texts.push_back(grid.TextMatrix(row, column));
      cells_.push_back(std::move(texts));
    }
  }
  long Rows() const override { return static_cast<long>(cells_.size()); }
  // at() throws on a row or column outside the copy instead of reading past it.
  std::string TextMatrix(long row, int column) const override {
    return cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  }

 private:
  std::vector<std::vector<std::string>> cells_;
};

class CellKindsTest : public StatisticsTest {
 protected:
  void SetUp() override {
    StatisticsTest::SetUp();
    // Each reading carries a different cell kind: padded reals, signed text, text that does not
    // convert, NULL, a blob, a text pulse, out-of-range values, impossible and unpadded dates, a
    // huge real, negatives, and 32768, one past the 16-bit maximum.
    db().exec(
        "INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark) VALUES"
        " (1, '01/02/2024', '8:05 AM', '120', '080', 70, '1'),"
        " (2, '01/03/2024', '9:00 AM', ' 121.5 ', '+85', 72.5, '1'),"
        " (3, '01/04/2024', '7:00 AM', 'abc', '090', 60, '1'),"
        " (4, '01/04/2024', '7:30 AM', NULL, '070', 61, '1'),"
        " (5, '01/05/2024', '6:00 PM', X'313335', '075', '71', '1'),"
        " (6, '01/05/2024', '6:30 PM', '140', '95.5', 'n/a', '1'),"
        " (7, '01/06/2024', '7:00 AM', '150', '060', 99999, '1'),"
        " (8, '01/06/2024', '8:00 AM', '145', '065', NULL, '1'),"
        " (9, '13/45/2024', '9:00 AM', '160', '100', 80, '1'),"
        " (10, '1/7/2024', '9:00 AM', '155', '099', 81, '1'),"
        " (11, '02/30/2024', '9:00 AM', '110', '050', 66, '1'),"
        " (12, '01/08/2024', '9:00 AM', '99', '055', 1e20, '1'),"
        " (13, '01/09/2024', '9:00 AM', '-5', '-7', -3, '1'),"
        " (14, '01/09/2024', '9:30 AM', '32768', '40', 50, '1')");
  }

  // No result shows as three empty texts, the same as the emptied boxes.
  static std::vector<std::string> shown(const std::optional<statistics::Averages>& a) {
    if (!a) return {"", "", ""};
    return {std::to_string(a->systolic), std::to_string(a->diastolic), std::to_string(a->pulse)};
  }
  static std::vector<std::string> shown(const std::optional<statistics::Reading>& r) {
    if (!r) return {"", "", "", "", ""};
    return {r->date, r->time, std::to_string(r->systolic), std::to_string(r->diastolic), std::to_string(r->pulse)};
  }
};

TEST_F(CellKindsTest, ButtonsGiveWhatTheCellTextsGive) {
  Form1& f = startLayout(3);
  const TextCopy copy(f.MSHFlexGrid301[0]);
  ASSERT_EQ(copy.Rows(), 15);
  const com::DateValue from = day(1, 2), to = day(1, 9);
  // The span and the ranges come from the text copy and serve as the reference that the buttons
  // must match.
  const statistics::DateSpanResult span = statistics::DateSpan(copy, from, to);
  ASSERT_EQ(span.outcome, statistics::SpanOutcome::Span);
  const statistics::RowRange all = statistics::allRows(copy);
  const statistics::RowRange days = statistics::spanRows(span.newest, span.oldest);

  const std::vector<forms::TextBox*> averages{&f.Text313[0], &f.Text314[0], &f.Text315[0]};
  f.AVG301[0].click();
  // Diastolic over the seven readable rows: 80+85+75+100+99+50-7 = 482, and 482/7 = 68.86 is cut
  // to 68. The text "+85" reads as 85.
  EXPECT_EQ(texts(averages), shown(statistics::ReadingAverage(copy, all)));
  EXPECT_EQ(texts(averages), (std::vector<std::string>{"113", "68", "62"}));  // readings 1, 2, 5, 9, 10, 11 and 13
  f.Option301[0].setValue(true);
  f.DTPicker301[0].setValue(from);
  f.DTPicker302[0].setValue(to);
  f.AVG301[0].click();
  EXPECT_EQ(texts(averages), shown(statistics::ReadingAverage(copy, days)));

  struct Case {
    const char* name;
    // Member pointers let one loop drive each button with its own option and picker arrays.
    void (Form1::*click)(std::int16_t);
    int column;
    statistics::Extreme extreme;
    forms::ControlArray<forms::OptionButton> Form1::*byDate;
    forms::ControlArray<forms::DTPicker> Form1::*from;
    forms::ControlArray<forms::DTPicker> Form1::*to;
    std::vector<forms::TextBox*> boxes;
  };
  const Case cases[] = {
      {"maximum systolic", &Form1::MAX301_Click, statistics::SystolicColumn, statistics::Extreme::Maximum,
       &Form1::Option303, &Form1::DTPicker303, &Form1::DTPicker304,
       {&f.Text323[0], &f.Text324[0], &f.Text325[0], &f.Text326[0], &f.Text327[0]}},
      {"minimum systolic", &Form1::MIN301_Click, statistics::SystolicColumn, statistics::Extreme::Minimum,
       &Form1::Option303, &Form1::DTPicker303, &Form1::DTPicker304,
       {&f.Text323[0], &f.Text324[0], &f.Text325[0], &f.Text326[0], &f.Text327[0]}},
      {"maximum diastolic", &Form1::MAX302_Click, statistics::DiastolicColumn, statistics::Extreme::Maximum,
       &Form1::Option305, &Form1::DTPicker305, &Form1::DTPicker306,
       {&f.Text333[0], &f.Text334[0], &f.Text335[0], &f.Text336[0], &f.Text337[0]}},
      {"minimum diastolic", &Form1::MIN302_Click, statistics::DiastolicColumn, statistics::Extreme::Minimum,
       &Form1::Option305, &Form1::DTPicker305, &Form1::DTPicker306,
       {&f.Text333[0], &f.Text334[0], &f.Text335[0], &f.Text336[0], &f.Text337[0]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user([&] { (f.*c.click)(0); });
    // The first click of each case is checked against all rows, and the second against the span's
    // rows once by-date is chosen.
    EXPECT_EQ(texts(c.boxes), shown(statistics::ReadingExtreme(copy, all, c.column, c.extreme)));
    (f.*c.byDate)[0].setValue(true);
    (f.*c.from)[0].setValue(from);
    (f.*c.to)[0].setValue(to);
    user([&] { (f.*c.click)(0); });
    EXPECT_EQ(texts(c.boxes), shown(statistics::ReadingExtreme(copy, days, c.column, c.extreme)));
  }
  // The span's highest diastolic, 85, was read from the text "+85": its
  // list, of the readings whose value reads "85", finds none.
  EXPECT_EQ(messages(), std::vector<std::string>{WModule::LoadWResString(strings::textIds.message.noDataInRange)});
}

}  // namespace
