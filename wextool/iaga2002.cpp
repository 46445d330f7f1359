#include "iaga2002.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text.h"
#include "times.h"

namespace wextool {

namespace {

constexpr int lineWidth = 70;
constexpr int labelWidth = 22;
constexpr int valueWidth = 45;
constexpr int commentWidth = 66;
constexpr int fieldWidth = 9;  // %9.2f
constexpr int valueDecimals = 2;
const char* const notRecorded = " 88888.00";
const char* const missing = " 99999.00";
constexpr int columns = 4;

struct DataType {
  const char* name;
  char letter;
};
const DataType dataTypes[] = {
    {"Variation", 'v'}, {"Provisional", 'p'}, {"Quasi-definitive", 'q'}, {"Definitive", 'd'}};

// The intervals that the format knows: the sampling, the Data Interval Type
// and the file name's suffix.
struct Interval {
  long long us;
  const char* type;
  const char* suffix;
};
const Interval intervals[] = {
    {DT::usPerS, "1-second instantaneous", "sec.sec"},
    {DT::usPerMin, "filtered 1-minute (00:15-01:45)", "min.min"},
    {DT::usPerHour, "1-hour (00-59)", "hor.hor"},
    {DT::usPerDay, "1-day (00:00-23:59)", "day.day"},
};

// The element sets of the first three columns, and the letters of the
// fourth, in the order they are chosen.
const char* const vectorSets[] = {"XYZ", "HDZ", "HEZ"};
const char scalarLetters[] = {'F', 'G', 'S'};

const DataType* findDataType(const std::string& text) {
  for (const DataType& t : dataTypes)
    if (lower(text) == lower(t.name)) return &t;
  return nullptr;
}

const Interval* findInterval(long long us) {
  for (const Interval& i : intervals)
    if (i.us == us) return &i;
  return nullptr;
}

// A header value: printable ASCII only, cut to the width of its field.
std::string field(const std::string& text, std::size_t width) {
  std::string s = printableAscii(trim(text));
  if (s.size() > width) s.resize(width);
  return s;
}

void record(std::string& out, const char* label, const std::string& value) {
  char b[lineWidth + 8];
  std::snprintf(b, sizeof b, " %-*s %-*s|\n", labelWidth, label, valueWidth,
                field(value, valueWidth).c_str());
  out += b;
}

// Comment records, the text wrapped at blanks to the width of one record.
// Each record's cut is sought within its own width, so a text of any length
// takes time in proportion to it.
void comment(std::string& out, const std::string& text) {
  const std::string s = printableAscii(trim(text));
  std::size_t at = 0;
  do {
    std::size_t cut = s.size() - at;
    if (cut > static_cast<std::size_t>(commentWidth)) {
      cut = commentWidth;
      for (std::size_t k = commentWidth; k > 0; --k)
        if (s[at + k] == ' ') {
          cut = k;
          break;
        }
    }
    out += " # ";
    out.append(s, at, cut);
    out.append(commentWidth - cut, ' ');
    out += "|\n";
    at += cut;
    while (at < s.size() && s[at] == ' ') ++at;
  } while (at < s.size());
}

// The metadata text when it is a number, else blank.
std::string numeric(const std::string& text) {
  const std::string t = trim(text);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return !t.empty() && *end == '\0' && std::isfinite(v) ? t : std::string();
}

// "A", "A and B", "A, B and C"
std::string listed(const std::vector<std::string>& items) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i)
    s += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return s;
}

// Which channel fills which column, and the channels left out.
struct Layout {
  char letters[columns + 1] = "XYZF";
  int channel[columns] = {-1, -1, -1, -1};  // index in the dataset's channels; -1 none
  std::vector<int> leftOut;
};

int channelNamed(const Dataset& d, char letter) {
  for (std::size_t i = 0; i < d.channels.size(); ++i)
    if (upper(trim(d.channels[i].name)) == std::string(1, letter)) return static_cast<int>(i);
  return -1;
}

Layout layoutOf(const Dataset& d) {
  Layout l;
  int best = -1;
  for (const char* set : vectorSets) {
    int found = 0;
    for (int c = 0; c < 3; ++c) found += channelNamed(d, set[c]) >= 0;
    if (found > best) {
      best = found;
      std::memcpy(l.letters, set, 3);
    }
  }
  for (const char s : scalarLetters)
    if (channelNamed(d, s) >= 0) {
      l.letters[3] = s;
      break;
    }
  for (int c = 0; c < columns; ++c) l.channel[c] = channelNamed(d, l.letters[c]);
  for (std::size_t i = 0; i < d.channels.size(); ++i) {
    bool used = false;
    for (const int c : l.channel) used = used || c == static_cast<int>(i);
    if (!used) l.leftOut.push_back(static_cast<int>(i));
  }
  return l;
}

