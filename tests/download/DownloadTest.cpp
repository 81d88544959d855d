// PC-Link through the real meter library against the simulated meter: the
// failures and their endings, the status values, the zone transfer, the
// decoding of records and the staging into savedata.

#include <functional>
#include <string>
#include <vector>

#include "DownloadFixture.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"

namespace dltest {
namespace {

using metersim::Fault;
using metersim::FaultPlan;
using metersim::MeterImage;
using metersim::Packet;
// A reference into the shared text-id table, so prompts are compared by id through LoadWResString
// rather than by literal text.
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

// Declared ahead because FailureCase::arrange takes a DownloadFailure&, while DownloadFailure
// itself needs FailureCase complete as its parameter type.
class DownloadFailure;

// One row of the failure table: how to set the meter up, and what the ending must look like
// afterwards.
struct FailureCase {
  const char* name;
  std::function<void(DownloadFailure&)> arrange;  // plugs in whatever meter the case needs
  int message;                                    // string-table id of the one box
  // True when the case must end with Label10 and Label4 hidden; the test makes both visible before
  // pressing PC-Link.
  bool labelsHidden;
  std::vector<std::uint8_t> commands;             // what the meter was asked
  bool savedataEmptied;                           // the download got past its status step
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name instead of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The using-declarations re-export these base members as public, so the arrange lambdas in
// kFailures, which are not members, can call them.
class DownloadFailure : public DownloadCases<FailureCase> {
 public:
  using DownloadTestBase::meterWith;
  using DownloadTestBase::plugIn;
  using DownloadTestBase::plugInNothing;
  using DownloadTestBase::db;
  using DownloadTestBase::registry;
  using DownloadTestBase::sim;
};

// Takes the image by value and returns the altered copy, so a table row can build its meter in one
// expression, e.g. bytes {12, 13, 14, 15, 22} all set to 0xFF.
MeterImage withStatusBytes(MeterImage image, const std::vector<int>& bytes, std::uint8_t value) {
  for (int b : bytes) image.setStatusByte(b, value);
  return image;
}

// Rows whose commands stop at {0x09} failed in the status step. Rows with {0x09, 0x00} failed
// after the zone command. An empty list means the meter was never asked anything.
const std::vector<FailureCase> kFailures = {
    {"MeterAbsent", [](DownloadFailure& f) { f.plugInNothing(); }, 371, false, {}, false},
    {"StatusWithoutStartMarker",
     [](DownloadFailure& f) {
       f.plugIn(f.meterWith(7, {0, 1}));
       // Corrupts the start marker of packet 0 in the answer to the status command 0x09.
       f.sim.injectFault({Fault::WrongStartMarker, 0, 0x09});
     },
     370, true, {0x09}, false},
    {"EndMarkerAsStatusPacket1",
     [](DownloadFailure& f) {
       f.plugIn(f.meterWith(7, {0, 1}));
       // An end marker this early in the status answer is refused with 370. The same fault on
       // packet 3 is accepted, as EndMarkerAsLastStatusPacketIsAccepted shows.
       f.sim.injectFault({Fault::EarlyEndMarker, 1, 0x09});
     },
     370, true, {0x09}, false},
    {"EndMarkerAsStatusPacket2",
     [](DownloadFailure& f) {
       f.plugIn(f.meterWith(7, {0, 1}));
       f.sim.injectFault({Fault::EarlyEndMarker, 2, 0x09});
     },
     370, true, {0x09}, false},
    {"EmptyMeterAllZero",
     [](DownloadFailure& f) {
       // A meter with no readings answers an all-zero status, which counts as empty (366).
       f.plugIn(MeterImage(0));
     },
     366, true, {0x09}, false},
    {"EmptyMeterAllFF",
     [](DownloadFailure& f) {
       // These five status bytes all at 0xFF also count as empty. CountAboveTheCapacity shows that
       // 0xFF in byte 15 alone does not.
       f.plugIn(withStatusBytes(MeterImage(7), {12, 13, 14, 15, 22}, 0xFF));
     },
     366, true, {0x09}, false},
    {"FullMaskNotDecimal",
     [](DownloadFailure& f) {
       // 0x0A has a hex digit above 9, so the full-mask byte fails the decimal check and the case
       // ends with 370 rather than 366.
       f.plugIn(withStatusBytes(f.meterWith(7, {0, 1}), {14}, 0x0A));
     },
     370, true, {0x09}, false},
    {"MemoryTypeNotDecimal",
     [](DownloadFailure& f) { f.plugIn(withStatusBytes(f.meterWith(7, {0, 1}), {22}, 0x0A)); },
     370, true, {0x09}, false},
    {"ZoneCountZero",
     [](DownloadFailure& f) {
       // Zone 2 holds readings, zone 1 (on show) none; the full bit changes nothing.
       MeterImage image = f.meterWith(7, {0, 1}, 2);
       image.setFullMask(1);
       // savedata is emptied here, yet no zone command is sent: the zero count of zone 1 ends the
       // download first.
       f.plugIn(image);
     },
     366, true, {0x09}, true},
    {"FirstRecordErased",
     [](DownloadFailure& f) {
       MeterImage image(7);
       image.setCount(1, 3);  // slots still erased
       // With count 3 over erased slots, the zone command is still sent, and the first record read
       // back ends the download as empty.
       f.plugIn(image);
     },
     366, true, {0x09, 0x00}, true},
    {"FirstRecordEndsTheData",
     [](DownloadFailure& f) {
       MeterImage image = f.meterWith(7, {0, 1});
       // A record whose first two bytes are 0x00 0x00 ends the data. Here it is the first record,
       // so nothing is staged and the download ends with 366.
       image.setRecord(1, 0, Packet{0x00, 0x00, 0x05, 0x10, 0x12, 0x20, 0x80, 0x40});
       f.plugIn(image);
     },
     366, true, {0x09, 0x00}, true},
    {"ZoneAnswerWithoutStartMarker",
     [](DownloadFailure& f) {
       f.plugIn(f.meterWith(7, {0, 1}));
       // The same start-marker fault, now on the answer to the zone command 0x00.
       f.sim.injectFault({Fault::WrongStartMarker, 0, 0x00});
     },
     370, true, {0x09, 0x00}, true},
    {"MeterUnpluggedDuringZone",
     [](DownloadFailure& f) {
       f.plugIn(f.meterWith(7, {0, 1}));
       // The meter disappears at packet 4 of the zone answer.
       f.sim.injectFault({Fault::Unplug, 4, 0x00});
     },
     370, true, {0x09, 0x00}, true},
    {"MeterFallsSilent",
     [](DownloadFailure& f) {
       f.plugIn(f.meterWith(7, {0, 1}));
       // The meter stops answering at packet 3 of the zone answer.
       f.sim.injectFault({Fault::Silence, 3, 0x00});
     },
     370, true, {0x09, 0x00}, true},
    {"StagingRefused",
     [](DownloadFailure& f) {
       // The last reading staged is the oldest, number 1: all or none go in.
       f.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON savedata WHEN NEW.`Number` = 1 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
       // The table is expected to end with no rows: the two earlier rows were deleted, and none of
       // the three new readings stayed.
       f.plugIn(f.meterWith(7, {0, 1, 2}));
     },
     372, true, {0x09, 0x00}, true},
    {"LibraryNotRegistered",
     [](DownloadFailure& f) {
       // With the library unregistered, no meter is contacted and the only recorded library call
       // is "create". The test checks this through its 372-with-no-commands branch.
       ASSERT_TRUE(com::succeeded(f.registry.unregisterLibrary()));
       f.plugIn(f.meterWith(7, {0, 1}));
     },
     372, true, {}, false},
};

TEST_P(DownloadFailure, EndsWithItsMessageAndGivesEverythingBack) {
  const FailureCase& c = testCase();
  Form1& f = startMain();
  // Two rows left by an earlier download let each case show whether savedata was emptied.
  db.staged(2);  // rows an earlier download left: only a download that got past the status keeps none
  f.Adodc5.Refresh();
  // Both labels are shown first, so that hiding them can be observed through labelsHidden.
  f.Label10.setVisible(true);
  f.Label4.setVisible(true);
  c.arrange(*this);

  pressPcLink();

  // Exactly one box; on failure, every prompt shown is printed.
  ASSERT_EQ(boxes.count(), 1u) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(boxes.last().prompt, WModule::LoadWResString(c.message));
  EXPECT_EQ(boxes.last().style, forms::vbExclamation);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(f.Label10.Visible(), !c.labelsHidden);
  EXPECT_EQ(f.Label4.Visible(), !c.labelsHidden);
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_FALSE(forms::ending());
  // meter stays negative when nothing was plugged in, as in MeterAbsent; the command check is then
  // skipped.
  if (meter >= 0) {
    EXPECT_EQ(sim.commands(meter), c.commands);
  }
  // Once the library object exists, every ending closes the meter first.
  if (c.message == 372 && c.commands.empty())
    EXPECT_EQ(calls, std::vector<std::string>{"create"});
  else
    EXPECT_TRUE(closedThenReleased()) << ::testing::PrintToString(calls);
  // Failures of the zone come after savedata was emptied; the others before.
  EXPECT_EQ(savedataCount(), c.savedataEmptied ? 0 : 2);
}

// Runs each failure row on every transport; the test name joins the case name with the transport
// name.
INSTANTIATE_TEST_SUITE_P(Endings, DownloadFailure,
                         ::testing::Combine(::testing::ValuesIn(kFailures), metersim::everyTransport()),
                         metersim::caseOnTransportName<FailureCase>);

TEST_P(DownloadTest, EndMarkerInsideTheZoneStopsAfterItsPacket) {
  Form1& f = startMain(1, 2, 60);
  plugIn(meterWith(2, {0, 1, 2, 3, 4}));
  // An end marker on packet 5 of the zone answer means six reads: the opening packet and records 1
  // to 5.
  sim.injectFault({Fault::EarlyEndMarker, 5, 0x00});

  pressPcLink();

  ASSERT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.reconnectMeter)});
  EXPECT_EQ(readsAfterLastWrite(), 6);  // the opening packet and records 1 to 5
  EXPECT_TRUE(closedThenReleased());
  EXPECT_TRUE(allButtonsEnabled());
  EXPECT_EQ(f.total.toInteger(), 60);
}

