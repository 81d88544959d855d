#pragma once
// A fresh blood.mdb in a temporary folder per test, with helpers to bind
// data controls the way the windows do and to seed readings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "database/DataFolder.h"
#include "database/Database.h"

namespace adotest {

namespace fs = std::filesystem;

inline std::string makeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "adotest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Reading {
  int number;
  std::string date, time, systolic, diastolic;
  int pulse;
  std::string zone, first, last;
};

class AdoTest : public ::testing::Test {
 protected:
  // The number of the run-time error an action raises, 0 when none.
  template <typename F>
  static long errorOf(F&& f) {
    try {
      f();
    } catch (const com::RuntimeError& e) {
      return e.number();
    }
    return 0;
  }

  void SetUp() override {
    dir = makeTempDir();
    path = dir + "/blood.mdb";
    database::ensureDatabase(path);
    connectionText = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
  }
  void TearDown() override {
    ado::closeAllConnections();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Connection text, command type 1, SQL text, one refresh: as the windows bind.
  void bind(ado::Adodc& control, const std::string& sql) {
    control.ConnectionString = connectionText;
    control.CommandType = ado::adCmdText;
    control.RecordSource = sql;
    control.Refresh();
  }

  ado::Connection& engine() {
    if (!conn) conn = ado::openConnection(path);
    return *conn;
  }

  void add(const Reading& r) {
    engine().execute(
        "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {r.number, r.date, r.time, r.systolic, r.diastolic, r.pulse, r.zone, r.first, r.last});
  }

  // Zone 1: five readings; zone 2: two; three zone users; three staged rows.
  void seed() {
    add({1, "03/01/2004", "8:05 AM", "120", "080", 70, "1", "Ann", "Lee"});
    add({2, "03/02/2004", "12:30 PM", "098", "075", 66, "1", "Ann", "Lee"});
    add({3, "03/05/2004", "9:00 PM", "152", "090", 80, "1", "Ann", "Lee"});
    add({4, "03/05/2004", "7:15 AM", "152", "088", 77, "1", "Ann", "Lee"});
    add({5, "03/10/2004", "12:05 AM", "131", "085", 72, "1", "Ann", "Lee"});
    add({1, "03/03/2004", "10:00 AM", "152", "095", 90, "2", "Bob", "Kay"});
    add({2, "03/04/2004", "11:00 AM", "140", "099", 91, "2", "Bob", "Kay"});
    engine().execute(
        "INSERT INTO Pateintdata VALUES (1, 'Ann', 'Lee'), (2, 'Bob', 'Kay'), (3, 'Zone3', '');"
        "INSERT INTO savedata VALUES (1, '03/09/2004', '8:00 AM', '118', '079', 65, '01'),"
        " (2, '03/10/2004', '12:05 AM', '131', '085', 72, '01'), (3, '03/11/2004', '6:45 PM', '125', '081', 69, '01');");
  }

  // Column c of every row, as display texts.
  static std::vector<std::string> column(ado::Recordset& rs, int c) {
    std::vector<std::string> out;
    for (long r = 0; r < rs.RecordCount(); ++r) out.push_back(rs.cellText(r, c));
    return out;
  }
  static std::vector<std::string> fieldNames(ado::Recordset& rs) {
    std::vector<std::string> out;
    for (int i = 0; i < rs.FieldCount(); ++i) out.push_back(rs.FieldName(i));
    return out;
  }

  std::string dir, path, connectionText;
  std::shared_ptr<ado::Connection> conn;
};

using Strings = std::vector<std::string>;

}  // namespace adotest
