// The converter under fault injection: an output disk that fills at every
// point of a run, and runs killed at random moments, first into an empty
// output directory and then over the complete output of shorter days of the
// same dates. Whatever a run leaves behind, a description that is not empty
// describes exactly the data file beside it.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "../dataset/wex.h"
#include "magwex_fixture.h"

namespace {

// A tmpfs of a given size in bytes (rounded up to whole pages) mounted on a
// directory while the object lives; the destructor unmounts it, also after
// a failed check, so that no mount outlives its test.
class Tmpfs {
 public:
  Tmpfs(const std::string& dir, long bytes) : dir(dir) {
    fs::create_directories(dir);
    const std::string options = "size=" + std::to_string(bytes);
    mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted) error = std::strerror(errno);
  }
  ~Tmpfs() {
    if (mounted && ::umount(dir.c_str()) != 0) ::umount2(dir.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted = false;
  std::string error;  // why the mount failed

 private:
  std::string dir;
};

const long pageBytes = sysconf(_SC_PAGESIZE);

// The files of a directory: name and bytes.
using Files = std::map<std::string, std::string>;

// Whole pages that the files take on a tmpfs.
long pages(const Files& files) {
  long n = 0;
  for (const auto& f : files) n += (static_cast<long>(f.second.size()) + pageBytes - 1) / pageBytes;
  return n;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One day of readings, one a second from 00:00:00.
struct DayFile {
  const char* name;   // day-file name
  const char* date;   // date field of its records
  const char* start;  // the time of its first reading, as the description gives it
  int readings;
};

// The value of the reading at second s.
double value(int s) { return 49000.0 + (s % 1000) * 0.25; }

class Faults : public Magwex {
 protected:
  // Writes the day files of days into the directory rel.
  void putDays(const std::string& rel, const std::vector<DayFile>& days) {
    for (const DayFile& d : days) {
      std::string text;
      char v[32];
      for (int s = 0; s < d.readings; ++s) {
        std::snprintf(v, sizeof v, "%.2f", value(s));
        text += rec(d.date, hms(s), v) + "\n";
      }
      put(rel + "/" + d.name, text);
    }
  }

  Files contents(const std::string& rel) {
    Files found;
    for (const std::string& name : files(rel)) found[name] = file(rel + "/" + name);
    return found;
  }

  // Writes files into the directory rel; false when they do not fit.
  bool fill(const std::string& rel, const Files& files) {
    for (const auto& [name, bytes] : files) {
      std::ofstream out(work + rel + "/" + name, std::ios::binary);
      out << bytes;
      out.close();
      if (!out) return false;
    }
    return true;
  }

  // The output of a clean run over the day files in in/ with the metadata
  // meta, checked against the description and the samples of each day.
  Files reference(const std::string& in, const std::vector<DayFile>& days,
                  const std::vector<std::string>& meta) {
    const std::string out = "ref_" + in;
    fs::remove_all(work + out);
    mkdir(out);
    EXPECT_EQ(run({in, out, "m.met"}).status, 0) << in;
    Files files = contents(out);
    for (const DayFile& d : days) {
      const std::string base = std::string(d.name, 8);
      std::vector<double> grid;
      for (int s = 0; s < d.readings; ++s) grid.push_back(value(s));
      EXPECT_EQ(files[base + ".wex"], description(d.start, d.readings, base, meta)) << in;
      EXPECT_EQ(files[base + ".1"], f4(grid)) << in;
    }
    return files;
  }

  // Every description left in out/ is empty, and then refused by the
  // library, or opens and describes its data file as one of the clean runs
  // does: the description and the data file are both those of that run.
  void expectConsistent(const std::vector<const Files*>& clean, const std::string& what) {
    const Files left = contents("out");
    for (const auto& entry : left) {
      // Named, not bound: a lambda below uses them.
      const std::string &name = entry.first, &text = entry.second;
      if (!endsWith(name, iwex::ext)) continue;
      const std::string base = name.substr(0, name.size() - iwex::ext.size());
      const auto data = left.find(base + ".1");
      const std::string samples = data == left.end() ? std::string() : data->second;
      const iwex w(work + "out/" + name);
      if (text.empty()) {
        EXPECT_NE(w.Status(), iwex::ok) << what << ": empty " << name << " opens";
        continue;
      }
      EXPECT_EQ(w.Status(), iwex::ok) << what << ": " << name;
      if (w.Status() == iwex::ok && w.Channels() == 1) {
        EXPECT_EQ(4 * static_cast<std::size_t>(w.chans[0]->Length()), samples.size())
            << what << ": " << name;
      }
      const bool described = std::any_of(clean.begin(), clean.end(), [&](const Files* c) {
        const auto d = c->find(name), s = c->find(base + ".1");
        return d != c->end() && s != c->end() && d->second == text && s->second == samples;
      });
      EXPECT_TRUE(described) << what << ": " << name << " does not describe the data beside it";
    }
  }

  // Whether a run ends as documented: complete, or stopped by a write
  // error.
  void expectOutcome(const Result& r, const Files& full, const std::string& what) {
    if (r.status == 0) {
      EXPECT_TRUE(contents("out") == full) << what << ": the output differs from a clean run";
    } else {
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_TRUE(endsWith(r.err, writeError)) << what << ": " << r.err;
    }
  }
};

// Three days and three shorter days of the same dates: a few pages of data
// each, so that a disk of one page more or less fills in another place.
const std::vector<DayFile> fullDays = {
    {"20220830.G90", "08/30/2022", "30.08.2022 00:00:00.000000", 6000},
    {"20220831.G90", "08/31/2022", "31.08.2022 00:00:00.000000", 3000},
    {"20220901.G90", "09/01/2022", "01.09.2022 00:00:00.000000", 1500}};
const std::vector<DayFile> shortDays = {
    {"20220830.G90", "08/30/2022", "30.08.2022 00:00:00.000000", 2000},
    {"20220831.G90", "08/31/2022", "31.08.2022 00:00:00.000000", 1000},
    {"20220901.G90", "09/01/2022", "01.09.2022 00:00:00.000000", 500}};

TEST_F(Faults, FullDiskAtAnyPointLeavesNoStaleDescription) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  putDays("full", fullDays);
  putDays("short", shortDays);
  // A comment of more than a page makes a description that fills the disk
  // while it is written.
  for (const std::string& comment : {std::string("test"), std::string(6000, 'c')}) {
    std::vector<std::string> meta = siteLines;
    meta.back() = comment;
    put("m.met", lines(meta));
    const Files full = reference("full", fullDays, meta);
    const Files shorter = reference("short", shortDays, meta);
    for (const Files* existing : {static_cast<const Files*>(nullptr), &shorter}) {
      int status = -1;
      for (long n = 1; n <= pages(full) + 1; ++n) {
        const std::string what = std::to_string(comment.size()) + "-byte comment, " +
                                 (existing ? "over shorter days, " : "") + std::to_string(n) +
                                 " pages";
        Tmpfs disk(work + "out", n * pageBytes);
        if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error;
        if (existing && !fill("out", *existing)) continue;
        const Result r = run({"full", "out", "m.met"});
        status = r.status;
        expectOutcome(r, full, what);
        expectConsistent({&full, &shorter}, what);
      }
      EXPECT_EQ(status, 0) << "the largest disk holds the whole output";
    }
  }
}

TEST_F(Faults, DescriptionThatDoesNotFitIsLeftEmpty) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  Tmpfs disk(work + "out", pageBytes);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error;
  const std::string base = work + "out/x";
  {
    wex w;
    w.create(base);
    w.Comment(std::string(2 * pageBytes, 'c'));
    EXPECT_FALSE(w.close(0));
    EXPECT_EQ(w.Status(), iwex::descriptionFailed);
  }
  EXPECT_EQ(fs::file_size(base + iwex::ext), 0u);
  EXPECT_EQ(iwex(base).Status(), iwex::noTypeId);
}

TEST_F(Faults, KilledRunsLeaveNoStaleDescription) {
  // Full days over the output of three-hour days, as a logger that caught up.
  const std::vector<DayFile> full_days = {
      {"20220830.G90", "08/30/2022", "30.08.2022 00:00:00.000000", 86400},
      {"20220831.G90", "08/31/2022", "31.08.2022 00:00:00.000000", 86400}};
  const std::vector<DayFile> short_days = {
      {"20220830.G90", "08/30/2022", "30.08.2022 00:00:00.000000", 10801},
      {"20220831.G90", "08/31/2022", "31.08.2022 00:00:00.000000", 10801}};
  putDays("full", full_days);
  putDays("short", short_days);
  put("m.met", metaText());
  const Files full = reference("full", full_days, siteLines);
  const Files shorter = reference("short", short_days, siteLines);
  auto over_shorter = [&] {
    fs::remove_all(work + "out");
    mkdir("out");
    ASSERT_TRUE(fill("out", shorter));
  };

  // The kills fall anywhere in the time of an undisturbed run.
  using clock = std::chrono::steady_clock;
  over_shorter();
  const clock::time_point t0 = clock::now();
  ASSERT_EQ(run({"full", "out", "m.met"}).status, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - t0);
  std::mt19937 random(20220830);
  std::uniform_int_distribution<long> moment(0, span.count() * 5 / 4);

  constexpr int tries = 60;
  const clock::time_point deadline = clock::now() + std::chrono::seconds(3);
  for (int k = 0; k < tries && clock::now() < deadline; ++k) {
    over_shorter();
    const std::chrono::microseconds at(moment(random));
    const pid_t pid = start({"full", "out", "m.met"});
    std::this_thread::sleep_for(at);
    kill(pid, SIGKILL);
    finish(pid);
    expectConsistent({&full, &shorter}, "killed after " + std::to_string(at.count()) + " us");
  }
}

}  // namespace
