// gsm90: GSM-90 magnetometer day files, one per calendar day, named
// YYYYMMDD.G90, one 46-character record per line: date (month first), time
// of day, value in nT, and further fields that the converter ignores:
//
//   08/31/2022 235959.00  49234.12  99  0000000000
//
// A record split at midnight ends one file and begins the next; the reading
// of a day rejoins it from the day files of the day before and the day after.
//
// Nothing here ends the process or throws: failures come back as results,
// and the caller decides what to print.
//
// This header, grid.h and textfile.h are the converter's parts, in the
// namespace conv: the static library that the program (magwex.cpp), the
// tests and the fuzz target link.
#ifndef MAGWEX_CONVERTER_GSM90_H
#define MAGWEX_CONVERTER_GSM90_H

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../datetime/dts.h"
#include "grid.h"
#include "quick.h"

namespace conv {

// Length in bytes of one record.
constexpr std::size_t recordSize = 46;

// The lines of a file: its text split at line feeds, empty lines dropped and
// every carriage return removed, so a line that held only carriage returns
// stays as an empty line. The lines are views into text; the object is
// therefore neither copied nor moved. The converter's day reading walks the
// text by the same rules without keeping the lines (DayReader below); this is
// the plain form of a file's lines, which the tests hold it to.
struct FileLines {
  std::string text;
  std::vector<std::string_view> lines;

  FileLines() = default;
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;

  // Takes a copy of t as the text and splits it into lines.
  void assign(std::string_view t);
  // Splits text into lines, removing the carriage returns from it in place.
  void split();
};

// A day file is read in pieces of this size, each read from the cache while
// it is converted. Pieces of 64 KiB converted faster than those of 32 or of
// 128 KiB and more on every layout measured: the piece and the part of the
// grid it fills stay in the core's own caches.
constexpr std::size_t pieceSize = 1 << 16;

// The buffer that a day file is read through, on a 64-byte boundary: reads
// into a buffer off it were several times slower on some machines.
struct alignas(64) PieceBuffer {
  char bytes[pieceSize];
};

// The readings of a day and the buffer that its file is read through. One
// object serves every day of a run, so that all are allocated once; reading
// a day replaces the readings.
struct DayReadings {
  std::unique_ptr<PieceBuffer> buffer = std::make_unique<PieceBuffer>();
  std::vector<Reading> readings;
  DayGrid grid;  // the readings when read onto a grid instead

