#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace conv {

namespace {

// Read size when the file's size is not known beforehand.
constexpr std::size_t block = 1 << 16;

// One read(2) into buf, repeated when a signal interrupts it; the byte count,
// 0 at the end of the file, negative on error.
long long readOnce(int fd, char* buf, std::size_t n) {
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

long long preadOnce(int fd, char* buf, std::size_t n, long long offset) {
  ssize_t r;
  do r = ::pread(fd, buf, n, static_cast<off_t>(offset));
  while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

TextFile::TextFile(const std::string& path) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return;
  }
  // Some regular files report the size 0 and still hold text (those of
  // /proc): their size is known only by reading them through.
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes = st.st_size;
}

TextFile::~TextFile() {
  if (fd >= 0) ::close(fd);
}

bool TextFile::good() const { return fd >= 0; }

long long TextFile::size() const { return bytes; }

bool TextFile::more(std::string& text, std::size_t n) {
  const std::size_t had = text.size();
  text.resize(had + n);
  const std::size_t got = some(&text[had], n);
  text.resize(had + got);
  return got > 0;
}

std::size_t TextFile::some(char* buf, std::size_t n) {
  const long long got = fd < 0 ? -1 : readOnce(fd, buf, n);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void TextFile::all(std::string& text) {
  // One byte beyond the known size lets the first read reach the end, so a
  // regular file takes one read for its bytes and one that finds the end.
  text.clear();
  for (std::size_t want = bytes >= 0 ? static_cast<std::size_t>(bytes) + 1 : block;;) {
    const std::size_t had = text.size();
    if (!more(text, want)) break;
    // A read that filled its room hints at more to come: grow the request
    // with the text. Otherwise the end is near, and one byte finds it.
    want = text.size() - had == want ? std::max(text.size(), block) : 1;
  }
}

void TextFile::at(long long offset, std::size_t n, std::string& text) {
  text.resize(n);
  std::size_t got = 0;
  while (fd >= 0 && got < n) {
    const long long r = preadOnce(fd, &text[got], n - got, offset + static_cast<long long>(got));
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  text.resize(got);
}

bool load(const std::string& path, std::string& text) {
  TextFile f(path);
  if (!f.good()) return false;
  f.all(text);
  return true;
}

}  // namespace conv