TEST_P(DownloadTest, UnknownMemoryTypeShowsItsOwnBoxAndTheProgramGoesOn) {
  // 0x08, 0x10 and 0x15 read as the decimal-looking texts "08", "10" and "15", so they pass the
  // check that 0x0A fails. They still match no memory type that is handled.
  for (std::uint8_t type : {0x08, 0x10, 0x15}) {
    SCOPED_TRACE(type);
    // Each pass starts from fresh program state, its own simulator, empty recorders and an emptied
    // savedata, so one pass cannot feed the next.
    support::resetProgramState();
    metersim::MeterSimulator local(transport());
    boxes.clear();
    calls.clear();
    db.exec("DELETE FROM savedata");
    Form1& f = startMain();
    db.staged(1);
    f.Adodc5.Refresh();
    f.Label10.setVisible(true);
    MeterImage image = meterWith(7, {0});
    image.setStatusByte(22, type);
    local.addMeter(image);
    local.start();

    pressPcLink();

    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().prompt, "Set MemoryType occurred trouble!! ");
    EXPECT_EQ(boxes.last().title, "Message!!");
    EXPECT_EQ(boxes.last().style, forms::vbExclamation);
    EXPECT_FALSE(forms::ending());
    EXPECT_FALSE(f.Label10.Visible());
    EXPECT_TRUE(allButtonsEnabled());
    EXPECT_TRUE(closedThenReleased());
    EXPECT_EQ(savedataCount(), 1);  // the download never reached the staging table
    // Only the status command went out; the memory-type box came before any zone request.
    EXPECT_EQ(local.commands(), std::vector<std::uint8_t>{0x09});
  }
}

