#include "views/DataEnvironment1.h"

#include "texts/SqlTexts.h"

DataEnvironment1& DataEnvironment1::instance() {
  static DataEnvironment1 environment;
  return environment;
}

// The stored data source names no folder: every report points it at the data
// folder before it reads anything.
DataEnvironment1::DataEnvironment1()
    : Connection1("Microsoft.Jet.OLEDB.4.0", {{"Data Source", "blood.mdb"}, {"Persist Security Info", "False"}}),
      Command1(Connection1, sql::ReportCommand) {}
