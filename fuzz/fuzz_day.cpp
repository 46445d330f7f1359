// Arbitrary bytes as three consecutive day files, each read as a day in turn
// with one DayReadings object, as the converter's day loop reads them. The
// readings must be those of the plain rules (tests/day_rules.h), their
// timestamps those of the date-time text, and a plan of them a usable length
// or a reason; small
// grids are converted too, from the list and from the readings placed on a
// grid as they are read, to the same dataset.
//
// Input: one flags character, then the texts of the day before, the day and
// the day after, separated by '|' (any further '|' belongs to the text of the
// day after). Bit 0 of the flags leaves the file of the day before absent,
// bit 1 the file of the day after; so the seeds start with '0' to '3'. The
// flags above these two, plus 1, are the size of the pieces in which each
// day text is also given to a DayReader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../converter/grid.h"
#include "../converter/gsm90.h"
#include "../dataset/wex.h"
#include "../tests/day_rules.h"
#include "fuzz.h"

namespace {

using namespace conv;

constexpr char separator = '|';
constexpr int days = 3;
const char* const names[days] = {"20220830.G90", "20220831.G90", "20220901.G90"};
// Grids up to this many samples are also written as a dataset.
constexpr int smallGrid = 4096;

// The readings of a day must be those of the plain rules, and the timestamp
// of each record's date and time fields that of their date-time text.
void checkReadings(const DayReadings& day, std::string_view text,
                   const std::vector<dayrules::Reading>& plain) {
  FUZZ_CHECK(day.readings.size() == plain.size());
  for (std::size_t k = 0; k < day.readings.size(); ++k) {
    const Reading& r = day.readings[k];
    FUZZ_CHECK(std::memcmp(&r.value, &plain[k].value, sizeof r.value) == 0);
    FUZZ_CHECK(r.stamp.us == plain[k].us);
  }
  std::vector<std::string_view> f;
  for (const std::string& line : dayrules::lines(text)) {
    spliter(line, f);
    if (f.size() < 2) continue;
    FUZZ_CHECK(timestamp(f[0], f[1]).us == DT::date(to_dt_wex(f[0], f[1])).us);
  }
}

// The text given to a DayReader in pieces of n bytes, with the edge lines
// of the neighbour texts, gives the readings of the rules too.
void checkPieces(std::string text, const std::optional<std::string>& prevText,
                 const std::optional<std::string>& nextText, std::size_t n,
                 const std::vector<dayrules::Reading>& plain) {
  const std::optional<std::string> prev = prevText ? lastLine(*prevText) : std::nullopt;
  const std::optional<std::string> next = nextText ? firstLine(*nextText) : std::nullopt;
  DayReadings day;
  DayReader reader(day, prev, next, text.size());
  for (std::size_t i = 0; i < text.size(); i += n)
    reader.feed(&text[i], std::min(n, text.size() - i));
  reader.finish();
  checkReadings(day, text, plain);
}

// The edge lines read from the file at path are those of its whole text.
void checkEdges(const std::string& path, std::string_view text) {
  std::optional<std::string> first, last;
  FUZZ_CHECK(readFirstLine(path, first) && first == firstLine(text));
  FUZZ_CHECK(readLastLine(path, last) && last == lastLine(text));
}

// The bytes of the file at path, and the file removed.
std::string taken(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

// The readings placed on a grid as read (day.grid, read with onGrid) agree
// with the list: same count, first and last, and the same dataset. A usable
// plan has a length that fits, and every reading inside it lies on one of
// its grid points; a small one converts.
void checkGrid(const std::vector<Reading>& readings, DayGrid& placed, const std::string& dir) {
  FUZZ_CHECK(placed.count == readings.size());
  if (!readings.empty())
    FUZZ_CHECK(placed.start.us == readings.front().stamp.us &&
               placed.end.us == readings.back().stamp.us);
  const Grid g = plan(readings);
  if (g.status != GridStatus::ok) return;
  FUZZ_CHECK(g.length >= 1 && g.length <= maxGrid);
  for (const Reading& r : readings) {
    const DT::date& t = r.stamp;
    if (t >= g.start && t <= g.end)
      FUZZ_CHECK(static_cast<long long>(t - g.start) / stepUs < g.length);
  }
  if (g.length > smallGrid) return;
  const std::string path = dir + "out";
  const std::vector<std::string> meta(5, "m");
  std::ostringstream out, err;
  FUZZ_CHECK(convert(readings, path, meta, out, err) == GridStatus::ok);
  {
    const iwex back(path);
    FUZZ_CHECK(back.Status() == 0 && back.length == g.length);
  }
  const std::string data = taken(path + ".1"), description = taken(path + iwex::ext);
  if (!placed.whole) return;
  FUZZ_CHECK(convert(placed, path, meta, out, err) == GridStatus::ok);
  FUZZ_CHECK(taken(path + ".1") == data && taken(path + iwex::ext) == description);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch dir;
  if (size == 0) return 0;
  const int flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<std::string> texts[days];
  for (int k = 0; k < days; ++k) {
    const std::size_t e = k + 1 < days ? std::min(rest.find(separator), rest.size()) : rest.size();
    texts[k] = std::string(rest.substr(0, e));
    rest.remove_prefix(std::min(e + 1, rest.size()));
  }
  if (flags & 1) texts[0].reset();
  if (flags & 2) texts[2].reset();
  for (int k = 0; k < days; ++k) {
    const std::string path = dir.dir + names[k];
    if (!texts[k]) {
      std::remove(path.c_str());
      continue;
    }
    dir.write(names[k], reinterpret_cast<const uint8_t*>(texts[k]->data()), texts[k]->size());
    checkEdges(path, *texts[k]);
  }
  // One object for every day, as in the converter's run.
  conv::DayReadings day;
  for (int k = 0; k < days; ++k) {
    if (!texts[k]) continue;
    std::ostringstream progress;
    FUZZ_CHECK(conv::readDay(names[k], dir.dir, progress, day) == conv::DayStatus::ok);
    std::string printed;
    for (const int n : {k - 1, k + 1})
      if (n >= 0 && n < days && texts[n])
        printed += "10% ..........\nReading: " + dir.dir + names[n] + "\n";
    FUZZ_CHECK(progress.str() == printed);
    const std::optional<std::string> none;
    const std::vector<dayrules::Reading> plain =
        dayrules::day(*texts[k], k > 0 ? texts[k - 1] : none, k + 1 < days ? texts[k + 1] : none);
    checkReadings(day, *texts[k], plain);
    checkPieces(*texts[k], k > 0 ? texts[k - 1] : none, k + 1 < days ? texts[k + 1] : none,
                1 + (flags >> 2), plain);
    DayReadings onGrid;
    std::ostringstream again;
    FUZZ_CHECK(readDay(names[k], dir.dir, again, onGrid, true) == DayStatus::ok);
    checkGrid(day.readings, onGrid.grid, dir.dir);
  }
  return 0;
}
