#pragma once
// The data environment of the readings report: one connection to the data
// folder's database and the command whose record set the report reads. One
// instance for the whole run.

#include "ado/DataEnvironment.h"

class DataEnvironment1 {
 public:
  static DataEnvironment1& instance();

  ado::DEConnection Connection1;
  ado::DECommand Command1;
  ado::DERecordset& rsCommand1 = Command1.Recordset;

 private:
  DataEnvironment1();
};