TEST_P(DownloadTest, StatusBlockSetsTheMeterMembers) {
  struct Case {
    int memoryType;
    std::string caption;
    int total;
  };
  // The memory type alone sets the caption (zones*capacity) and total: type 3 gives " 2*48 ", type
  // 0 " 1*99 ", type 7 " 3*80 ".
  for (const Case& c : {Case{3, " 2*48 ", 48}, Case{0, " 1*99 ", 99}, Case{7, " 3*80 ", 80}}) {
    SCOPED_TRACE(c.caption);
    support::resetProgramState();
    metersim::MeterSimulator local(transport());
    MeterImage image(c.memoryType);
    for (int k = 0; k < 5; ++k) image.addReading(1, meterReading(k));
    image.setStatusByte(12, 0x63);  // zone 2 count 99
    image.setStatusByte(13, 0x0B);  // zone 3 count 11
    image.setStatusByte(14, 0x04);  // zone 3 full
    local.addMeter(image);
    local.start();
    Form1& f = startMain();

    pressPcLink();

    EXPECT_EQ(f.Label1.Caption(), c.caption);
    EXPECT_EQ(f.total.toInteger(), c.total);
    EXPECT_EQ(f.mentype.toInteger(), c.memoryType);
    // pidx1 counts the five readings in zone 1, while pidx2, pidx3 and full take bytes 12, 13 and
    // 14 as they stand.
    EXPECT_EQ(f.pidx1.toInteger(), 5);
    EXPECT_EQ(f.pidx2.toInteger(), 99);
    EXPECT_EQ(f.pidx3.toInteger(), 11);
    EXPECT_EQ(f.full.toInteger(), 4);
    // statusBytes keeps each status byte as two-digit hex text; byte 12 is "63", the count 99.
    EXPECT_EQ(download::statusBytes[0], "FA");
    EXPECT_EQ(download::statusBytes[12], "63");
    EXPECT_EQ(savedataCount(), 5);
    EXPECT_TRUE(saveWindowOpen());
    EXPECT_TRUE(boxes.calls().empty());
  }
}

