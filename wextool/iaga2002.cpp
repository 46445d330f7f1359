#include "iaga2002.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text.h"

namespace {

constexpr int lineWidth = 70;
constexpr int labelWidth = 22;
constexpr int valueWidth = 45;
constexpr int commentWidth = 66;
constexpr double notRecorded = 88888.00;
constexpr double missing = 99999.00;

struct DataType {
  const char* name;
  char letter;
};
const DataType dataTypes[] = {
    {"Variation", 'v'}, {"Provisional", 'p'}, {"Quasi-definitive", 'q'}, {"Definitive", 'd'}};

const DataType* findDataType(const std::string& text) {
  for (const DataType& t : dataTypes)
    if (lower(text) == lower(t.name)) return &t;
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
void comment(std::string& out, const std::string& text) {
  std::string rest = printableAscii(trim(text));
  do {
    std::size_t cut = rest.size();
    if (cut > static_cast<std::size_t>(commentWidth)) {
      cut = rest.rfind(' ', commentWidth);
      if (cut == std::string::npos || cut == 0) cut = commentWidth;
    }
    char b[lineWidth + 8];
    std::snprintf(b, sizeof b, " # %-*s|\n", commentWidth, rest.substr(0, cut).c_str());
    out += b;
    rest = trim(rest.substr(cut));
  } while (!rest.empty());
}

// The metadata text when it is a number, else blank.
std::string numeric(const std::string& text) {
  const std::string t = trim(text);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return !t.empty() && *end == '\0' && std::isfinite(v) ? t : std::string();
}

void columnHeader(std::string& out, const std::string& code) {
  char b[lineWidth + 8];
  const std::string c = upper(code);
  std::snprintf(b, sizeof b, "DATE       TIME         DOY     %-10s%-10s%-10s%-7s|\n",
                (c + "X").c_str(), (c + "Y").c_str(), (c + "Z").c_str(), (c + "F").c_str());
  out += b;
}

void header(const Series& s, const IagaOptions& o, const std::string& dataType, std::string& out) {
  const iwex& w = s.set;
  record(out, "Format", "IAGA-2002");
  record(out, "Source of Data", o.source.empty() ? w.site : o.source);
  record(out, "Station Name", w.site);
  record(out, "IAGA CODE", upper(o.code));
  record(out, "Geodetic Latitude", numeric(w.latitude));
  record(out, "Geodetic Longitude", numeric(w.longitude));
  record(out, "Elevation", numeric(w.height));
  record(out, "Reported", "XYZF");
  record(out, "Sensor Orientation", o.orientation);
  record(out, "Digital Sampling", "1 second");
  record(out, "Data Interval Type", "1-second instantaneous");
  record(out, "Data Type", dataType);
}

void comments(const Series& s, std::string& out) {
  const iwex& w = s.set;
  const Channel& c = s.channels[0];
  comment(out, "Exported by wextool from the WEX dataset " + common_errors::strfile(w.path) +
                   ", channel " + c.name + " (" + c.unit + ").");
  if (!trim(w.comment).empty()) comment(out, w.comment);
  comment(out, "X, Y and Z are not recorded (88888.00); F is 99999.00 where missing.");
  const long long startUs = w.date.us;
  const long long spanUs = s.spanUs(s.length());
  if (startUs % dayUs != 0 || spanUs != dayUs) {
    comment(out, "Start Time: " + clockText(clockOf(w.date), ' ') + " UTC");
    comment(out, "Duration-in-seconds: " + seconds(spanUs));
  }
  if (clockOf(w.date).milli != 0)
    comment(out,
            "Times keep the fraction of a second of the first reading: the samples are "
            "not moved to whole seconds.");
}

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

bool iaga2002(const Series& s, const IagaOptions& o, std::string& text, std::string& error) {
  if (!hasSamples(s, error)) return false;
  if (s.samplingUs() != usPerS) {
    error = "IAGA-2002 export needs one-second sampling, the dataset has " + s.set.sampling.get();
    return false;
  }
  std::string dataType;
  if (!iagaDataType(o.dataType, dataType)) {
    error = "unknown data type " + o.dataType;
    return false;
  }
  std::string out;
  header(s, o, dataType, out);
  comments(s, out);
  columnHeader(out, o.code);
  const std::vector<double>& values = s.channels[0].values;
  char line[256];
  for (int i = 0; i < s.length(); ++i) {
    const Clock c = clockOf(s.set.Time(i));
    const double v = std::isnan(values[i]) ? missing : values[i];
    const int n = std::snprintf(line, sizeof line, "%s %03d    %9.2f %9.2f %9.2f %9.2f\n",
                                clockText(c, ' ').c_str(), DT::relDay(c.day, c.month, c.year),
                                notRecorded, notRecorded, notRecorded, v);
    if (n != lineWidth + 1 || !std::isfinite(v)) {
      error = "sample " + std::to_string(i) + " at " + isoTime(s.set.Time(i)) + ", value " +
              number(values[i]) + ", does not fit the IAGA-2002 line";
      return false;
    }
    out += line;
  }
  text = std::move(out);
  return true;
}

std::string iagaFileName(const Series& s, const IagaOptions& o) {
  const Clock c = clockOf(s.set.Time(0));
  const DataType* t = findDataType(o.dataType);
  char b[64];
  std::snprintf(b, sizeof b, "%s%04d%02d%02d%csec.sec",
                o.code.empty() ? "xxx" : lower(o.code).c_str(), c.year, c.month, c.day,
                t ? t->letter : 'v');
  return b;
}
