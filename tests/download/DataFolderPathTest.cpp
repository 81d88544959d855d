// A data folder whose name holds ";" and "=": the whole way from the start
// through a download to Save uses the database in that folder.

#include <filesystem>

#include "DownloadFixture.h"
#include "database/DataFolder.h"

namespace dltest {
namespace {

// The folder's name plays no part in how the meter is reached: one transport.
class DataFolderPath : public DownloadTestBase {
 protected:
  DataFolderPath() : DownloadTestBase(metersim::Transport::Pty) {}
};

TEST_F(DataFolderPath, ANameWithSemicolonsAndEqualSignsHoldsEveryFile) {
  support::TempDataFolder odd("readings;2024=a;b");
  support::FixtureDb oddDb(odd.database());
  oddDb.settings(3, 7, 80).defaultPatients();
  oddDb.reading(storedReading(1, 1, 0));

  Form1& f = forms::instance<Form1>();
  f.Show();
  ASSERT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 1);
  plugIn(meterWith(7, {0, 1, 2}));
  pressPcLink();
  ASSERT_TRUE(saveWindowOpen()) << ::testing::PrintToString(boxes.prompts());
  pressSave("Ann");
  EXPECT_EQ(boxes.count(), 0u) << ::testing::PrintToString(boxes.prompts());

  EXPECT_EQ(oddDb.column("SELECT FirstName FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`"),
            (std::vector<std::string>{"Ann", "Ann", "Ann"}));
  EXPECT_EQ(f.Adodc1.Recordset().RecordCount(), 3);
  database::waitForBackup();
  EXPECT_TRUE(odd.exists("backup.mdb"));
  // Nothing went to a folder named after a part of the path.
  const std::filesystem::path parent = std::filesystem::path(odd.path()).parent_path();
  EXPECT_FALSE(std::filesystem::exists(parent / "readings"));
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM bloodpresure"), 0);
}

}  // namespace
}  // namespace dltest
