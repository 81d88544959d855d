#pragma once
// What the save window decides from the staged readings and the zone's
// stored ones: whether anything is new, and which stored readings at the
// end of the zone the download repeats and Save replaces.
//
// Two rows are equal when their Date cells denote the same date, their Time
// cells the same time of day and their Systolic and Diastolic cells the same
// numbers. A cell that cannot be read so makes the rows unequal.

#include <span>
#include <string>

namespace download {

struct ReadingCells {
  std::string date;       // "mm/dd/yyyy"
  std::string time;       // "h:mm AM"
  std::string systolic;   // "098"
  std::string diastolic;  // "080"
};

bool sameReading(const ReadingCells& a, const ReadingCells& b);
// Date and time of day only.
bool sameMoment(const ReadingCells& a, const ReadingCells& b);

struct NewReadingsResult {
  int stagedRowCount = 0;   // n
  int storedRowCount = 0;   // m
  int matchedCount = 0;     // staged rows equal to some stored row
  int lastStoredMatch = 1;  // 1 + position of the first staged row equal to the newest stored
  int lastStagedMatch = 1;  // 1 + position of the first stored row equal to the newest staged
  bool zoneEmpty = false;   // no stored rows: the check stopped after counting
  bool nothingNew = false;  // every staged reading is already stored
};

// staged and stored are oldest first. Positions are 1-based; a match that
// is not found, or a check that stopped early, leaves 1.
NewReadingsResult NewReadingsCheck(std::span<const ReadingCells> staged,
                                   std::span<const ReadingCells> stored);

struct TailRemoval {
  int caseNumber = 3;   // 1 recount by date and time, 2 the check's count, 3 nothing
  int removeCount = 0;  // stored readings to delete from the end
  int keptCount = 0;    // stored readings left; new ones are numbered from keptCount + 1
};

// The stored readings at the end of the zone that Save removes before it
// appends the download. The case follows the check's figures; the removal
// then takes, from the newest back, only stored readings equal to a staged
// one (case 1 by date and time, case 2 by the full comparison), stops at the
// first that is not, and never exceeds the case's count.
TailRemoval repeatedTail(const NewReadingsResult& check, std::span<const ReadingCells> staged,
                         std::span<const ReadingCells> stored);

}  // namespace download
