/*
 * Turns an opened dataset into plain in-memory channels and formats times, spans and values as
 * text. load opens the description, then has readChannel fill one Channel per entry of the set, so
 * both lists share their order. A bad data file ends up as text in that channel's problem, while a
 * bad description or an overlong dataset fails the whole load. The formatting functions keep no
 * state; isoTime chains clockOf and clockText.
 */
#include "series.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the samples of one channel; sets its problem when the data file does
// not match the description.
void readChannel(iwex& set, chan& c, Channel& out) {
  out.number = c.Channel();
  out.name = c.name;
  out.unit = c.unit;
  // The range test also guards the table lookup: a code outside u2 to txt would index past the
  // names.
  out.code = c.code >= chan::u2 && c.code <= chan::txt ? chan::cod[c.code] : "none";
  out.file = c.file;
  const bool samples = c.code >= chan::u2 && c.code <= chan::f4;
  // Widened before multiplying, so the byte count is formed in 64 bits: 86400 samples of 4 bytes
  // give 345600.
  out.expected = samples ? static_cast<long long>(c.length) * chan::lSize[c.code] : 0;
  // Sized by the dataset's grid, not by the channel's own length, since the read asks for
  // set.length samples.
  std::vector<double> values(static_cast<std::size_t>(set.length));
  const int status = c.read(0, set.length, values.data());
  out.bytes = c.Bytes();
  const std::string stored = std::to_string(c.length) + " samples of " +
                             (samples ? std::to_string(chan::lSize[c.code]) : "0") + " bytes";
  if (status == chan::openFailed) {
    out.problem = "data file " + c.file + " cannot be opened; the description says " +
                  std::to_string(out.expected) + " bytes (" + stored + ")";
  } else if (status == chan::noSamples) {
    // The specific statuses are tested before the general positive one below, which would
    // otherwise hide their reasons.
    out.problem =
        "channel " + std::to_string(out.number) + " holds no samples (code " + out.code + ")";
  } else if (status == chan::shortFile || (status <= 0 && out.bytes != out.expected)) {
    out.problem = "data file " + c.file + " has " + std::to_string(out.bytes) +
                  " bytes, the description says " + std::to_string(out.expected) + " (" + stored +
                  ")";
  } else if (status > 0) {
    out.problem = "data file " + c.file + " cannot be read";
  }
  // A problem does not by itself drop the samples: a file of unexpected size whose read succeeded
  // keeps both.
  if (status <= 0) out.values = std::move(values);
}

}  // namespace

std::string describeStatus(int status) {
  switch (status) {
    case iwex::noDescription:
      return "the description file cannot be opened";
    case iwex::noTypeId:
      return "the description file is empty or shorter than its type identifier";
    case iwex::compressed:
      return "the description is compressed, which wextool does not read";
    case iwex::unknownKind:
      return "not a WEX description (unknown type identifier)";
    case iwex::malformed:
      return "the description is malformed";
    case iwex::misnamed:
      return "the description's file entry does not name the description file";
    case iwex::zeroSampling:
      return "the description's sampling interval is zero";
    default:
      return "the description cannot be read (status " + std::to_string(status) + ")";
  }
}

bool load(const std::string& p, Series& s, std::string& error) {
  s.channels.clear();
  if (!s.set.open(p)) {
    error = describeStatus(s.set.Status());
    return false;
  }
  // Checked before readChannel allocates a double for each grid sample of every channel.
  if (s.set.length > maxSamples) {
    error = "the dataset holds " + std::to_string(s.set.length) + " samples, more than the " +
            std::to_string(maxSamples) + " that wextool reads";
    return false;
  }
  for (chan* c : s.set.chans) {
    s.channels.emplace_back();
    readChannel(s.set, *c, s.channels.back());
  }
  return true;
}

long long Series::spanUs(long long count) const {
  long long us = 0;
  if (!__builtin_mul_overflow(count, samplingUs(), &us)) return us;
  // A product that overflows has two nonzero factors, so differing signs mean it was too low.
  return (count < 0) != (samplingUs() < 0) ? LLONG_MIN : LLONG_MAX;
}

bool hasSamples(const Series& s, std::string& error) {
  if (s.channels.empty()) {
    error = "the dataset has no channel";
    return false;
  }
  const Channel& c = s.channels[0];
  if (c.values.size() == static_cast<std::size_t>(s.length())) return true;
  error = c.problem.empty() ? "channel " + std::to_string(c.number) + " cannot be read" : c.problem;
  return false;
}

Clock clockOf(const DT::date& d) {
  // Adds 500 us, then the division drops the rest: 59.9996 s becomes 60.000 s, which getnc splits
  // as the next minute. Counts too near the limit skip the addition, which would overflow.
  const long long us = d.us > LLONG_MAX - usPerMs ? d.us : d.us + usPerMs / 2;
  const DT::date r(us / usPerMs * usPerMs);
  int c[7];
  r.getnc(c);
  return {c[2], c[1], c[0], c[3], c[4], c[5], static_cast<int>(c[6] / usPerMs)};
}

std::string clockText(const Clock& c, char between) {
  char b[64];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", c.year, c.month, c.day, between,
                c.hour, c.minute, c.second, c.milli);
  return b;
}

std::string isoTime(const DT::date& d) { return clockText(clockOf(d), 'T') + "Z"; }

std::string number(double v) {
  char b[400];
  for (int decimals = 2;; ++decimals) {
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    // 0.125 fails with two decimals and passes with three. NaN never compares equal, so the limit
    // of 9 ends its loop.
    if (decimals == 9 || static_cast<float>(std::strtod(b, nullptr)) == static_cast<float>(v))
      return b;
  }
}

std::string seconds(long long us) {
  if (us % usPerS == 0) return std::to_string(us / usPerS);
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", static_cast<double>(us) / usPerS);
  std::string s = b;
  // Whole seconds have already returned, so a nonzero decimal normally stops the trimming: 500000
  // gives 0.500000, then 0.5.
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}
