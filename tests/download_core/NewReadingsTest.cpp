/*
 * Tests how readings held as date, time and two pressure cells are compared, the figures
 * NewReadingsCheck derives from staged rows against stored rows, and repeatedTail. From those
 * figures, repeatedTail picks a case number and how many stored rows to remove. Readings come from
 * an index k, so each index gives a distinct day. Rows are joined with + to build repeats, gaps,
 * duplicates and reordered downloads, and each test is named after its case description.
 */
#include "download_core/NewReadings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace download {
namespace {

using Rows = std::vector<ReadingCells>;

// Distinct readings, one a day from the 1st of January 2011 at 8:05 AM.
ReadingCells reading(int k) {
  char date[32];
  // Month 1 + k / 28 and day 1 + k % 28 keep every date valid: k = 30 gives 02/03/2011, with
  // systolic 130.
  std::snprintf(date, sizeof date, "%02d/%02d/2011", 1 + k / 28, 1 + k % 28);
  return {date, "8:05 AM", std::to_string(100 + k), "080"};
}

Rows readings(int from, int to) {  // readings from..to, inclusive
  Rows rows;
  for (int k = from; k <= to; ++k) rows.push_back(reading(k));
  return rows;
}

Rows operator+(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// sameReading compares cells by what they mean, not as text. Dates may be in m/d/y or ISO form,
// times may carry seconds or not, and pressures may have leading zeros or decimals. Each case is
// checked both ways round.
TEST(RowComparison, CellsCompareByWhatTheyDenote) {
  const ReadingCells base{"03/10/2011", "10:05 AM", "098", "080"};
  struct Case {
    const char* what;
    ReadingCells other;
    bool same;
  };
  const Case cases[] = {
      {"identical", base, true},
      {"date without leading zeros", {"3/10/2011", "10:05 AM", "098", "080"}, true},
      {"pressure without leading zero", {"03/10/2011", "10:05 AM", "98", "80"}, true},
      {"time without half of the day", {"03/10/2011", "10:05 ", "098", "080"}, true},
      {"time with seconds", {"03/10/2011", "10:05:00 AM", "098", "080"}, true},
      {"date in ISO form", {"2011-03-10", "10:05 AM", "098", "080"}, true},
      {"pressure with decimals", {"03/10/2011", "10:05 AM", "98.0", " 80"}, true},
      {"other day", {"03/11/2011", "10:05 AM", "098", "080"}, false},
      {"other half of the day", {"03/10/2011", "10:05 PM", "098", "080"}, false},
      {"other systolic", {"03/10/2011", "10:05 AM", "099", "080"}, false},
      {"other diastolic", {"03/10/2011", "10:05 AM", "098", "081"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameReading(base, c.other), c.same) << c.what;
    EXPECT_EQ(sameReading(c.other, base), c.same) << c.what;
  }
  // An hour of 0 with AM is read as 12 AM, that is, midnight.
  EXPECT_TRUE(sameReading({"03/10/2011", "0:05 AM", "120", "080"}, {"03/10/2011", "12:05 AM", "120", "080"}));

  // Date and time only.
  EXPECT_TRUE(sameMoment(base, {"03/10/2011", "10:05 AM", "140", "090"}));
  EXPECT_FALSE(sameMoment(base, {"03/10/2011", "10:06 AM", "098", "080"}));
}

// An empty or impossible date, an empty time, a 13 with PM, or an empty or non-numeric pressure
// makes a row unequal even to itself, so NewReadingsCheck never counts such a row as matched.
TEST(RowComparison, UnreadableCellsCompareUnequalEvenToThemselves) {
  const ReadingCells unreadable[] = {
      {"", "10:05 AM", "098", "080"},
      {"02/30/2011", "10:05 AM", "098", "080"},
      {"03/10/2011", "", "098", "080"},
      {"03/10/2011", "13:05 PM", "098", "080"},
      {"03/10/2011", "10:05 AM", "", "080"},
      {"03/10/2011", "10:05 AM", "098", "0x"},
  };
  for (const auto& row : unreadable) {
    EXPECT_FALSE(sameReading(row, row)) << row.date << "|" << row.time << "|" << row.systolic << "|" << row.diastolic;
    const Rows one = {row};
    EXPECT_EQ(NewReadingsCheck(one, one).matchedCount, 0);
  }
  EXPECT_FALSE(sameMoment({"", "10:05 AM", "", ""}, {"", "10:05 AM", "", ""}));
}

// Test names from the case descriptions.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  // Every character that is not a letter or digit becomes '_', so "meter cleared" names the test
  // meter_cleared.
  std::string name = info.param.what;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

struct CheckCase {
  const char* what;
  Rows staged, stored;
  NewReadingsResult expected;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

class NewReadingsCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(NewReadingsCheckCases, Figures) {
  const CheckCase& c = GetParam();
  const NewReadingsResult r = NewReadingsCheck(c.staged, c.stored);
  EXPECT_EQ(r.stagedRowCount, c.expected.stagedRowCount);
  EXPECT_EQ(r.storedRowCount, c.expected.storedRowCount);
  EXPECT_EQ(r.matchedCount, c.expected.matchedCount);
  EXPECT_EQ(r.lastStoredMatch, c.expected.lastStoredMatch);
  EXPECT_EQ(r.lastStagedMatch, c.expected.lastStagedMatch);
  // In the two-equal-rows case both staged rows match the single stored one, giving matched 2, yet
  // nothingNew stays false.
  EXPECT_EQ(r.zoneEmpty, c.expected.zoneEmpty);
  EXPECT_EQ(r.nothingNew, c.expected.nothingNew);
}

// expected: n, m, matched, lastStoredMatch, lastStagedMatch, zoneEmpty, nothingNew
INSTANTIATE_TEST_SUITE_P(
    SaveWindow, NewReadingsCheckCases,
    ::testing::Values(
        CheckCase{"exact repeat", readings(0, 4), readings(0, 4), {5, 5, 5, 6, 6, false, true}},
        CheckCase{"repeat of the newest, older ones stored too", readings(4, 8), readings(0, 8),
                  {5, 9, 5, 6, 10, false, true}},
        CheckCase{"every stored one and one newer", readings(0, 3), readings(0, 2),
                  {4, 3, 3, 4, 1, false, false}},
        CheckCase{"zone empty", readings(0, 2), {}, {3, 0, 0, 1, 1, true, false}},
        CheckCase{"first three repeat the newest three", readings(23, 27), readings(0, 25),
                  {5, 26, 3, 4, 1, false, false}},
        // The newest stored reading is not the newest staged one (the meter's
        // clock was set back), yet every staged reading is stored.
        CheckCase{"repeat in another order", readings(2, 2) + readings(1, 1), readings(0, 2),
                  {2, 3, 2, 2, 3, false, true}},
        CheckCase{"meter cleared", readings(30, 33), readings(0, 5), {4, 6, 0, 1, 1, false, false}},
        // Same date, time and pressures (the pulse is no cell here): each counts.
        CheckCase{"two equal staged rows", readings(0, 0) + readings(0, 0), readings(0, 0),
                  {2, 1, 2, 2, 2, false, false}}),
    caseName<CheckCase>);

struct TailCase {
  const char* what;
  Rows staged, stored;
  int caseNumber, removeCount;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.what; }

class RepeatedTailCases : public ::testing::TestWithParam<TailCase> {};

TEST_P(RepeatedTailCases, RemovesOnlyRepeatedReadingsFromTheEnd) {
  const TailCase& c = GetParam();
  // repeatedTail takes the check's figures together with both lists, so the check must run on the
  // same staged and stored rows.
  const TailRemoval t = repeatedTail(NewReadingsCheck(c.staged, c.stored), c.staged, c.stored);
  // An empty zone gives case 3 with nothing removed, and a zone of 26 whose newest three open the
  // download gives case 2, removing 3.
  EXPECT_EQ(t.caseNumber, c.caseNumber);
  EXPECT_EQ(t.removeCount, c.removeCount);
  // keptCount always equals the stored size minus removeCount: 26 - 3 = 23 in the repeated-three
  // case, after which the new readings are numbered 24 to 28.
  EXPECT_EQ(t.keptCount, static_cast<int>(c.stored.size()) - c.removeCount);
}

// Changes only the systolic cell and keeps date and time, so a stored row can differ in pressure
// and still be recounted.
ReadingCells withSystolic(ReadingCells r, const char* systolic) {
  r.systolic = systolic;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Save, RepeatedTailCases,
    ::testing::Values(
        TailCase{"first save of a zone", readings(0, 4), {}, 3, 0},
        // Zone of 26, download of 5 opening with the zone's newest 3: numbers 24..28 follow.
        TailCase{"repeat of the newest three", readings(23, 27), readings(0, 25), 2, 3},
        // Zone of 2 equal to the oldest 2 of a download of 4: numbers 1..4.
        TailCase{"zone holds the download's oldest", readings(0, 3), readings(0, 1), 1, 2},
        TailCase{"meter cleared, zone smaller", readings(30, 35), readings(0, 2), 3, 0},
        TailCase{"meter cleared, zone larger", readings(30, 33), readings(0, 5), 2, 0},
        // Stored 1..10; the download repeats 2, 3 and 10 only: 8 and 9 are not repeats.
        TailCase{"matches inside the zone", readings(1, 2) + readings(9, 9) + readings(40, 40),
                 readings(0, 9), 2, 1},
        // Stored 0, 1, 2; the download holds 0 and 2 but not 1.
        TailCase{"recount with a gap", readings(0, 0) + readings(40, 40) + readings(2, 2) + readings(41, 42),
                 readings(0, 2), 1, 1},
        // Recount compares date and time only.
        TailCase{"recount by date and time", readings(0, 2),
                 Rows{withSystolic(reading(0), "180")} + readings(1, 1), 1, 2},
        // Duplicate stored readings at the end: never more than the check's count.
        TailCase{"stored duplicates", readings(50, 51), readings(0, 2) + readings(50, 50) + readings(50, 50),
                 2, 1}),
    caseName<TailCase>);

}  // namespace
}  // namespace download
