// Creating and checking blood.mdb at start-up.

#include <sqlite3.h>

#include "AdoFixture.h"

namespace adotest {
namespace {

using com::Variant;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir(); }
  void TearDown() override {
    ado::closeAllConnections();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static long errorOf(const std::string& path) {
    try {
      database::ensureDatabase(path);
    } catch (const com::RuntimeError& e) {
      lastText = e.description();
      return e.number();
    }
    return 0;
  }
  static void sql(const std::string& path, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }
  long settingsRows(const std::string& path) {
    ado::Adodc a;
    a.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
    a.RecordSource = "SELECT * FROM usernumber";
    a.Refresh();
    return a.Recordset().RecordCount();
  }
  std::string dir;
  static inline std::string lastText;
};

TEST_F(DatabaseTest, MissingFileIsCreatedWithTheSettingsRow) {
  const std::string path = dir + "/blood.mdb";
  database::ensureDatabase(path);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".new"));
  ado::Adodc a;
  a.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
  a.RecordSource = "SELECT * FROM usernumber";
  a.Refresh();
  auto& rs = a.Recordset();
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Fields("UserNumber").Value(), Variant(3));
  EXPECT_EQ(rs.Fields("MemType").Value(), Variant(7));
  EXPECT_EQ(rs.Fields("total").Value(), Variant(80));
  for (const char* f : {"pidx1", "pidx2", "pidx3", "full"}) EXPECT_EQ(rs.Fields(f).Value(), Variant(0)) << f;
  for (const char* t : {"bloodpresure", "bloodpresure1", "savedata", "Pateintdata"}) {
    a.RecordSource = std::string("SELECT * FROM ") + t;
    a.Refresh();
    EXPECT_TRUE(a.Recordset().BOF()) << t;
  }
  // A second call finds everything in place and changes nothing.
  ado::closeAllConnections();
  const std::string before = readFile(path);
  database::ensureDatabase(path);
  EXPECT_EQ(readFile(path), before);
}

TEST_F(DatabaseTest, GarbageFileIsRefusedAndLeftAsItIs) {
  const std::string path = dir + "/blood.mdb";
  std::string garbage(5000, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 251);
  { std::ofstream(path, std::ios::binary) << garbage; }
  EXPECT_EQ(errorOf(path), database::ErrNotADatabase);
  EXPECT_NE(lastText.find(path), std::string::npos);
  EXPECT_EQ(readFile(path), garbage);

  // A file that starts like a database but is damaged after its header.
  std::string damaged = "SQLite format 3";
  damaged.push_back('\0');
  damaged += garbage;
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged; }
  EXPECT_EQ(errorOf(path), database::ErrNotADatabase);
  EXPECT_EQ(readFile(path), damaged);

  // An empty file is no database either.
  { std::ofstream(path, std::ios::binary | std::ios::trunc); }
  EXPECT_EQ(errorOf(path), database::ErrNotADatabase);
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(DatabaseTest, DatabaseWithoutTheTablesIsRefusedUnchanged) {
  const std::string path = dir + "/blood.mdb";
  sql(path, "CREATE TABLE other (x); INSERT INTO other VALUES (1);");
  const std::string before = readFile(path);
  EXPECT_EQ(errorOf(path), database::ErrMissingTables);
  EXPECT_NE(lastText.find("bloodpresure"), std::string::npos);
  EXPECT_EQ(readFile(path), before);
}

TEST_F(DatabaseTest, MissingSettingsRowGetsTheDefaultRow) {
  const std::string path = dir + "/blood.mdb";
  database::ensureDatabase(path);
  sql(path, "DELETE FROM usernumber");
  database::ensureDatabase(path);
  EXPECT_EQ(settingsRows(path), 1);
  ado::closeAllConnections();

  sql(path, "DROP TABLE usernumber");
  database::ensureDatabase(path);
  EXPECT_EQ(settingsRows(path), 1);
}

