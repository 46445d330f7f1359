/*
 * Gathers text in a buffer and passes it to a stream, to a device or pipe, or to a temporary file
 * that commit renames onto its target. Writers take space through room, which empties the buffer
 * when it would overflow. The first failure stays in reason and makes flush drop further text, so
 * a caller may go on writing and learn the outcome from commit.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../dataset/wex.h"

namespace wextool {

bool refuse(const std::string& name, const std::string& error, std::ostream& err) {
  err << "wextool: " << name << ": " << error << "\n";
  return false;
}

bool fileId(const std::string& path, FileId& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

const char* const standardOutput = "-";

namespace {

// Permission bits of a new file: what the process's mask leaves of rw-rw-rw-.
mode_t newFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Output::Output(std::ostream& s) : stream(&s), buffer(bufferBytes) {}

Output::Output(const std::string& path) : target(path), buffer(bufferBytes) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe is written as it is: renaming a file over it
    // would replace it.
    errno = S_ISDIR(st.st_mode) ? EISDIR : 0;
    fd = S_ISDIR(st.st_mode) ? -1 : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail("cannot be written");
    return;
  }
  const std::string dir = common_errors::strpath(path);
  temporary = dir + "." + common_errors::strfile(path) + ".XXXXXX";
  fd = mkstemp(&temporary[0]);
  if (fd < 0) {
    temporary.clear();
    fail("cannot be written");
    return;
  }
  // mkstemp makes the file readable by its owner alone.
  fchmod(fd, newFileMode());
}

Output::~Output() {
  if (fd >= 0) close(fd);
  if (!temporary.empty()) unlink(temporary.c_str());
}

char* Output::room(std::size_t n) {
  // Flushing or resizing makes a pointer from an earlier call useless.
  if (used + n > buffer.size()) flush();
  if (n > buffer.size()) buffer.resize(n);
  return buffer.data() + used;
}

void Output::put(const char* p, std::size_t n) {
  while (n > 0) {
    // Parts no larger than the buffer keep it from growing: 150000 bytes go as 65536, 65536 and
    // 18928.
    const std::size_t part = std::min(n, buffer.size());
    std::memcpy(room(part), p, part);
    used += part;
    p += part;
    n -= part;
  }
}

void Output::fail(const std::string& what) {
  if (!reason.empty()) return;
  reason = (target.empty() ? std::string("standard output") : target) + ": " + what;
  if (errno != 0) reason += " (" + std::string(std::strerror(errno)) + ")";
}

void Output::flush() {
  const char* p = buffer.data();
  std::size_t n = used;
  used = 0;
  if (!reason.empty()) return;
  if (stream) {
    errno = 0;
    if (!stream->write(p, static_cast<std::streamsize>(n))) fail("cannot be written");
    return;
  }
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      fail("cannot be written");
      return;
    }
    // write may take only part of the bytes; the loop goes on with the rest.
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool Output::commit() {
  flush();
  if (stream) {
    errno = 0;
    if (!stream->flush()) fail("cannot be written");
    return ready();
  }
  if (fd < 0) return false;
  errno = 0;
  const int closed = close(fd);
  // Cleared even when close failed, so that the destructor does not close it again.
  fd = -1;
  if (closed != 0) fail("cannot be written");
  if (ready() && !temporary.empty() && rename(temporary.c_str(), target.c_str()) != 0)
    fail("cannot be written");
  // Without a name left, the destructor has nothing to unlink.
  if (ready()) temporary.clear();
  return ready();
}

}  // namespace wextool