TEST_P(DownloadTest, CountAboveTheCapacityIsBoundedToTheRecordsRead) {
  // Four of the five bytes "00" and one "FF" is not an empty meter: zone 1
  // claims 255 readings of a capacity of 99 and holds three.
  MeterImage image = meterWith(0, {0, 1, 2});
  // Byte 15 carries zone 1's count, here 255.
  image.setStatusByte(15, 0xFF);
  plugIn(image);
  Form1& f = startMain(1, 0, 99);
  pressPcLink();
  EXPECT_TRUE(boxes.calls().empty()) << ::testing::PrintToString(boxes.prompts());
  EXPECT_EQ(f.pidx1.toInteger(), 255);
  // The claimed 255 is kept in pidx1, but parsing is capped at the capacity of 99, and only the
  // three stored readings reach savedata.
  EXPECT_EQ(f.parseCount.toInteger(), 99);
  EXPECT_EQ(savedataCount(), 3);
}

TEST_P(DownloadTest, EndMarkerAsLastStatusPacketIsAccepted) {
  startMain();
  plugIn(meterWith(7, {0, 1}));
  sim.injectFault({Fault::EarlyEndMarker, 3, 0x09});
  pressPcLink();
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(savedataCount(), 2);
  EXPECT_TRUE(saveWindowOpen());
}

