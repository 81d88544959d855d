// The field positions named beside the SQL texts, checked against what each
// SELECT gives on a fresh database: a reordered SELECT whose names were not
// changed with it fails here, by text and field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "database/Database.h"
#include "support/TempDataFolder.h"
#include "texts/SqlTexts.h"

namespace {

struct NamedSelect {
  const char* what;
  std::string text;
  sql::ReadingFields fields;
  const char* dateField;  // the statistics read the view's date value
};

std::vector<NamedSelect> namedSelects() {
  const std::string zone = "1";
  return {
      {"StagedOldestFirst", sql::StagedOldestFirst, sql::StagedFields, "Date"},
      {"storedInTable", sql::storedInTable(zone), sql::StoredFields, "Date"},
      {"AllStatistics", sql::AllStatistics, sql::StatisticsFields, "Date1"},
      {"statisticsOfZone", sql::statisticsOfZone(1), sql::StatisticsFields, "Date1"},
      {"statisticsAfterSave", sql::statisticsAfterSave(zone), sql::StatisticsFields, "Date1"},
      {"chartReadings", sql::chartReadings(zone), sql::ChartFields, "Date"},
      {"chartAllReadings", sql::chartAllReadings(zone), sql::ChartFields, "Date"},
      {"chartTimePeriod", sql::chartTimePeriod(zone, 0, 1439), sql::ChartFields, "Date"},
      {"ChartEmptyView", sql::ChartEmptyView, sql::ChartFields, "Date"},
  };
}

TEST(FieldPositions, EachNameIsTheFieldAtItsPositionOfItsSelect) {
  support::TempDataFolder folder;
  database::ensureDatabase(folder.database());
  for (const NamedSelect& select : namedSelects()) {
    SCOPED_TRACE(select.what);
    ado::Adodc control;
    sql::bind(control, sql::connectionText(folder.database()), select.text);
    const ado::Recordset& rs = control.Recordset();
    const auto fieldAt = [&](int position) {
      return position >= 0 && position < rs.FieldCount() ? rs.FieldName(position) : std::string("(none)");
    };
    const sql::ReadingFields& f = select.fields;
    EXPECT_EQ(fieldAt(f.date), select.dateField);
    EXPECT_EQ(fieldAt(f.time), "Time");
    EXPECT_EQ(fieldAt(f.systolic), "Systolic");
    EXPECT_EQ(fieldAt(f.diastolic), "Diastolic");
    EXPECT_EQ(fieldAt(f.pulse), "Pulse");
  }
  ado::closeAllConnections();
}

}  // namespace
