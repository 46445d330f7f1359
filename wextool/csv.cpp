#include "csv.h"

#include <cmath>

namespace {

// A field quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool csv(const Series& s, std::string& text, std::string& error) {
  if (!hasSamples(s, error)) return false;
  const std::vector<double>& values = s.channels[0].values;
  std::string out = "time," + csvField(s.channels[0].name) + "\n";
  for (int i = 0; i < s.length(); ++i) {
    out += isoTime(s.set.Time(i));
    out += ',';
    if (!std::isnan(values[i])) out += number(values[i]);
    out += '\n';
  }
  text = std::move(out);
  return true;
}
