// Shared connections, transactions and the backup copy.

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "AdoFixture.h"

namespace adotest {
namespace {

using com::Variant;

class ConnectionTest : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    seed();
  }
  long rowsOf(const std::string& table) {
    ado::Adodc a;
    bind(a, "SELECT count(*) FROM " + table);
    return static_cast<long>(a.Recordset().cell(0, 0).toInteger());
  }
};

TEST_F(ConnectionTest, SameConnectionTextSharesOneConnection) {
  ado::Adodc a, b;
  a.ConnectionString = connectionText;
  b.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir + "/./blood.mdb;Persist Security Info=False";
  EXPECT_EQ(a.connection(), b.connection());
  EXPECT_EQ(a.connection(), ado::openConnection(path));
}

TEST_F(ConnectionTest, RolledBackTransactionLeavesTheFileUnchanged) {
  ado::closeAllConnections();  // the seed is on disk
  const std::string before = readFile(path);
  {
    ado::Adodc staging;
    bind(staging, "SELECT * FROM savedata");
    staging.BeginTrans();
    EXPECT_TRUE(staging.connection()->inTransaction());
    auto& rs = staging.Recordset();
    rs.MoveFirst();
    while (!rs.EOF()) {
      rs.Delete();
      rs.MoveNext();
    }
    rs.AddNew();
    rs.Fields("Number") = Variant(1);
    rs.Update();
    staging.Execute("DELETE FROM bloodpresure");
    staging.RollbackTrans();
    EXPECT_FALSE(staging.connection()->inTransaction());
    staging.Refresh();
    EXPECT_EQ(rs.RecordCount(), 3);
  }
  ado::closeAllConnections();
  EXPECT_EQ(readFile(path), before);
}

TEST_F(ConnectionTest, TwoControlsShareATransaction) {
  ado::Adodc staging, readings;
  bind(staging, "SELECT * FROM savedata");
  bind(readings, "SELECT `Number`, Remark FROM Bloodpresure1 WHERE Remark = '1' ORDER BY `Number`");
  staging.BeginTrans();
  staging.Execute("DELETE FROM savedata");
  readings.Recordset().AddNew();
  readings.Recordset().Fields("Number") = Variant(6);
  readings.Recordset().Fields("Remark") = Variant("1");
  readings.Recordset().Update();
  // Both writes sit in the one transaction, whichever control began it.
  readings.RollbackTrans();
  EXPECT_EQ(rowsOf("savedata"), 3);
  EXPECT_EQ(rowsOf("bloodpresure"), 7);

  readings.BeginTrans();
  staging.Execute("DELETE FROM savedata");
  readings.Execute("DELETE FROM bloodpresure WHERE Remark = '2'");
  staging.CommitTrans();
  EXPECT_EQ(rowsOf("savedata"), 0);
  EXPECT_EQ(rowsOf("bloodpresure"), 5);
}

TEST_F(ConnectionTest, NestedTransactionsAndErrors) {
  ado::Adodc a;
  bind(a, "SELECT * FROM savedata");
  try {
    a.CommitTrans();
    FAIL();
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), ado::adErrNoTransaction);
  }
  a.BeginTrans();
  a.Execute("DELETE FROM savedata WHERE Number = 1");
  a.BeginTrans();
  a.Execute("DELETE FROM savedata");
  a.RollbackTrans();
  a.CommitTrans();
  EXPECT_EQ(rowsOf("savedata"), 2);
}

TEST_F(ConnectionTest, ExecuteCountsChangedRows) {
  ado::Adodc a;
  a.ConnectionString = connectionText;
  EXPECT_EQ(a.Execute("UPDATE bloodpresure SET FirstName = ? WHERE Remark like 1", {Variant("Zoë")}), 5);
  EXPECT_EQ(a.Execute("DELETE FROM savedata WHERE Date = #03/09/2004#"), 0);  // Date is the text mm/dd/yyyy
  EXPECT_THROW(a.Execute("DELETE FROM savedata WHERE Number = ?"), com::RuntimeError);  // no value for the mark
  EXPECT_EQ(a.Execute("DELETE FROM savedata WHERE Number = ?", {Variant(2)}), 1);
}

TEST_F(ConnectionTest, BusyTimeoutWaitsForAnotherWriter) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  ado::Adodc a;
  a.ConnectionString = connectionText;
  EXPECT_EQ(a.Execute("DELETE FROM savedata"), 3);
  release.join();
  sqlite3_close(other);
}

TEST_F(ConnectionTest, BackupIsAConsistentCopy) {
  ado::Adodc a;
  bind(a, "SELECT * FROM savedata");
  const std::string copy = dir + "/backup.mdb";
  { std::ofstream(copy) << "old contents"; }
  database::backup(path, copy);
  ado::Adodc b;
  b.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy + ";Persist Security Info=False";
  b.RecordSource = "SELECT * FROM bloodpresure1";
  b.Refresh();
  EXPECT_EQ(b.Recordset().RecordCount(), 7);
  EXPECT_FALSE(fs::exists(copy + ".part"));
}

}  // namespace
}  // namespace adotest
