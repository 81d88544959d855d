#pragma once
// Builds and inspects the database file of a test: a new "blood.mdb" with
// the program's schema, then the rows a test needs.

#include <string>
#include <vector>

#include "com/Variant.h"

namespace support {

using com::Variant;

struct Reading {
  int zone = 1;
  int number = 1;
  std::string date = "01/02/2024";  // mm/dd/yyyy
  std::string time = "8:05 AM";
  std::string systolic = "120";
  std::string diastolic = "080";
  int pulse = 70;
  Variant firstName = "Zone1";
  Variant lastName = "";
};

// The first value that sql gives on the database file at path, read as text
// through a read-only handle of the test's own (no cached connection, and
// nothing written): "" when there is no row, the engine's text on failure.
// For what the program left behind: PRAGMA integrity_check, a count.
std::string valueIn(const std::string& path, const std::string& sql);

// Runs sql on the database file at path in another program: the engine's
// own shell (sqlite3) in a process of its own, committed when it returns.
// Gives "" when it ran, else what the shell said.
std::string otherProgramRuns(const std::string& path, const std::string& sql);

class FixtureDb {
 public:
  // Creates the database at path when it is missing.
  explicit FixtureDb(std::string path);

  const std::string& path() const { return path_; }
  std::string connectionText() const;

  long exec(const std::string& sql, const std::vector<Variant>& parameters = {});

  // The usernumber row (replacing the one a new database starts with).
  FixtureDb& settings(Variant userNumber, Variant memType = 7, Variant total = 80);
  FixtureDb& noSettingsRow();
  FixtureDb& patient(Variant id, Variant firstName, Variant lastName);
  // The three rows a first start writes.
  FixtureDb& defaultPatients();
  FixtureDb& reading(const Reading& r);
  // count readings of a zone numbered 1..count, a day apart from 01/01/2001
  // on, every name as given; one statement, so large counts stay quick.
  FixtureDb& readings(int zone, long count, const std::string& firstName = "Zone", const std::string& lastName = "");
  // count staged rows in savedata.
  FixtureDb& staged(int count);

  long count(const std::string& sql) const;
  std::vector<std::vector<Variant>> rows(const std::string& sql) const;
  // One column of a query as texts.
  std::vector<std::string> column(const std::string& sql) const;

 private:
  std::string path_;
};

}  // namespace support