void columnHeader(std::string& out, const std::string& code, const Layout& l) {
  char b[lineWidth + 8];
  const std::string c = upper(code);
  std::snprintf(b, sizeof b, "DATE       TIME         DOY     %-10s%-10s%-10s%-7s|\n",
                (c + l.letters[0]).c_str(), (c + l.letters[1]).c_str(), (c + l.letters[2]).c_str(),
                (c + l.letters[3]).c_str());
  out += b;
}

void header(const Dataset& d, const IagaOptions& o, const Layout& l, std::string& out) {
  const iwex& w = d.set;
  record(out, "Format", "IAGA-2002");
  record(out, "Source of Data", o.source.empty() ? w.site : o.source);
  record(out, "Station Name", w.site);
  record(out, "IAGA CODE", upper(o.code));
  record(out, "Geodetic Latitude", numeric(w.latitude));
  record(out, "Geodetic Longitude", numeric(w.longitude));
  record(out, "Elevation", numeric(w.height));
  record(out, "Reported", l.letters);
  std::string recorded;
  for (int c = 0; c < columns; ++c)
    if (l.channel[c] >= 0) recorded += l.letters[c];
  record(out, "Sensor Orientation", o.orientation.empty() ? recorded : o.orientation);
  record(out, "Digital Sampling", "1 second");
  record(out, "Data Interval Type", findInterval(d.samplingUs())->type);
  record(out, "Data Type", findDataType(o.dataType)->name);
}

std::string channelText(const ChannelInfo& c) { return c.name + " (" + c.unit + ")"; }

// The time of the first sample within its day when the dataset starts where
// its interval does: midnight for seconds and minutes, the middle of the
// interval (less half a minute) for hours and days: 00:29:30, 11:59:30.
long long naturalStartUs(long long samplingUs) {
  return samplingUs >= DT::usPerMin ? (samplingUs - DT::usPerMin) / 2 : 0;
}

void comments(const Dataset& d, const Layout& l, std::string& out) {
  const iwex& w = d.set;
  std::vector<std::string> used, absent, present;
  for (int c = 0; c < columns; ++c) {
    const std::string letter(1, l.letters[c]);
    if (l.channel[c] < 0) {
      absent.push_back(letter);
    } else {
      present.push_back(letter);
      used.push_back(channelText(d.channels[l.channel[c]]));
    }
  }
  comment(out, "Exported by wextool from the WEX dataset " + common_errors::strfile(w.path) +
                   (used.size() == 1 ? ", channel " : ", channels ") + listed(used) + ".");
  if (!trim(w.comment).empty()) comment(out, w.comment);
  for (const int i : l.leftOut)
    comment(out, "Channel " + std::to_string(d.channels[i].number) + ", " +
                     channelText(d.channels[i]) + ", fits no column and is left out.");
  std::string columnsText;
  if (!absent.empty())
    columnsText =
        listed(absent) + (absent.size() == 1 ? " is" : " are") + " not recorded (88888.00); ";
  if (!present.empty())
    columnsText +=
        listed(present) + (present.size() == 1 ? " is" : " are") + " 99999.00 where missing.";
  comment(out, columnsText);
  const long long startUs = w.date.us - naturalStartUs(d.samplingUs());
  const long long spanUs = d.spanUs(d.length());
  const bool wholeDays = d.samplingUs() == DT::usPerDay ? spanUs > 0 : spanUs == DT::usPerDay;
  if (startUs % DT::usPerDay != 0 || !wholeDays) {
    comment(out, "Start Time: " + clockText(clockOf(w.date), ' ') + " UTC");
    comment(out, "Duration-in-seconds: " + seconds(spanUs));
  }
  if (clockOf(w.date).milli != 0)
    comment(out,
            "Times keep the fraction of a second of the first reading: the samples are "
            "not moved to whole seconds.");
}