// The rows of a query as one text, read through a private handle.
std::string query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::string out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const unsigned char* t = sqlite3_column_text(st, c);
      out += t ? reinterpret_cast<const char*>(t) : "NULL";
      out += '|';
    }
    out += '\n';
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}
const std::string kIndexNames = "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'bloodpresure%' ORDER BY name";

TEST_F(DatabaseTest, OlderFileGetsTheMissingIndexesAndKeepsItsRows) {
  const std::string path = dir + "/blood.mdb";
  database::ensureDatabase(path);
  const std::string all = query(path, kIndexNames);
  EXPECT_EQ(all,
            "bloodpresure_date|\nbloodpresure_zone_date|\nbloodpresure_zone_diastolic|\n"
            "bloodpresure_zone_diastolic_day|\nbloodpresure_zone_number|\nbloodpresure_zone_systolic|\n"
            "bloodpresure_zone_systolic_day|\n");
  sql(path,
      "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark) VALUES "
      "(1, '03/01/2004', '8:05 AM', '120', '080', 70, '1'), (2, '03/02/2004', '9:05 AM', '098', '075', 66, '2');"
      "DROP INDEX bloodpresure_date; DROP INDEX bloodpresure_zone_date; DROP INDEX bloodpresure_zone_systolic; "
      "DROP INDEX bloodpresure_zone_diastolic_day;");
  const std::string rows = query(path, "SELECT rowid, * FROM bloodpresure ORDER BY rowid");
  database::ensureDatabase(path);
  EXPECT_EQ(query(path, kIndexNames), all);
  EXPECT_EQ(query(path, "SELECT rowid, * FROM bloodpresure ORDER BY rowid"), rows);
}

TEST_F(DatabaseTest, IndexOfAnEarlierFormIsMadeAnew) {
  const std::string path = dir + "/blood.mdb";
  database::ensureDatabase(path);
  const std::string indexes = "SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name";
  const std::string current = query(path, indexes);
  sql(path,
      "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark) VALUES "
      "(1, '03/01/2004', '8:05 AM', '120', '080', 70, '1');"
      "DROP INDEX bloodpresure_zone_date; "
      "CREATE INDEX bloodpresure_zone_date ON bloodpresure (Remark, Date1, `Time`, Systolic1, Diastolic1);");
  ASSERT_NE(query(path, indexes), current);
  database::ensureDatabase(path);
  EXPECT_EQ(query(path, indexes), current);
  EXPECT_EQ(query(path, "SELECT Number, Systolic FROM bloodpresure"), "1|120|\n");
}

TEST_F(DatabaseTest, TablesOfAnotherLayoutAreRefusedUnchanged) {
  // The tables and the view are there, but without the computed columns
  // that the program's queries read through the view: the file is refused
  // before anything (an index, the settings row) is written to it.
  const std::string path = dir + "/blood.mdb";
  sql(path,
      "CREATE TABLE bloodpresure (Number INTEGER, Date TEXT, Time TEXT, Systolic TEXT, Diastolic TEXT, Pulse INTEGER, "
      "Remark TEXT, FirstName TEXT, LastName TEXT);"
      "CREATE VIEW bloodpresure1 AS SELECT rowid AS _rowid, * FROM bloodpresure;"
      "CREATE TABLE savedata (Number, Date, Time, Systolic, Diastolic, Pulse, Remark);"
      "CREATE TABLE Pateintdata (PatientID, FirstName, LastName);"
      "INSERT INTO bloodpresure (Number, Remark) VALUES (1, '1');");
  const std::string before = readFile(path);
  EXPECT_EQ(errorOf(path), database::ErrMissingTables);
  EXPECT_NE(lastText.find("table bloodpresure lacks Date1, Time1, Systolic1, Diastolic1"), std::string::npos)
      << lastText;
  EXPECT_NE(lastText.find("view bloodpresure1 lacks Date1"), std::string::npos) << lastText;
  EXPECT_EQ(readFile(path), before);
}

TEST_F(DatabaseTest, SchemaIsEmbedded) {
  EXPECT_NE(database::schemaSql().find("CREATE VIEW bloodpresure1"), std::string::npos);
}

}  // namespace
}  // namespace adotest
