/*
 * Builds each sample's CSV line in place in the output's buffer, from a stamp and one field per
 * channel. Usability is checked before the header, so a damaged dataset puts nothing out.
 */
#include "csv.h"

#include <cmath>

#include "times.h"

namespace wextool {

namespace {

// A field quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    // A quote inside a field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool csv(Dataset& d, Output& out, std::string& error) {
  if (!usable(d, error)) return false;
  std::string head = "time";
  for (const ChannelInfo& c : d.channels) head += "," + csvField(c.name);
  out.put(head + "\n");
  const std::size_t channels = d.channels.size();
  // Each channel needs one byte for its comma besides its value; the last 2 bytes are the 'Z' and
  // the newline.
  const std::size_t lineRoom = 2 * Stamps::stampBytes + channels * (valueRoom + 1) + 2;
  Stamps stamps(d.set, 'T');
  Reader r(d);
  while (r.next())
    for (int j = 0; j < r.count(); ++j) {
      char* const line = out.room(lineRoom);
      char* p = line + stamps.write(r.first() + j, line);
      *p++ = 'Z';
      for (std::size_t c = 0; c < channels; ++c) {
        *p++ = ',';
        const double v = r.values(static_cast<int>(c))[j];
        if (!std::isnan(v)) p += d.channels[c].text.write(v, p);
      }
      *p++ = '\n';
      out.advance(static_cast<std::size_t>(p - line));
    }
  // The loop ends alike at the last sample and at a failed read; only the error tells them apart,
  // and earlier lines are already in out.
  error = r.error();
  return error.empty();
}

}  // namespace wextool
