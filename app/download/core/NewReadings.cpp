/*
 * Decides which downloaded (staged) readings the zone already stores. Each row is read once into a
 * key of day, minute of day, systolic and diastolic, and a row that cannot be read never matches
 * anything. NewReadingsCheck counts the staged rows found among the stored ones and where each
 * list's last row appears in the other, and from these whether nothing is new. repeatedTail then
 * uses that result to choose how many trailing stored rows repeat downloaded ones.
 */
#include "download_core/NewReadings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "com/Variant.h"

namespace download {
namespace {

// What a row's cells denote, read once per row: a zone may hold a great
// many readings, and every row is compared with every other side.
struct Moment {
  // Whole-day date serial, so two times on one day share it.
  std::int64_t day;
  // Minutes after midnight, 0 to 1439 from the direct reader.
  int minute;
  bool operator==(const Moment&) const = default;
};

struct Key {
  Moment moment;
  double systolic;
  double diastolic;
  bool operator==(const Key&) const = default;
};

// Mixes h into seed so the order of the combined parts matters.
size_t combine(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

struct MomentHash {
  size_t operator()(const Moment& m) const {
    return combine(std::hash<std::int64_t>{}(m.day), std::hash<int>{}(m.minute));
  }
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    // Adding 0.0 turns -0 into +0, which compares equal and must hash alike.
    size_t h = MomentHash{}(k.moment);
    h = combine(h, std::hash<double>{}(k.systolic + 0.0));
    return combine(h, std::hash<double>{}(k.diastolic + 0.0));
  }
};

// The cells the download writes ("03/10/2011", "10:05 AM", "098") are read
// directly; any other form goes through the general readers, which agree
// with these on the canonical forms.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int digits(const std::string& s, size_t from, size_t count) {
  int v = 0;
  // No check of its own: callers confirm the characters are digits first.
  for (size_t i = from; i < from + count; ++i) v = v * 10 + (s[i] - '0');
  return v;
}
bool allDigits(const std::string& s, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i)
    if (!isDigit(s[i])) return false;
  return true;
}

std::optional<std::int64_t> readDay(const std::string& text) {
  if (text.size() == 10 && text[2] == '/' && text[5] == '/' && allDigits(text, 0, 2) &&
      allDigits(text, 3, 2) && allDigits(text, 6, 4)) {
    // "03/10/2011" reads as month 3, day 10, year 2011. An impossible date such as "02/30/2011" is
    // rejected outright and not handed to the general reader.
    const int month = digits(text, 0, 2), day = digits(text, 3, 2), year = digits(text, 6, 4);
    if (!com::isValidCalendarDate(year, month, day)) return std::nullopt;
    return static_cast<std::int64_t>(com::makeDate(year, month, day).serial);
  }
  const auto date = com::parseDate(text);
  if (!date) return std::nullopt;
  // The floor drops any time part the general reader found.
  return static_cast<std::int64_t>(std::floor(date->serial));
}

std::optional<int> readMinuteOfDay(const std::string& text) {
  const size_t colon = text.find(':');
  // "10:05 AM" has its colon at 2 and is 8 characters long; "9:05 PM" has its colon at 1 and is 7
  // long.
  if ((colon == 1 || colon == 2) && text.size() == colon + 6 && allDigits(text, 0, colon) &&
      allDigits(text, colon + 1, 2) && text[colon + 3] == ' ' && (text[colon + 4] == 'A' || text[colon + 4] == 'P') &&
      text[colon + 5] == 'M') {
    int hour = digits(text, 0, colon);
    const int minute = digits(text, colon + 1, 2);
    if (hour > 12 || minute > 59) return std::nullopt;
    // 12 AM is hour 0 and 12 PM hour 12: "12:30 AM" gives 30, "12:30 PM" gives 750, "9:05 PM"
    // gives 1265.
    if (hour == 12) hour = 0;
    if (text[colon + 4] == 'P') hour += 12;
    return hour * 60 + minute;
  }
  return com::parseTimeOfDay(text);
}

std::optional<Moment> readMoment(const ReadingCells& row) {
  const auto day = readDay(row.date);
  if (!day) return std::nullopt;
  const auto minute = readMinuteOfDay(row.time);
  if (!minute) return std::nullopt;
  return Moment{*day, *minute};
}

std::optional<double> readNumber(const std::string& text) {
  // Up to nine digits always fit an int; "098" gives 98.
  if (!text.empty() && text.size() <= 9 && allDigits(text, 0, text.size())) return digits(text, 0, text.size());
  const com::Variant v(text);
  if (!v.isNumeric()) return std::nullopt;
  return v.toDouble();
}

std::optional<Key> readKey(const ReadingCells& row) {
  const auto moment = readMoment(row);
  if (!moment) return std::nullopt;
  const auto systolic = readNumber(row.systolic);
  const auto diastolic = readNumber(row.diastolic);
  if (!systolic || !diastolic) return std::nullopt;
  return Key{*moment, *systolic, *diastolic};
}

