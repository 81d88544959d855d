// PC-Link with recorded meter answers in place of the meter library, and
// the limit on the time a whole exchange with the meter may take, through a
// replayed meter and through the library and the simulated meter.

#include <chrono>
#include <memory>

#include "DownloadFixture.h"
#include "i18n/WModule.h"
#include "replay/ReplayPort.h"
#include "strings/TextIds.h"
#include "support/MainWindowTest.h"

namespace dltest {
namespace {

using namespace std::chrono_literals;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

// The main window on a three-zone meter of 80 readings per zone, and a
// replayed meter whose zone 1 holds the readings given. The seconds field
// moves on at every look, so the wait before the zone ends at once; the
// monotonic time moves only with the replayed meter's reports.
class ReplayedDownload : public support::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    download::testing::setClock({[this] { return (tick_++) % 60; }, [] {},
                                 [] { return download::CalendarDay{2024, 6, 15}; }, [this] { return now; }});
    download::testing::setMeterPort([this] { return std::make_unique<replay::ReplayPort>(meter); });
    db().settings(3, 7, 80);
  }
  void TearDown() override {
    download::testing::setMeterPort({});
    download::testing::resetClock();
    MainWindowTest::TearDown();
  }

  void record(const std::vector<int>& readings) {
    metersim::MeterImage image(7);
    for (int k : readings) image.addReading(1, meterReading(k));
    meter.answer(0x09, image.statusAnswer()).answer(0x00, image.zoneAnswer(1));
  }

  void pressPcLink(Form1& f) {
    user([&] { f.pc1.click(); });
    forms::processEvents();
  }

  bool allButtonsEnabled(Form1& f) {
    return f.EDIT1.Enabled() && f.del1.Enabled() && f.view1.Enabled() && f.print2.Enabled() && f.pc1.Enabled() &&
           f.EXIT1.Enabled();
  }

  replay::ReplayPort meter;
  std::chrono::milliseconds now{0};

 private:
  int tick_ = 0;
};

TEST_F(ReplayedDownload, StagesTheReadingsAndOpensTheSaveWindow) {
  record({0, 1, 2, 3, 4});
  Form1& f = start();

  pressPcLink(f);

  EXPECT_TRUE(boxes.calls().empty()) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(meter.commands(), (std::vector<std::uint8_t>{0x09, 0x00}));
  EXPECT_TRUE(meter.closed());
  EXPECT_EQ(db().column("SELECT `Date` FROM savedata ORDER BY `Number`").front(), dateText(meterReading(0)));
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM savedata"), 5);
  EXPECT_TRUE(forms::exists<Form5>() && forms::instance<Form5>().Loaded());
  EXPECT_EQ(f.Label1.Caption(), " 3*80 ");
}

TEST_F(ReplayedDownload, MeterTooSlowInAllEndsAtTheTimeLimit) {
  // Each report comes just inside the time limit of a single read; the
  // seventh (the third of the zone) arrives 34.3 s after the first command.
  record({0, 1, 2, 3, 4});
  meter.onRead([this] { now += 4900ms; });
  db().staged(2);
  Form1& f = start();
  f.Label10.setVisible(true);

  pressPcLink(f);

  ASSERT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.reconnectMeter)});
  EXPECT_EQ(meter.reads(), 7);
  EXPECT_TRUE(meter.closed());
  EXPECT_FALSE(f.Label10.Visible());
  EXPECT_TRUE(allButtonsEnabled(f));
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  EXPECT_FALSE(forms::exists<Form5>() && forms::instance<Form5>().Loaded());
  EXPECT_EQ(db().count("SELECT COUNT(*) FROM savedata"), 0);  // the download got past the status
}

// Through the library and the simulated meter: a clock that runs a second
// on at every look stands in for a meter that answers slowly.
TEST_P(DownloadTest, WholeExchangeHasATimeLimit) {
  std::chrono::milliseconds now{0};
  int tick = 0;
  download::testing::setClock({[&] { return (tick++) % 60; }, [] {}, [] { return download::CalendarDay{2024, 6, 15}; },
                               [&] { return now += 1s; }});
  plugIn(meterWith(7, {0, 1, 2}));
  startMain();

  pressPcLink();

  ASSERT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.reconnectMeter)});
  EXPECT_LT(readsAfterLastWrite(), 82);  // the zone's answer was not read to its end
  EXPECT_TRUE(closedThenReleased());
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_FALSE(saveWindowOpen());
}

// By the computer's own clock: a meter that sends a report every 4.9 s,
// each just inside the wait of a single read. The third report of the zone
// would come at 34.3 s; the read that waits for it gives up at 30 s.
TEST_P(DownloadTest, ASlowMeterEndsTheDownloadWhenTheThirtySecondsAreUp) {
  plugIn(meterWith(7, {0, 1, 2}));
  sim.setReportInterval(4900ms);
  startMain();

  const auto pressed = std::chrono::steady_clock::now();
  pressPcLink();
  const auto took = std::chrono::steady_clock::now() - pressed;

  ASSERT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.reconnectMeter)});
  EXPECT_GE(took, 30s);
  EXPECT_LT(took, 31s);
  EXPECT_EQ(sim.commands(meter), (std::vector<std::uint8_t>{0x09, 0x00}));
  EXPECT_TRUE(closedThenReleased());
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_FALSE(saveWindowOpen());
}

}  // namespace
}  // namespace dltest