TEST_P(DownloadTest, EachZoneIsAskedForWithItsOwnCommand) {
  struct Case {
    int tab;  // -1: a zone value outside 1 to 3
    std::uint8_t command;
    std::string remark;
  };
  // Tabs 0 to 2 select zones 1 to 3 and commands 0x00 to 0x02. A zone value of 4 falls back to
  // command 0x00 and Remark "01".
  for (const Case& c : {Case{0, 0x00, "01"}, Case{1, 0x01, "02"}, Case{2, 0x02, "03"}, Case{-1, 0x00, "01"}}) {
    SCOPED_TRACE(c.tab);
    support::resetProgramState();
    metersim::MeterSimulator local(transport());
    MeterImage image(7);
    // Readings 10*z+k keep each zone's dates distinct, so Remark and the staged rows can only come
    // from the zone that was asked for.
    for (int z = 1; z <= 3; ++z)
      for (int k = 0; k < 3; ++k) image.addReading(z, meterReading(10 * z + k));
    const int m = local.addMeter(image);
    local.start();
    Form1& f = startMain();
    if (c.tab >= 0)
      f.main3.setTab(c.tab);
    else
      f.zone = 4;

    pressPcLink();

    EXPECT_EQ(local.commands(m), (std::vector<std::uint8_t>{0x09, c.command}));
    EXPECT_EQ(db.column("SELECT DISTINCT Remark FROM savedata"), std::vector<std::string>{c.remark});
    // The read count depends on the capacity, not on the three readings held.
    EXPECT_EQ(readsAfterLastWrite(), 82);  // capacity 80: opening packet, 80 records, closing packet
  }
}

TEST_P(DownloadTest, WaitEndsTwoSecondsOnByTheSecondsField) {
  struct Case {
    std::vector<int> clock;  // what the seconds field reads, in order
    size_t readsBeforeZone;  // reads up to and including the one that ends the wait
  };
  // The wait ends at the first read of the start second plus 2, modulo 60. From 59 the target is
  // 1, reached at the 5th read of 59, 59, 0, 0, 1. From 10 the target is 12, reached at the 4th
  // read.
  for (const Case& c : {Case{{59, 59, 0, 0, 1, 1, 1}, 5}, Case{{10, 11, 11, 12, 12}, 4}}) {
    support::resetProgramState();
    metersim::MeterSimulator local(transport());
    local.addMeter(meterWith(7, {0}));
    local.start();
    size_t reads = 0, pauses = 0;
    std::vector<std::uint8_t> commandsAtEnd;
    // The index is clamped, so reads beyond the list repeat its last value. The fourth slot, the
    // monotonic time, is left empty.
    download::testing::setClock({[&] { return c.clock[std::min(reads++, c.clock.size() - 1)]; }, [&] { ++pauses; },
                                 [] { return download::CalendarDay{2024, 6, 15}; }, {}});
    startMain();
    pressPcLink();
    EXPECT_EQ(reads, c.readsBeforeZone);
    EXPECT_EQ(pauses, c.readsBeforeZone - 2);  // a pause between two reads, none after the last
    EXPECT_EQ(savedataCount(), 1);
  }
}

TEST_P(DownloadTest, MainWindowHexRoutinesReadMeterTexts) {
  Form1& f = startMain();
  struct Case {
    const char* text;
    com::Variant dec, hour;
    int digit;
  };
  // For "8C", Dec gives 140 and hr gives 12: 140 - 128, the hour without its top bit, as in the 12
  // PM record of TimesPressuresAndPulse. Digit-only text such as "05" comes back unchanged from
  // Dec and hr.
  for (const Case& c : {Case{"05", "05", "05", 0}, Case{"0A", 10, 10, 0}, Case{"8C", 140, 12, 0}, Case{"A", 170, 10, 10}}) {
    com::Variant x(c.text);
    EXPECT_EQ(f.Dec(x), c.dec) << c.text;
    EXPECT_EQ(f.hr(x), c.hour) << c.text;
    EXPECT_EQ(f.Dec1(x), c.digit) << c.text;
  }
}

// ---- Decoding ----------------------------------------------------------------