template <class T>
bool equalCells(const std::optional<T>& a, const std::optional<T>& b) {
  // Two unreadable cells are not equal, so rows that fail to read never match.
  return a && b && *a == *b;
}

std::vector<std::optional<Key>> readKeys(std::span<const ReadingCells> rows) {
  std::vector<std::optional<Key>> keys;
  keys.reserve(rows.size());
  for (const auto& row : rows) keys.push_back(readKey(row));
  return keys;
}

// How many rows at the end of `stored` find their match in `wanted`.
template <class T, class Hash, class Read>
int trailingRun(std::span<const ReadingCells> stored, const std::unordered_set<T, Hash>& wanted, Read read) {
  int run = 0;
  // Walks backwards and stops at the first row that is unreadable or not wanted.
  for (size_t j = stored.size(); j-- > 0;) {
    const auto value = read(stored[j]);
    if (!value || !wanted.contains(*value)) break;
    ++run;
  }
  return run;
}

}  // namespace

bool sameReading(const ReadingCells& a, const ReadingCells& b) { return equalCells(readKey(a), readKey(b)); }

bool sameMoment(const ReadingCells& a, const ReadingCells& b) {
  return equalCells(readMoment(a), readMoment(b));
}

NewReadingsResult NewReadingsCheck(std::span<const ReadingCells> staged, std::span<const ReadingCells> stored) {
  NewReadingsResult r;
  r.stagedRowCount = static_cast<int>(staged.size());
  r.storedRowCount = static_cast<int>(stored.size());
  const int n = r.stagedRowCount, m = r.storedRowCount;

  const auto stagedKeys = readKeys(staged);
  const auto storedKeys = readKeys(stored);

  std::unordered_set<Key, KeyHash> storedSet;
  storedSet.reserve(storedKeys.size());
  for (const auto& k : storedKeys)
    if (k) storedSet.insert(*k);
  for (const auto& k : stagedKeys)
    if (k && storedSet.contains(*k)) ++r.matchedCount;

  // With no stored rows the two positions stay at their initial values.
  if (m == 0) {
    r.zoneEmpty = true;
    return r;
  }

  for (int i = 1; i <= n; ++i) {
    if (equalCells(stagedKeys[static_cast<size_t>(i - 1)], storedKeys.back())) {
      // The value is the staged position plus one: a match at staged row 1 gives 2.
      r.lastStoredMatch = 1 + i;
      break;
    }
  }
  // The guard keeps back() off an empty staged list.
  if (n > 0) {
    for (int j = 1; j <= m; ++j) {
      if (equalCells(storedKeys[static_cast<size_t>(j - 1)], stagedKeys.back())) {
        r.lastStagedMatch = 1 + j;
        break;
      }
    }
  }

  // With 3 staged rows equal to stored rows 3 to 5, the last stored row matches staged row 3
  // (giving 4) and the last staged row matches stored row 5 (giving 6). All 3 match, 6 is at least
  // 4 and 4 exceeds 3, so nothing is new.
  r.nothingNew = r.matchedCount == n && r.lastStagedMatch >= r.lastStoredMatch &&
                 (r.lastStoredMatch > n || r.lastStagedMatch > n);
  return r;
}

TailRemoval repeatedTail(const NewReadingsResult& check, std::span<const ReadingCells> staged,
                         std::span<const ReadingCells> stored) {
  const int m = check.storedRowCount, n = check.stagedRowCount;
  TailRemoval t;
  // Case 2 whenever there are at least as many stored rows as staged. Otherwise it is case 1 if
  // the last stored row matched later than the last staged one, and case 3 if not; case 3 removes
  // nothing.
  if (check.lastStoredMatch > check.lastStagedMatch)
    t.caseNumber = m < n ? 1 : 2;
  else
    t.caseNumber = m >= n ? 2 : 3;

  int remove = 0;
  if (t.caseNumber == 1) {
    // Counted afresh from the rows; every stored row at the end that shares
    // date and time with a staged one is a repeat.
    std::unordered_set<Moment, MomentHash> moments;
    for (const auto& row : staged)
      if (auto mo = readMoment(row)) moments.insert(*mo);
    remove = trailingRun(stored, moments, readMoment);
  } else if (t.caseNumber == 2 && check.matchedCount > 0) {
    std::unordered_set<Key, KeyHash> keys;
    for (const auto& row : staged)
      if (auto k = readKey(row)) keys.insert(*k);
    // The run is capped at the number of matched staged rows and is zero when none matched.
    remove = std::min(trailingRun(stored, keys, readKey), check.matchedCount);
  }

  t.removeCount = remove;
  // Counted from the stored rows passed in, which may be fewer than the check's stored row count.
  t.keptCount = static_cast<int>(stored.size()) - remove;
  return t;
}

}  // namespace download
