#pragma once
// A statistics grid made of plain rows, for the statistics' table tests.
#include <string>
#include <vector>

#include "statistics/Cells.h"

struct GridRow {
  std::string date = "01/02/2024";
  std::string systolic = "120";
  std::string diastolic = "080";
  std::string pulse = "70";
  std::string time = "8:05 AM";
};

class FixtureGrid final : public statistics::Grid {
 public:
  FixtureGrid() = default;
  explicit FixtureGrid(std::vector<GridRow> rows) : rows_(std::move(rows)) {}
  long Rows() const override { return static_cast<long>(rows_.size()) + 1; }
  std::string TextMatrix(long row, int column) const override {
    if (row == 0) return "header";
    const GridRow& r = rows_.at(static_cast<size_t>(row - 1));
    switch (column) {
      case statistics::DateColumn: return r.date;
      case statistics::TimeColumn: return r.time;
      case statistics::SystolicColumn: return r.systolic;
      case statistics::DiastolicColumn: return r.diastolic;
      case statistics::PulseColumn: return r.pulse;
      default: return "";
    }
  }

 private:
  std::vector<GridRow> rows_;
};

// Rows with these systolic values (diastolic and pulse fixed), each with
// its own time, so a test can tell which row was taken.
inline FixtureGrid systolicGrid(const std::vector<std::string>& values) {
  std::vector<GridRow> rows;
  for (size_t i = 0; i < values.size(); ++i) {
    GridRow r;
    r.systolic = values[i];
    r.time = std::to_string(i + 1) + ":00 AM";
    rows.push_back(r);
  }
  return FixtureGrid(rows);
}