struct StagedReading {
  std::string date, time, systolic, diastolic;
  long pulse;
  // The defaulted comparison lets whole staged lists be checked with EXPECT_EQ.
  bool operator==(const StagedReading&) const = default;
};

void PrintTo(const StagedReading& r, std::ostream* os) {
  *os << "{" << r.date << ", '" << r.time << "', " << r.systolic << ", " << r.diastolic << ", " << r.pulse << "}";
}

// Each call to download() is a full PC-Link on the same program state. This lets state kept
// between downloads, such as the half of the day, be tested.
class Decoding : public DownloadTest {
 protected:
  // Zone 1 of a one-zone meter of capacity 99 holding exactly these records.
  std::vector<StagedReading> download(const std::vector<Packet>& records) {
    // Memory type 0 is one zone of capacity 99. Raw packets are written with setRecord, and the
    // count is set to match, so erased or end-of-data records can be placed anywhere.
    MeterImage image(0);
    for (size_t i = 0; i < records.size(); ++i) image.setRecord(1, static_cast<int>(i), records[i]);
    image.setCount(1, static_cast<int>(records.size()));
    // Only the first call plugs in and starts the main window. Later calls swap the image on the
    // same meter and close any open save window before pressing again.
    if (meter < 0) {
      plugIn(image);
      startMain(1, 0, 99);
    } else {
      sim.setImage(image, meter);
      if (saveWindowOpen()) saveWindow().Cancel1.click();
    }
    pressPcLink();
    return staged();
  }

  std::vector<StagedReading> staged() {
    std::vector<StagedReading> out;
    for (const auto& r : db.rows("SELECT `Date`, `Time`, Systolic, Diastolic, Pulse FROM savedata ORDER BY `Number`"))
      out.push_back({r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), static_cast<long>(r[4].toInteger())});
    return out;
  }
};

TEST_P(Decoding, YearFollowsTodayAndAFutureDayIsLastYear) {
  useClock(2011, 3, 10);
  // Today is 03/10/2011. The 12/25 and 03/11 records lie after today, so they take 2010; 02/28 and
  // today's 03/10 keep 2011.
  EXPECT_EQ(download({{0x0C, 0x19, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48},
                      {0x02, 0x1C, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48},
                      {0x03, 0x0A, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48},
                      {0x03, 0x0B, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48}}),
            (std::vector<StagedReading>{{"12/25/2010", "05:00 AM", "120", "180", 72},
                                        {"02/28/2011", "05:00 AM", "120", "180", 72},
                                        {"03/10/2011", "05:00 AM", "120", "180", 72},
                                        {"03/11/2010", "05:00 AM", "120", "180", 72}}));
}

TEST_P(Decoding, LeapDayIsKeptWhereItsYearHasOne) {
  const Packet leapDay{0x02, 0x1D, 0x89, 0x30, 0x10, 0x25, 0x80, 0x07};
  const Packet nextDay{0x03, 0x01, 0x09, 0x30, 0x10, 0x25, 0x80, 0x07};
  struct Case {
    download::CalendarDay today;
    std::vector<std::string> dates;
  };
  // With today at 2012-02-10, both records lie after today and take 2011. 2011 has no 29th of
  // February, so that record is dropped and only 03/01/2011 is staged.
  for (const Case& c : {Case{{2013, 1, 10}, {"02/29/2012", "03/01/2012"}},  // the year rule gives 2012
                        Case{{2012, 3, 10}, {"02/29/2012", "03/01/2012"}},
                        Case{{2012, 2, 10}, {"03/01/2011"}}}) {  // 2011 has no 29th of February
    SCOPED_TRACE(c.today.year * 100 + c.today.month);
    useClock(c.today.year, c.today.month, c.today.day);
    std::vector<std::string> dates;
    for (const auto& r : download({leapDay, nextDay})) dates.push_back(r.date);
    EXPECT_EQ(dates, c.dates);
  }
}

