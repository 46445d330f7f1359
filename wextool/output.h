// Where an export or a plot goes: standard output, or a file that appears
// only when it is complete. A file is written under a temporary name beside
// the target and renamed into place by commit(); an output that is not
// committed removes its temporary file. A target that exists and is not a
// regular file (/dev/null, a named pipe) is written directly, never
// replaced; a directory is refused. Text is gathered in a bounded buffer
// and written out whenever it fills.
#ifndef MAGWEX_WEXTOOL_OUTPUT_H
#define MAGWEX_WEXTOOL_OUTPUT_H

#include <sys/types.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace wextool {

// The file name that stands for standard output.
extern const char* const standardOutput;

// Writes "wextool: NAME: ERROR" on err, the message of a dataset or a file
// that could not be used; returns false.
bool refuse(const std::string& name, const std::string& error, std::ostream& err);

// A file by its device and inode, so that an output never replaces an input
// that another path names.
using FileId = std::pair<dev_t, ino_t>;
// The identity of the existing file at path; false when there is none.
bool fileId(const std::string& path, FileId& id);

class Output {
 public:
  static constexpr std::size_t bufferBytes = 1 << 16;

  // Writes to a stream, which the caller keeps open (standard output).
  explicit Output(std::ostream& stream);
  // Writes to the file at path; ready() tells whether its temporary file
  // could be made (error() then says why).
  explicit Output(const std::string& path);
  ~Output();  // removes an uncommitted temporary file
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool ready() const { return reason.empty(); }
  const std::string& error() const { return reason; }

  // Room for at least n bytes at the end of the text, for a writer that fills
  // it in place and then calls advance with what it wrote.
  char* room(std::size_t n);
  void advance(std::size_t n) { used += n; }
  void put(const char* p, std::size_t n);
  void put(const std::string& s) { put(s.data(), s.size()); }
  void put(char c) { *room(1) = c, ++used; }

  // Writes out the rest; for a file, closes it and renames it into place.
  // False, with the reason in error(), when anything could not be written.
  bool commit();

 private:
  void flush();
  void fail(const std::string& what);

  std::ostream* stream = nullptr;
  int fd = -1;
  std::string target, temporary;
  std::vector<char> buffer;
  std::size_t used = 0;
  std::string reason;
};

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_OUTPUT_H
