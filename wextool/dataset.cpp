/*
 * Opens a dataset, compares each channel with its data file and hands out the samples in blocks.
 * openDataset fills one ChannelInfo per library channel in the same order, and Reader uses one
 * index for both lists. A mismatch does not fail the open: it stays in the channel's problem,
 * which usable turns into a refusal and Reader into undefined samples. Reader reuses its buffers,
 * so a block's values hold only until the following call of next.
 */
#include "dataset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

namespace wextool {

namespace {

// What a path names when it is not a regular file.
std::string kindOf(mode_t m) {
  if (S_ISDIR(m)) return "a directory";
  if (S_ISFIFO(m)) return "a named pipe";
  if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
  if (S_ISSOCK(m)) return "a socket";
  return "not a regular file";
}

// The size of the regular file at path, -1 with the reason in why when it
// cannot be opened or is something else. Opened without blocking and only
// once it is known to be a regular file, so neither a pipe nor a device is
// ever waited on.
long long regularFileSize(const std::string& path, std::string& why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    why = "cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "is " + kindOf(st.st_mode) + ", not a regular file";
    return -1;
  }
  // The size comes from stat; opening only proves that the file can be read, so the descriptor is
  // closed at once.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return -1;
  }
  close(fd);
  return static_cast<long long>(st.st_size);
}

std::string sizeText(long long bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Checks one channel against its data file; the problem stays empty when
// they match.
void checkChannel(const chan& c, ChannelInfo& out) {
  out.number = c.Channel();
  out.name = c.name;
  out.unit = c.unit;
  out.code = c.code >= chan::u2 && c.code <= chan::txt ? chan::cod[c.code] : "none";
  out.file = c.file;
  out.text = ValueText(c);
  const std::string channel = "channel " + std::to_string(out.number);
  if (!chan::holdsSamples(c.code)) {
    out.problem = channel + " holds no samples (code " + out.code + ")";
    return;
  }
  const int size = chan::lSize[c.code];
  // Widened before multiplying: 1000000000 samples of 4 bytes make 4000000000, more than a 32-bit
  // int holds.
  out.expected = static_cast<long long>(c.length) * size;
  std::string why;
  out.bytes = regularFileSize(c.file, why);
  const std::string found =
      "data file " + c.file + (out.bytes >= 0 ? " has " + sizeText(out.bytes) : " " + why);
  if (c.length < 0) {
    out.problem = channel + ": the description gives a length of " + std::to_string(c.length) +
                  " samples; " + found;
  } else if (out.bytes != out.expected) {
    // A file that cannot be opened has -1 bytes and so ends here too: even a channel of 0 samples
    // needs a readable file.
    out.problem = found + ", the description says " + sizeText(out.expected) + " (" +
                  std::to_string(c.length) + " samples of " + std::to_string(size) + " bytes)";
  }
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

bool openDataset(const std::string& p, Dataset& d, std::string& error) {
  // Cleared first, so that a failed open leaves no channels of an earlier dataset and usable then
  // refuses d.
  d.channels.clear();
  d.set.wexfile(p);
  const std::string description = d.set.path + iwex::ext;
  std::string why;
  if (regularFileSize(description, why) < 0) {
    error = "the description file " + description + " " + why;
    return false;
  }
  if (!d.set.open(p)) {
    error = describeStatus(d.set.Status());
    return false;
  }
  // Reader sizes its blocks from the length, and a negative one would turn into a huge std::size_t
  // there.
  if (d.set.length < 0) {
    error = "the description gives a length of " + std::to_string(d.set.length) + " samples";
    return false;
  }
  for (const chan* c : d.set.chans) {
    d.channels.emplace_back();
    checkChannel(*c, d.channels.back());
  }
  return true;
}

bool usable(const Dataset& d, std::string& error) {
  if (d.channels.empty()) {
    error = "the dataset has no channel";
    return false;
  }
  for (const ChannelInfo& c : d.channels)
    if (!c.problem.empty()) {
      error = c.problem;
      return false;
    }
  return true;
}

long long Dataset::spanUs(long long count) const {
  long long us = 0;
  if (!__builtin_mul_overflow(count, samplingUs(), &us)) return us;
  // An overflow means that neither factor is 0, so differing signs alone show that the true
  // product is negative.
  return (count < 0) != (samplingUs() < 0) ? LLONG_MIN : LLONG_MAX;
}

Reader::Reader(Dataset& d, int only) : d(d), only(only), blocks(d.channels.size()) {
  // A dataset of 100 samples gets blocks of 100. The NaN fill is what a channel with a problem
  // shows, as next never writes to its block.
  const std::size_t room = static_cast<std::size_t>(std::min(d.length(), blockSamples));
  for (std::size_t c = 0; c < blocks.size(); ++c)
    if (reads(c)) blocks[c].assign(room, std::nan(""));
}

bool Reader::reads(std::size_t c) const {
  return only == everyChannel || c == static_cast<std::size_t>(only);
}

bool Reader::next() {
  // n is 0 at first, so the first block starts at 0. With length 70000 the blocks are 0 .. 65535
  // and 65536 .. 69999; then from is 70000, and n = 0 keeps later calls there.
  from += n;
  n = std::min(d.length() - from, blockSamples);
  if (n <= 0 || !reason.empty()) {
    n = 0;
    return false;
  }
  for (std::size_t c = 0; c < blocks.size(); ++c) {
    // A channel with a problem is not read: its samples stay undefined.
    if (!reads(c) || !d.channels[c].problem.empty()) continue;
    const int status = d.set.chans[c]->read(from, n, blocks[c].data());
    if (status > 0) {
      reason = "data file " + d.channels[c].file + " cannot be read (status " +
               std::to_string(status) + ")";
      // Channels before the failing one already hold new samples, so the whole block is dropped.
      n = 0;
      return false;
    }
  }
  return true;
}

// The reason is kept: after a failed read, next returns false even from the start.
void Reader::rewind() {
  from = 0;
  n = 0;
}

}  // namespace wextool
