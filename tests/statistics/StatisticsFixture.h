#pragma once
// The main window with a zone of readings for the statistics buttons, and
// what the tests read of the result-list windows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <string>
#include <vector>

#include "../shell/Probe.h"
#include "statistics/ExtremeListWindow.h"
#include "support/MainWindowTest.h"

class StatisticsTest : public support::MainWindowTest {
 protected:
  void reading(int zone, int number, const std::string& date, const std::string& time, const std::string& systolic,
               const std::string& diastolic, int pulse) {
    support::Reading r;
    r.zone = zone;
    r.number = number;
    r.date = date;
    r.time = time;
    r.systolic = systolic;
    r.diastolic = diastolic;
    r.pulse = pulse;
    db().reading(r);
  }

  // Zone 1 in the statistics grid's order (newest date first):
  //   row 1  No. 3  01/07/2024 7:30 AM  150 090 75
  //   row 2  No. 2  01/05/2024 9:00 AM  150 085 72
  //   row 3  No. 5  01/05/2024 7:00 AM  110 095 68
  //   row 4  No. 4  01/03/2024 6:00 PM  098 060 65
  //   row 5  No. 1  01/02/2024 8:05 AM  120 080 70
  // and readings of zones 2 and 3 with the same values.
  void fiveReadings() {
    for (int zone = 1; zone <= 3; ++zone) {
      reading(zone, 1, "01/02/2024", "8:05 AM", "120", "080", 70);
      reading(zone, 2, "01/05/2024", "9:00 AM", "150", "085", 72);
      reading(zone, 3, "01/07/2024", "7:30 AM", "150", "090", 75);
      reading(zone, 4, "01/03/2024", "6:00 PM", "098", "060", 65);
      reading(zone, 5, "01/05/2024", "7:00 AM", "110", "095", 68);
    }
  }

  // A new run of the program for the next case of a table.
  void restart() {
    freshProcess();
    boxes.clear();
  }

  // Starts with the layout of that many zones.
  Form1& startLayout(int zones) {
    db().settings(zones);
    return start();
  }

  static com::DateValue day(int month, int dayOfMonth, int hour = 12) {
    return com::makeDate(2024, month, dayOfMonth, hour, 0);
  }

  static std::vector<std::string> texts(const std::vector<forms::TextBox*>& boxes) {
    std::vector<std::string> all;
    for (forms::TextBox* box : boxes) all.push_back(box->Text());
    return all;
  }
  static void fill(const std::vector<forms::TextBox*>& boxes, const std::string& text) {
    for (forms::TextBox* box : boxes) box->setText(text);
  }

  // The cells a list window's grid shows, row by row.
  static std::vector<std::vector<std::string>> shownRows(ExtremeListWindow& w) {
    const QAbstractItemModel* model = qobject_cast<QTableView*>(w.DataGrid1.widget())->model();
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < model->columnCount(); ++c) row.push_back(model->index(r, c).data().toString().toStdString());
      rows.push_back(row);
    }
    return rows;
  }
  // The rows an SQL text selects from the fixture, as the grid shows them.
  std::vector<std::vector<std::string>> selectedRows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : db().rows(sql)) {
      std::vector<std::string> texts;
      for (const auto& v : row) texts.push_back(v.toString());
      rows.push_back(texts);
    }
    return rows;
  }
  static std::vector<std::string> numbers(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> column;
    for (const auto& row : rows) column.push_back(row.at(0));
    return column;
  }

  template <class W>
  static bool shown() {
    return forms::exists<W>() && W::instance().Visible();
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> ids;
    for (const auto& call : boxes.calls()) {
      EXPECT_EQ(call.title, "Message!!!");
      EXPECT_EQ(call.style, forms::vbExclamation);
      ids.push_back(call.prompt);
    }
    return ids;
  }
};
