// A fresh temporary directory for the files of one test, removed with all
// it holds when the object goes.
#ifndef MAGWEX_TESTS_SCRATCH_H
#define MAGWEX_TESTS_SCRATCH_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class Scratch {
 public:
  // A new directory under the test's temporary directory, named after tag.
  explicit Scratch(const std::string& tag = "scratch") {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += tag + "_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
      root = pattern + "/";
    else
      ADD_FAILURE() << "cannot make a directory from " << pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The path of name in the directory.
  std::string operator()(const std::string& name) const { return root + name; }

  // Writes bytes as the file name, replacing it.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(root + name, std::ios::binary) << bytes;
  }
  // The bytes of the file name; empty when it cannot be read.
  std::string get(const std::string& name) const {
    std::ifstream in(root + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // True when name is there, of any kind (a dangling link included).
  bool exists(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(root + name, ec));
  }
  // True when the directory holds nothing.
  bool empty() const { return std::filesystem::is_empty(root); }

  std::string root;  // the directory, with its trailing '/'
};

#endif  // MAGWEX_TESTS_SCRATCH_H
