// textfile: the converter's raw file input. A file is read in large blocks
// straight into one buffer, in full or only as far as the caller needs.
#ifndef MAGWEX_CONVERTER_TEXTFILE_H
#define MAGWEX_CONVERTER_TEXTFILE_H

#include <string>

namespace conv {

// A file opened for reading; the destructor closes it. A directory does not
// open: it holds no text.
class TextFile {
 public:
  explicit TextFile(const std::string& path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool good() const;  // opened
  // The file's size when it is a regular file that reports one above 0,
  // else -1 (then only sequential reading tells how much there is).
  long long size() const;

  // Appends up to n bytes from the current position to text. Returns false
  // at the end of the file or on a read error, which ends the reading.
  bool more(std::string& text, std::size_t n);
  // Reads up to n bytes from the current position into buf; how many, 0 at
  // the end of the file or on a read error.
  std::size_t some(char* buf, std::size_t n);
  // Reads everything from the current position to the end into text.
  void all(std::string& text);
  // Replaces text by up to n bytes from byte offset on; fewer at the end of
  // the file or on a read error.
  void at(long long offset, std::size_t n, std::string& text);

 private:
  int fd = -1;
  long long bytes = -1;
};

// The whole contents of the file at path, or false when it cannot be opened.
bool load(const std::string& path, std::string& text);

}  // namespace conv

#endif  // MAGWEX_CONVERTER_TEXTFILE_H
