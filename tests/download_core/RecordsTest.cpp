/*
 * Checks how decodeRecords turns eight-byte meter records into readings with a date, a time, two
 * pressures and a pulse, and which records it skips. Each case builds records from hex text with
 * the shared packet helper and passes a fixed today, so the year a reading gets follows only from
 * that day. The ampm string is passed by reference and carries the half of the day from record to
 * record and out of the call, so several tests set it before the call and check it after. A
 * reading's slot is the index of its record among those given, which shows which records were
 * skipped.
 */
#include "download_core/Records.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestPackets.h"

namespace download {
namespace {

using testing::packet;

// Today for most cases: a record dated after March 10 falls in 2010, one on or before it in 2011.
constexpr CalendarDay kMarch10th2011{2011, 3, 10};

// A valid record on the given month and day (hex texts), 12:30 PM, 125/080, pulse 72.
Packet onDay(const std::string& month, const std::string& day) {
  // The six bytes after month and day, as the cases below bear out: 8C is hour 12 with the high
  // bit set for PM (85 against 05), 1E is 30 minutes, 10 gives the hundreds digits (1 for
  // systolic, 0 for diastolic), 25 and 80 the low digits, and 48 the pulse of 72.
  return packet(month + " " + day + " 8C 1E 10 25 80 48");
}

// Decodes every record given, with parseCount equal to their number; ampm is taken by value, so
// the half of the day the call ends with is not seen by the test.
DecodeResult decode(const std::vector<Packet>& records, CalendarDay today = kMarch10th2011,
                    std::string ampm = "AM") {
  return decodeRecords(records, static_cast<int>(records.size()), today, ampm);
}

// Slots in the order the readings come out, so a missing number shows which record was skipped.
std::vector<int> slots(const DecodeResult& r) {
  std::vector<int> s;
  for (const auto& reading : r.readings) s.push_back(reading.slot);
  return s;
}

TEST(RecordDecoding, WholeReading) {
  std::string ampm;
  const std::vector<Packet> records = {packet("0C 19 8C 1E 10 25 80 48")};
  // An empty ampm going in: the record's own PM bit sets both the time text and the ampm left
  // behind.
  const DecodeResult r = decodeRecords(records, 1, kMarch10th2011, ampm);
  ASSERT_EQ(r.storedCount(), 1);
  const DecodedReading& d = r.readings[0];
  EXPECT_EQ(d.slot, 0);
  // December 25 comes after today's March 10, so it takes the year before today's.
  EXPECT_EQ(d.date, "12/25/2010");
  EXPECT_EQ(d.time, "12:30 PM");
  EXPECT_EQ(d.systolic, "125");
  EXPECT_EQ(d.diastolic, "080");
  EXPECT_EQ(d.pulse, com::Variant(72));
  EXPECT_EQ(ampm, "PM");
}

TEST(RecordDecoding, YearRule) {
  struct Case {
    CalendarDay today;
    const char *month, *day, *date;
  };
  // Worked through: 03 0A is March 10, today itself, so 2011; 03 0B is March 11, one day after, so
  // 2010; with today 2013-01-10, January 11 is after it and becomes 2012.
  const Case cases[] = {
      {kMarch10th2011, "0C", "19", "12/25/2010"},
      {kMarch10th2011, "03", "0A", "03/10/2011"},  // today
      {kMarch10th2011, "03", "0B", "03/11/2010"},
      {kMarch10th2011, "02", "1C", "02/28/2011"},
      {kMarch10th2011, "01", "01", "01/01/2011"},
      {{2013, 1, 10}, "01", "0B", "01/11/2012"},
  };
  for (const auto& c : cases) {
    const DecodeResult r = decode({onDay(c.month, c.day)}, c.today);
    ASSERT_EQ(r.storedCount(), 1) << c.date;
    EXPECT_EQ(r.readings[0].date, c.date);
  }
}

TEST(RecordDecoding, LeapDayFollowsTheYearTheReadingGets) {
  struct Case {
    CalendarDay today;
    const char* date;  // nullptr: skipped
  };
  // February 29 is kept only when the year the year rule gives it is a leap year: with today
  // 2013-01-10 the day is after today, so 2012, a leap year; with 2012-02-10 it is after today
  // too, so 2011, which has no February 29.
  const Case cases[] = {
      {{2013, 1, 10}, "02/29/2012"},  // last year was a leap year
      {{2013, 3, 10}, nullptr},       // this year, a common one
      {{2012, 3, 1}, "02/29/2012"},   // this year, a leap year
      {{2012, 2, 29}, "02/29/2012"},
      {{2012, 2, 10}, nullptr},       // after today: 2011
      {{2000, 3, 10}, "02/29/2000"},
      {{2100, 3, 10}, nullptr},       // no leap year in a century not divisible by 400
  };
  for (const auto& c : cases) {
    // The second record, January 1, is valid for each of these days, so one reading means only the
    // leap day was dropped.
    const DecodeResult r = decode({onDay("02", "1D"), onDay("01", "01")}, c.today);
    if (c.date) {
      ASSERT_EQ(r.storedCount(), 2) << c.today.year;
      EXPECT_EQ(r.readings[0].date, c.date);
    } else {
      // The next record takes its place, with its own slot.
      ASSERT_EQ(r.storedCount(), 1) << c.today.year;
      EXPECT_EQ(r.readings[0].slot, 1);
    }
  }
}

TEST(RecordDecoding, RecordsThatFormNoReadingAreSkipped) {
  // Each bad record sits in slot 0 ahead of a valid March 1 record; getting slot 1 alone shows the
  // bad one was skipped and did not stop decoding.
  const std::pair<const char*, const char*> cases[] = {
      {"month 0", "00 05 8C 1E 10 25 80 48"},
      {"month 13", "0D 05 8C 1E 10 25 80 48"},
      {"month 16", "10 05 8C 1E 10 25 80 48"},
      {"day 0", "03 00 8C 1E 10 25 80 48"},
      {"31 April", "04 1F 8C 1E 10 25 80 48"},
      {"minute 60", "03 05 8C 3C 10 25 80 48"},
      {"hour 13", "03 05 8D 1E 10 25 80 48"},
      {"hour 15", "03 05 0F 1E 10 25 80 48"},
      {"hundreds not decimal", "03 05 8C 1E 1A 25 80 48"},
      {"systolic not decimal", "03 05 8C 1E 10 2F 80 48"},
      {"diastolic not decimal", "03 05 8C 1E 10 25 8A 48"},
  };
  for (const auto& [what, bad] : cases) {
    const DecodeResult r = decode({packet(bad), onDay("03", "01")});
    EXPECT_EQ(slots(r), std::vector<int>{1}) << what;
  }
  // The edges of the valid ranges are kept.
  EXPECT_EQ(decode({packet("03 05 8C 3B 10 25 80 48")}).readings.at(0).time, "12:59 PM");
  EXPECT_EQ(decode({packet("0C 1F 8C 00 10 25 80 48")}).readings.at(0).date, "12/31/2010");
}

TEST(RecordDecoding, TimeAndHalfOfTheDay) {
  struct Case {
    const char* b2;
    const char* b3;
    const char* ampmBefore;
    const char* time;
    const char* ampmAfter;
  };
  // b2 holds hour and half: 8C is 12 PM, 05 is 5 AM, 8A is 10 PM, while 4A is hour 10 with no
  // half, so the ampm from before is used and left as it was; with none yet the time ends in a
  // blank.
  const Case cases[] = {
      {"8C", "1E", "AM", "12:30 PM", "PM"},
      {"05", "07", "PM", "05:07 AM", "AM"},
      {"00", "00", "PM", "0:00 AM", "AM"},
      {"8A", "3B", "AM", "10:59 PM", "PM"},
      {"4A", "05", "PM", "10:05 PM", "PM"},  // carried over
      {"4A", "05", "AM", "10:05 AM", "AM"},
      {"4A", "05", "", "10:05 ", ""},        // nothing seen yet since the start
  };
  for (const auto& c : cases) {
    std::string ampm = c.ampmBefore;
    const std::vector<Packet> records = {packet(std::string("03 05 ") + c.b2 + " " + c.b3 + " 10 25 80 48")};
    const DecodeResult r = decodeRecords(records, 1, kMarch10th2011, ampm);
    ASSERT_EQ(r.storedCount(), 1);
    EXPECT_EQ(r.readings[0].time, c.time) << c.b2 << " after " << c.ampmBefore;
    EXPECT_EQ(ampm, c.ampmAfter);
  }
}

TEST(RecordDecoding, HalfOfTheDayCarriesFromRecordToRecord) {
  std::string ampm;
  const std::vector<Packet> records = {
      packet("03 01 85 00 10 25 80 48"),  // PM
      packet("03 02 4A 00 10 25 80 48"),  // no half: PM from the record before
      packet("0D 02 05 00 10 25 80 48"),  // skipped (month 13): leaves PM alone
      packet("03 03 4B 00 10 25 80 48"),
  };
  const DecodeResult r = decodeRecords(records, 4, kMarch10th2011, ampm);
  ASSERT_EQ(r.storedCount(), 3);
  EXPECT_EQ(r.readings[0].time, "05:00 PM");
  EXPECT_EQ(r.readings[1].time, "10:00 PM");
  EXPECT_EQ(r.readings[2].time, "11:00 PM");
  EXPECT_EQ(ampm, "PM");
}

TEST(RecordDecoding, ClosingRecordSetsTheHalfOfTheDayForTheNextDownload) {
  std::string ampm;
  const std::vector<Packet> records = {
      packet("03 01 85 00 10 25 80 48"),  // PM
      packet("00 00 00 00 00 00 00 00"),  // end of data, half 0: AM
  };
  // The closing record yields no reading but still writes its half, here AM, into ampm.
  EXPECT_EQ(decodeRecords(records, 2, kMarch10th2011, ampm).storedCount(), 1);
  EXPECT_EQ(ampm, "AM");
}

TEST(RecordDecoding, PressuresAndPulse) {
  // The fifth byte gives the hundreds digit of each pressure, high nibble for systolic and low for
  // diastolic: 10 makes 125/080 and 01 makes 098/120. The last byte is the pulse, compared as a
  // com::Variant: 48 gives 72 and 0A gives 10.
  const std::tuple<const char*, const char*, const char*, com::Variant> cases[] = {
      {"03 05 8C 1E 10 25 80 48", "125", "080", com::Variant(72)},
      {"03 05 8C 1E 01 98 20 07", "098", "120", com::Variant("07")},
      {"03 05 8C 1E 00 99 65 0A", "099", "065", com::Variant(10)},
  };
  for (const auto& [record, systolic, diastolic, pulse] : cases) {
    const DecodeResult r = decode({packet(record)});
    ASSERT_EQ(r.storedCount(), 1) << record;
    EXPECT_EQ(r.readings[0].systolic, systolic);
    EXPECT_EQ(r.readings[0].diastolic, diastolic);
    EXPECT_EQ(r.readings[0].pulse, pulse);
  }
}

TEST(RecordDecoding, EndOfData) {
  std::string ampm = "AM";
  const std::vector<Packet> records = {
      onDay("03", "01"), onDay("03", "02"),
      packet("00 00 85 00 10 25 80 48"),  // ends the data, whatever else it holds
      onDay("03", "04"),
  };
  const DecodeResult r = decodeRecords(records, 4, kMarch10th2011, ampm);
  EXPECT_EQ(slots(r), (std::vector<int>{0, 1}));

  // An end record first leaves no reading at all, even with a valid record after it.
  EXPECT_EQ(decode({packet("00 00 8C 1E 10 25 80 48"), onDay("03", "01")}).storedCount(), 0);
}

TEST(RecordDecoding, DecodesNoMoreThanParseCountOrTheRecordsGiven) {
  std::string ampm;
  const std::vector<Packet> records = {onDay("03", "01"), onDay("03", "02"), onDay("03", "03")};
  // The number decoded is parseCount bounded by the records given; a count of zero or below
  // decodes none.
  const std::pair<int, int> cases[] = {{2, 2}, {3, 3}, {99, 3}, {0, 0}, {-1, 0}};
  for (const auto& [count, decoded] : cases)
    EXPECT_EQ(decodeRecords(records, count, kMarch10th2011, ampm).storedCount(), decoded) << count;
}

}  // namespace
}  // namespace download
