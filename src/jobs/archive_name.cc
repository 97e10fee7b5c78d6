/*
 * Builds the names of a computer and user's archives from the day, the full archive's day and the
 * fresh-archive mark, and finds and removes fresh archives that earlier runs left. A name is the
 * prefix, the day and the extension. A fresh archive always takes the full archive's stem,
 * whatever its kind, so IsFreshName knows both kinds by prefix, eight digits and the mark. Date
 * helpers check eight-digit days and count the days between them on a March-based day number.
 */
#include "jobs/archive_name.h"

#include <algorithm>

#include "base/text.h"
#include "jobs/paths.h"

namespace qv {

namespace {

constexpr char kFreshMark[] = ".new-";
constexpr char kArchiveExtension[] = ".7z";

// The day's stem, whatever the kind: a fresh archive is known by it.
std::string ArchiveStem(const BackupInputs& in) {
  // The full name minus ".7z", e.g. Quillvault_PC_user_20250310, even for a differential backup.
  const std::string name = FullArchiveName(in.computer, in.user, in.date);
  return name.substr(0,
                     name.size() - std::string_view(kArchiveExtension).size());
}

}  // namespace

std::string ArchiveDate(const LocalTime& t) {
  return ZeroPadded(t.year, 4) + TwoDigits(t.month) + TwoDigits(t.day);
}

namespace {

// Days since 1 March of year 0 of the proleptic Gregorian calendar.
int64_t DayNumber(std::string_view digits) {
  // Reads the characters unchecked, so the result holds only for strings IsCalendarDate accepts.
  auto number = [&](size_t from, size_t count) {
    int64_t value = 0;
    for (size_t i = from; i < from + count; ++i)
      value = value * 10 + (digits[i] - '0');
    return value;
  };
  int64_t year = number(0, 4);
  const int64_t month = number(4, 2);
  const int64_t day = number(6, 2);
  // January and February count as months 10 and 11 of the year before, so a leap day ends its
  // year. 20250310 is day 9 of its March-based year and 20250307 is day 6: three days apart.
  if (month <= 2) --year;
  const int64_t era = year / 400;
  const int64_t of_era = year - era * 400;
  const int64_t of_year =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + of_year;
}

}  // namespace

int64_t DaysBetween(std::string_view from, std::string_view to) {
  return DayNumber(to) - DayNumber(from);
}

bool IsCalendarDate(std::string_view digits) {
  if (digits.size() != 8) return false;
  int value[8];
  for (size_t i = 0; i < 8; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    value[i] = digits[i] - '0';
  }
  const int year = value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3];
  const int month = value[4] * 10 + value[5];
  const int day = value[6] * 10 + value[7];
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Leap years follow the Gregorian rule: 20000229 passes, while 19000229 and 20250229 do not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

// Escaping keeps names apart: computer a_b with user c gives a+5Fb_c, and computer a with user b_c
// gives a_b+5Fc.
std::string ArchiveNamePart(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '+') {
      out += "+2B";
    } else if (c == '_') {
      out += "+5F";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string ArchivePrefix(const std::string& computer,
                          const std::string& user) {
  return kArchivePrefix + ArchiveNamePart(computer) + "_" +
         ArchiveNamePart(user) + "_";
}

std::string ArchiveName(const BackupInputs& in) {
  if (in.base_date.empty())
    return FullArchiveName(in.computer, in.user, in.date);
  return ArchivePrefix(in.computer, in.user) + in.date + kDifferentialMark +
         in.base_date + kArchiveExtension;
}

std::string FullArchiveName(const std::string& computer,
                            const std::string& user, const std::string& date) {
  return ArchivePrefix(computer, user) + date + kArchiveExtension;
}

std::string ArchivePath(const BackupInputs& in) {
  return in.folder + ArchiveName(in);
}

std::string FreshArchiveName(FileSystem& fs, const BackupInputs& in) {
  const std::string path =
      FreePath(fs, in.folder + ArchiveStem(in) + kFreshMark, kArchiveExtension);
  // Strips the Backup folder off again, leaving the name alone; when no free name is found the
  // result stays empty.
  return path.empty() ? "" : path.substr(in.folder.size());
}

namespace {

// True for prefix, eight digits, ".new-", a number, ".7z" (all upper case).
bool IsFreshName(const std::string& upper, const std::string& prefix,
                 const std::string& mark, const std::string& extension) {
  const size_t tail = prefix.size() + 8;
  // The strict size test leaves at least one character for the number, so a name ending ".NEW-.7Z"
  // fails.
  if (upper.size() <= tail + mark.size() + extension.size() ||
      upper.compare(0, prefix.size(), prefix) != 0 ||
      !AllDigits(std::string_view(upper).substr(prefix.size(), 8)) ||
      upper.compare(tail, mark.size(), mark) != 0 ||
      !upper.ends_with(extension)) {
    return false;
  }
  const size_t number = tail + mark.size();
  return AllDigits(std::string_view(upper).substr(
      number, upper.size() - number - extension.size()));
}

}  // namespace

void RemoveStaleFreshArchives(FileSystem& fs, TextServices& text,
                              const BackupInputs& in) {
  // Everything compares in upper case, so names that differ only by case are still found.
  const std::string prefix = text.ToUpper(ArchivePrefix(in.computer, in.user));
  const std::string mark = text.ToUpper(kFreshMark);
  const std::string extension = text.ToUpper(kArchiveExtension);
  for (const std::string& name : fs.ListFiles(in.folder, "*")) {
    if (IsFreshName(text.ToUpper(name), prefix, mark, extension)) {
      fs.Remove(in.folder + name);
    }
  }
  // The folder a fresh archive's index of outside profiles is written from
  // goes with its archive: while that run lives, its archive is there.
  const std::string index = text.ToUpper(kIndexFolderSuffix);
  for (const std::string& name : fs.ListFolders(in.folder, "*")) {
    const std::string upper = text.ToUpper(name);
    if (!upper.ends_with(index)) continue;
    // The index folder goes only once its archive is gone, so the file loop must run first and
    // remove the stale archives. If an archive's removal left it in place, its folder stays too.
    const std::string archive = name.substr(0, name.size() - index.size());
    if (IsFreshName(upper.substr(0, upper.size() - index.size()), prefix, mark,
                    extension) &&
        fs.Stat(in.folder + archive) == PathKind::kNone) {
      fs.RemoveTree(in.folder + name);
    }
  }
}

}  // namespace qv