  DayReadings() = default;
  DayReadings(const DayReadings&) = delete;
  DayReadings& operator=(const DayReadings&) = delete;
};

// Names in the directory dir (ending in '/') of 12 characters ending in
// "G90", in listing order, into names. False when dir cannot be opened (it
// is missing, not a directory or not readable) or its listing fails; names
// then holds what was listed.
bool read_dir(const std::string& dir, std::vector<std::string>& names);

// Reads the file at path into out. False when it cannot be opened (also
// when it is a directory); a read error ends the reading with what was read.
bool read(const std::string& path, FileLines& out);

// True when the file system has an entry of any kind at path.
bool FileExists(const std::string& path);

// Name of the day file of a date, "20220831.G90"; nullopt unless
// 1900 <= year <= 2100, 1 <= month <= 12 and 1 <= day <= 31.
std::optional<std::string> ngsm(int year, int month, int day);

// Decimal text of n without leading zeros.
std::string NTS(int n);

// Fields of a record: its runs of characters other than the six C
// whitespace characters, in order, none empty. They replace the contents of
// fields, whose storage is reused from record to record. The converter's
// DayReader takes only the first three fields and never calls this; it
// stays as the plain form that the tests and the fuzz target check
// DayReader against.
void spliter(std::string_view text, std::vector<std::string_view>& fields);

// The decimal number at the start of text (optional sign, digits with an
// optional decimal point, optional exponent); what follows is ignored; 0
// when text does not start with a number.
//   "49234.12x" -> 49234.12;  "nT" -> 0;  "-1.5e3" -> -1500
double str2double(std::string_view text);

// Date-time text of a record's date and time fields in the day-first form
// that DT::date reads: "08/31/2022", "235959.5" -> "31.08.2022 23:59:59.5".
// Takes characters by position and checks none; missing ones are left out.
std::string to_dt_wex(std::string_view date, std::string_view time);

// The timestamp of a record's date and time fields, DT::date(to_dt_wex(date,
// time)). Fields of the usual shape, "08/31/2022" and "235959" with an
// optional fraction, are read straight from their digits; every other text
// takes the way through to_dt_wex, which gives the same date for them.
DT::date timestamp(std::string_view date, std::string_view time);

// The first and the last line that read() would give for text; nullopt when
// it gives none.
std::optional<std::string> firstLine(std::string_view text);
std::optional<std::string> lastLine(std::string_view text);

// firstLine and lastLine of the file at path, read only as far as needed.
// False when the file cannot be opened (as read()).
bool readFirstLine(const std::string& path, std::optional<std::string>& line);
bool readLastLine(const std::string& path, std::optional<std::string>& line);

// The readings of a day file given piece by piece, in order, into
// day.readings (or onto day.grid). The lines are those of FileLines, taken
// as they complete, none kept. prev is the last line of the previous-day
// file and next the first line of the next-day file, each nullopt when that
// file was not read or gave no line. A 46-character line is a record; a
// shorter first line makes one with prev, a shorter last line with next,
// when their lengths add up to 46. A record with fewer than three fields, a date field under 10 or
// a time field under 4 characters gives no reading; so does every other line. Every line is first
// offered to quickLines (quick.h), which reads the records of the usual forms in place, whatever
// their spacing and widths; every other line and record takes the way through the lines' rules,
// spliter's fields, str2double and timestamp, which give the same reading
// for them. The pieces may split lines anywhere.
class DayReader {
 public:
  // Empties day.readings and day.grid and sets room aside for a file of
  // about `bytes`. With onGrid the readings are placed on day.grid, not
  // listed.
  DayReader(DayReadings& day, const std::optional<std::string>& prev,
            const std::optional<std::string>& next, std::size_t bytes, bool onGrid = false);
  // The next n bytes of the file; the carriage returns of the lines that
  // they hold, complete or not, are removed from them in place.
  void feed(char* p, std::size_t n);
  // The end of the file: its last line, when no line feed ends it, and the
  // rejoin of a short last line with next.
  void finish();

 private:
  void extend(const char* p, std::size_t n);  // adds p to the open line
  void line(std::string_view l);              // takes a whole line
  void takeLine(std::string_view record);     // keeps its reading, if any
  void keep(const Reading& r);                // lists or places r
  void keepBatch();                           // keeps the readings of batch

  std::vector<Reading>& out;
  DayGrid* grid;  // null: the readings are listed
  const std::optional<std::string>& prev;
  const std::optional<std::string>& next;
  LineShape shape;         // of the last line read the quick way
  QuickBatch batch;        // the lines read the quick way that are being kept
  bool first = true;       // no line was taken yet
  bool openLine = false;   // part holds a line that the pieces so far do not end
  bool waiting = false;    // tail is a rejoin that holds if no line follows
  std::string part;        // the open line without carriage returns, at most 47 of it
  std::string head, tail;  // the rejoins with prev and with next
};

// How the reading of a day ended.
enum class DayStatus {
  ok,
  cannotOpen,  // the day file, or an existing neighbour file, cannot be opened
  badDate,     // the day before or after is outside what ngsm accepts
  badName,     // the name's year, month or day part does not start with a number
};

// Reads the day of the listed name from the input directory indir (ending in
// '/'): the day file, then the day files of the day before and after where
// they exist, printing to progress "10% ..........\nReading: " and the path
// of each neighbour read; fills day.readings on ok, or day.grid with onGrid.
DayStatus readDay(const std::string& name, const std::string& indir, std::ostream& progress,
                  DayReadings& day, bool onGrid = false);

}  // namespace conv

#endif  // MAGWEX_CONVERTER_GSM90_H