TEST_P(Decoding, TimesPressuresAndPulse) {
  // The record bytes are month, day, hour, minute, hundreds, systolic, diastolic, pulse. The
  // hour's 0x80 bit means PM: 0x8A gives 10 PM. The high and low nibbles of byte 4 are the
  // hundreds digits: 0x11 with 0x01, 0x02 gives 101 and 102. Pulse is plain binary: 0x48 gives 72.
  EXPECT_EQ(download({{0x01, 0x02, 0x8C, 0x05, 0x10, 0x25, 0x80, 0x07},    // noon hour 12 PM
                      {0x01, 0x03, 0x05, 0x3B, 0x00, 0x98, 0x60, 0x48},    // 05 AM, below 100 keeps its zero
                      {0x01, 0x04, 0x00, 0x00, 0x11, 0x01, 0x02, 0x09},    // hour 0
                      {0x01, 0x05, 0x8A, 0x10, 0x10, 0x40, 0x90, 0x50},    // 10 PM
                      {0x01, 0x06, 0x4A, 0x10, 0x10, 0x40, 0x90, 0x50}}),  // half of the day carried over
            (std::vector<StagedReading>{{"01/02/2024", "12:05 PM", "125", "080", 7},
                                        {"01/03/2024", "05:59 AM", "098", "060", 72},
                                        {"01/04/2024", "0:00 AM", "101", "102", 9},
                                        {"01/05/2024", "10:16 PM", "140", "090", 80},
                                        {"01/06/2024", "10:16 PM", "140", "090", 80}}));
}

TEST_P(Decoding, HalfOfTheDayCarriesOverToTheNextDownloadButStartsEmpty) {
  const Packet unmarked{0x01, 0x06, 0x4A, 0x10, 0x10, 0x40, 0x90, 0x50};
  // With no earlier marked hour in this run, the 0x4A hour has no half to carry, and the time ends
  // in a blank.
  EXPECT_EQ(download({unmarked}).at(0).time, "10:16 ");
  download({{0x01, 0x05, 0x8A, 0x10, 0x10, 0x40, 0x90, 0x50}});
  // After a PM record in the previous download, the same unmarked hour now carries PM.
  EXPECT_EQ(download({unmarked}).at(0).time, "10:16 PM");
}

TEST_P(Decoding, EndOfDataRecordStopsTheZone) {
  const auto staged = download({{0x01, 0x02, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48},
                                {0x01, 0x03, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48},
                                {0x00, 0x00, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48},
                                {0x01, 0x05, 0x05, 0x00, 0x11, 0x20, 0x80, 0x48}});
  ASSERT_EQ(staged.size(), 2u);
  // Two records were stored before the end-of-data record stopped the zone, while parseCount still
  // reports the count of 4 set on the meter.
  EXPECT_EQ(main().storedCount.toInteger(), 2);
  EXPECT_EQ(main().parseCount.toInteger(), 4);
  // Entry 6 + 1 of parsedReadings holds the second record's date.
  EXPECT_EQ(download::parsedReadings[6 + 1].toString(), "01/03/2024");
}

// ---- Staging -------------------------------------------------------------------

TEST_P(DownloadTest, ZoneNotFullIsStagedNewestFirst) {
  startMain(1, 0, 99);
  plugIn(meterWith(0, {0, 1, 2, 3, 4}));
  pressPcLink();
  std::vector<std::string> expectedDates;
  // Rows go in newest first: readings 4 down to 0, numbered 5 down to 1.
  for (int k = 4; k >= 0; --k) expectedDates.push_back(dateText(meterReading(k)));
  EXPECT_EQ(db.column("SELECT `Date` FROM savedata ORDER BY rowid"), expectedDates);
  EXPECT_EQ(db.column("SELECT `Number` FROM savedata ORDER BY rowid"),
            (std::vector<std::string>{"5", "4", "3", "2", "1"}));
}