// Writes one column at p: the value right-aligned in its field; false when
// it does not fit.
bool column(double v, char* p) {
  if (std::isnan(v)) {
    std::memcpy(p, missing, fieldWidth);
    return true;
  }
  // The text behind a run of blanks, so that the field is one copy of
  // fixed size from the right place.
  char b[fieldWidth + valueRoom];
  std::memset(b, ' ', fieldWidth);
  const int n = fixed(v, valueDecimals, b + fieldWidth);
  if (n > fieldWidth || !std::isfinite(v)) return false;
  std::memcpy(p, b + n, fieldWidth);
  return true;
}

// The part of a data line behind the stamp: day of year, the columns (all
// not recorded until they are filled) and the line end.
constexpr int tailBytes = lineWidth + 1 - Stamps::stampBytes;
constexpr int firstColumn = 8;  // " 242    "

struct Tail {
  char text[tailBytes];
  int yday = -1;

  Tail() {
    std::memcpy(text, " 000    ", firstColumn);
    for (int c = 0; c < columns; ++c) {
      std::memcpy(text + firstColumn + c * (fieldWidth + 1), notRecorded, fieldWidth);
      text[firstColumn + c * (fieldWidth + 1) + fieldWidth] = ' ';
    }
    text[tailBytes - 1] = '\n';
  }
  void day(int d) {
    if (d == yday) return;
    yday = d;
    text[1] = static_cast<char>('0' + d / 100 % 10);
    text[2] = static_cast<char>('0' + d / 10 % 10);
    text[3] = static_cast<char>('0' + d % 10);
  }
};

}  // namespace

bool iagaDataType(const std::string& text, std::string& canonical) {
  const DataType* t = findDataType(text);
  if (t) canonical = t->name;
  return t != nullptr;
}

bool iagaCode(const std::string& text) {
  if (text.size() != 3) return false;
  for (const char c : text)
    if (!isAlnum(c)) return false;
  return true;
}

bool iagaReady(const Dataset& d, const IagaOptions& o, std::string& error) {
  if (!usable(d, error)) return false;
  if (!findInterval(d.samplingUs())) {
    error =
        "IAGA-2002 export needs a sampling of 1 second, 1 minute, 1 hour or 1 day, the dataset "
        "has " +
        d.set.sampling.get();
    return false;
  }
  if (!findDataType(o.dataType)) {
    error = "unknown data type " + o.dataType;
    return false;
  }
  return true;
}

bool iaga2002(Dataset& d, const IagaOptions& o, Output& out, std::string& error) {
  if (!iagaReady(d, o, error)) return false;
  const Layout l = layoutOf(d);
  std::string head;
  header(d, o, l, head);
  comments(d, l, head);
  columnHeader(head, o.code, l);
  out.put(head);
  Stamps stamps(d.set, ' ');
  Tail tail;
  Reader r(d);
  const double* values[columns] = {};
  while (r.next()) {
    for (int c = 0; c < columns; ++c)
      values[c] = l.channel[c] < 0 ? nullptr : r.values(l.channel[c]);
    for (int j = 0; j < r.count(); ++j) {
      const int i = r.first() + j;
      char* const line = out.room(2 * lineWidth);
      const int stamp = stamps.write(i, line);
      tail.day(stamps.dayOfYear());
      char* const p = line + stamp;
      std::memcpy(p, tail.text, tailBytes);
      int wide = -1;  // the column whose value does not fit
      for (int c = 0; c < columns; ++c)
        if (values[c] && !column(values[c][j], p + firstColumn + c * (fieldWidth + 1)) && wide < 0)
          wide = c;
      if (wide >= 0 || stamp != Stamps::stampBytes) {  // a value too wide, a year past 9999
        error = "sample " + std::to_string(i) + " at " + isoTime(d.set.Time(i));
        if (wide >= 0) error += ", value " + d.channels[l.channel[wide]].text.text(values[wide][j]);
        error += ", does not fit the IAGA-2002 line";
        return false;
      }
      out.advance(lineWidth + 1);
    }
  }
  error = r.error();
  return error.empty();
}

std::string iagaFileName(const Dataset& d, const IagaOptions& o) {
  const Clock c = clockOf(d.set.Time(0));
  const DataType* t = findDataType(o.dataType);
  const Interval* i = findInterval(d.samplingUs());
  char b[64];
  std::snprintf(b, sizeof b, "%s%04d%02d%02d%c%s", o.code.empty() ? "xxx" : lower(o.code).c_str(),
                c.year, c.month, c.day, t ? t->letter : 'v', i ? i->suffix : "sec.sec");
  return b;
}

}  // namespace wextool