TEST_P(DownloadTest, FullZoneIsStagedInRingOrder) {
  // Capacity 60: seventy readings leave the count at 10, slot 9 the newest.
  std::vector<int> ks;
  for (int k = 0; k < 70; ++k) ks.push_back(k);
  const MeterImage image = meterWith(2, ks);
  // Seventy readings in a ring of 60 wrap the count round to 70 - 60 = 10, with zone 1's full bit
  // set.
  ASSERT_EQ(image.count(1), 10);
  ASSERT_EQ(image.fullMask(), 1);
  startMain(1, 2, 60);
  plugIn(image);
  pressPcLink();

  EXPECT_EQ(main().parseCount.toInteger(), 60);
  const auto numbers = db.column("SELECT `Number` FROM savedata ORDER BY rowid");
  ASSERT_EQ(numbers.size(), 60u);
  EXPECT_EQ(numbers.front(), "60");
  // Numbers fall by one per row from 60, so row 10 holds 50. Sorted by Number, the dates are
  // readings 10 to 69; the ten oldest were overwritten.
  EXPECT_EQ(numbers[10], "50");
  EXPECT_EQ(numbers.back(), "1");
  std::vector<std::string> expected;
  for (int k = 10; k < 70; ++k) expected.push_back(dateText(meterReading(k)));
  EXPECT_EQ(db.column("SELECT `Date` FROM savedata ORDER BY `Number`"), expected);
}

// The longest answer a meter gives: a full zone of 99 records between the
// markers, more reports than a hidraw reader can have unread.
MeterImage fullZoneOf99() {
  MeterImage image(0);
  for (int k = 0; k < 99; ++k) image.addReading(1, meterReading(k));
  return image;
}

TEST_P(DownloadTest, AFullZoneOfTheLongestAnswerArrivesWhole) {
  startMain(1, 0, 99);
  plugIn(fullZoneOf99());
  pressPcLink();
  EXPECT_TRUE(boxes.calls().empty()) << ::testing::PrintToString(boxes.prompts());
  // 101 reads: the opening packet, 99 records and the closing packet.
  EXPECT_EQ(readsAfterLastWrite(), 101);
  EXPECT_EQ(savedataCount(), 99);
  EXPECT_TRUE(saveWindowOpen());
}

// A reader that falls behind that answer keeps its oldest 63 reports and
// loses the rest, as hidraw does; only a FUSE node has such a queue.
class FallingBehind : public DownloadTestBase {
 protected:
  // Only the FUSE transport can drop reports, so this fixture is fixed to it.
  FallingBehind() : DownloadTestBase(metersim::Transport::Fuse) {}
};

TEST_F(FallingBehind, TheDownloadEndsWithAMessageRatherThanStoreShiftedRecords) {
  startMain(1, 0, 99);
  plugIn(fullZoneOf99());
  sim.injectFault({Fault::Flood, 0, 0x00});
  pressPcLink();
  EXPECT_EQ(boxes.prompts(), std::vector<std::string>{WModule::LoadWResString(messageIds.reconnectMeter)});
  // The read after the last kept report finds nothing and runs into its time limit.
  EXPECT_EQ(readsAfterLastWrite(), static_cast<long>(metersim::kHidrawQueueLimit) + 1);  // the last one waited in vain
  // No records are staged, so no reading is stored out of place.
  EXPECT_EQ(savedataCount(), 0);
  EXPECT_FALSE(saveWindowOpen());
  EXPECT_TRUE(closedThenReleased());
  EXPECT_TRUE(allButtonsEnabled());
}

// Every DownloadTest and Decoding test of this program, in every file, runs
// on both transports.
INSTANTIATE_TEST_SUITE_P(Transports, DownloadTest, metersim::everyTransport(), metersim::transportTestName);
// Decoding tests also run on each transport; their repeated downloads reuse the meter plugged in
// by the first call.
INSTANTIATE_TEST_SUITE_P(Transports, Decoding, metersim::everyTransport(), metersim::transportTestName);

}  // namespace
}  // namespace dltest
