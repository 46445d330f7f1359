// wextool end to end, on datasets that magwex writes from small day files:
// a day with gaps, a day that starts with a fraction of a second, a full day
// and the bundled example.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "../dataset/wex.h"
#include "magwex_fixture.h"

namespace {

// Readings of 30.08.2022 from 21:00:00 to 21:00:09, the seconds 3 to 5
// missing, the value 48980 + the second.
std::string gapDay() {
  // Seven records come out, for the seconds 0, 1, 2 and 6 to 9; second 6 gives 21:00:06 with
  // 48986.25. A quarter is exact in a four-byte float of this size, so the exported text can be
  // compared digit for digit.
  std::string s;
  for (int i = 0; i < 10; ++i)
    if (i < 3 || i > 5)
      s += rec("08/30/2022", hms(21 * 3600 + i), std::to_string(48980 + i) + ".25") + "\n";
  return s;
}

// Five readings of 31.08.2022 at 10:00:00.5 and every second after it.
std::string fractionDay() {
  std::string s;
  for (int i = 0; i < 5; ++i) {
    // The two last characters of the time are overwritten with 50 to make the half second; the
    // tests rely on this coming back as .500. The values run from 49000.00 to 49000.04, so first
    // and last reading can be told apart.
    std::string t = hms(36000 + i);
    t.replace(t.size() - 2, 2, "50");
    s += rec("08/31/2022", t, "49000.0" + std::to_string(i)) + "\n";
  }
  return s;
}

// Every second of 29.08.2022, the value 49000 + the second modulo 100.
std::string fullDay() {
  // The value repeats after 100 seconds: second 3607 has 49007.00 and the last one, 86399, has
  // 49099.00. A sample exported in the wrong row is therefore noticed unless it is off by a
  // multiple of 100.
  std::string s;
  for (int i = 0; i < 86400; ++i)
    s += rec("08/29/2022", hms(i), std::to_string(49000 + i % 100) + ".00") + "\n";
  return s;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops the newline, and a newline at the very end adds no empty last element. An empty
  // text gives an empty vector, so tests that index the result depend on the tool having printed
  // something.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The data lines of an IAGA-2002 text: behind the column header.
std::vector<std::string> dataLines(const std::string& text) {
  std::vector<std::string> lines = splitLines(text);
  const auto header = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("DATE ", 0) == 0; });
  // Without a column header the result is empty instead of stepping past the end, so a caller's
  // check of the size or the content fails plainly.
  return std::vector<std::string>(header == lines.end() ? header : header + 1, lines.end());
}

// True when every tag of the document is closed in order and the root is
// one svg element.
bool wellFormed(const std::string& xml) {
  // A stack of the names of elements not yet closed. An end tag has to match the top of it, which
  // catches crossed elements such as an a closed inside a b.
  std::vector<std::string> open;
  int roots = 0;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const std::size_t end = xml.find('>', at);
    if (end == std::string::npos) return false;
    const std::string tag = xml.substr(at + 1, end - at - 1);
    // A declaration such as the one for XML at the top has no end tag and is no element, so it
    // must neither reach the stack nor count as a root.
    if (tag[0] == '?') continue;
    // The comparison with '/' is 1 for an end tag and 0 otherwise, so it skips the slash. The
    // search starts at 1 to pass over that slash: "/svg" finds no delimiter, and substr cuts the
    // huge length to what is there, giving "svg"; "svg width=..." stops at 3, giving "svg" as
    // well.
    const std::string name =
        tag.substr(tag[0] == '/', tag.find_first_of(" />", 1) - (tag[0] == '/'));
    if (tag[0] == '/') {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    } else if (tag.back() != '/') {
      // An element opened while the stack is empty is a root. Elements that close themselves never
      // get here, as they need no end tag.
      if (open.empty()) ++roots;
      open.push_back(name);
    }
  }
  // Both conditions are needed: an empty text leaves the stack empty but has no root, and two
  // elements side by side close properly but give two roots.
  return open.empty() && roots == 1;
}

// Adds the runs of wextool to the converter's fixture. Datasets come either from day files through
// convertDays or straight from writeDataset; the tests then name them relative to the work
// directory, and the messages of the tool repeat the names as they were given.
class Wextool : public Magwex {
 protected:
  Result tool(const std::vector<std::string>& args) { return runProgram(WEXTOOL_BIN, args); }

  // tool, killed when it has not ended after a long while: a guard for
  // inputs that could make it wait forever, never a measure of its speed.
  Result toolOrKill(const std::vector<std::string>& args) {
    const pid_t pid = start(args, WEXTOOL_BIN);
    // The steady clock does not jump when the system time is set, so the limit of 60 seconds
    // holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      // Cleared on each pass: with WNOHANG and no ended child, a si_pid of 0 is what says that the
      // program still runs.
      siginfo_t ended{};
      // WNOWAIT leaves the ended child waitable. Without it this call would collect the child, and
      // finish could no longer obtain its exit status.
      waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT);
      if (ended.si_pid != 0 || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sent in both cases. A child that has ended but is not yet collected keeps its process
    // number, so the signal cannot hit another process and does not change the status that finish
    // gets.
    kill(pid, SIGKILL);
    return finish(pid);
  }

  // Writes the dataset name (f4 channels of these names in nT, each of that
  // scale and those values, samples from 30.08.2022 21:00:00 every
  // samplingUs) through the dataset library.
  void writeDataset(const std::string& name, const std::vector<double>& values, double scale = 1,
                    const std::vector<std::string>& channels = {"F"},
                    long long samplingUs = DT::usPerS) {
    wex w;
    w.create(work + name);
    w.Date(DT::date("30.08.2022 21:00:00"))->Sampling(DT::time(samplingUs));
    // The length is set before the channels are added and written, and each channel then gets
    // exactly that many samples.
    w.Length(static_cast<int>(values.size()));
    for (std::size_t c = 0; c < channels.size(); ++c) {
      // Channels of a dataset count from 1, the vector from 0: {"F", "Z"} become channels 1 and 2.
      // Both are given the same values.
      const int number = static_cast<int>(c) + 1;
      w.add(number, chan::f4, 0)->Name(channels[c])->Unit("nT")->scale = scale;
      w.write(number, static_cast<int>(values.size()), values.data());
    }
  }

  // Converts the day files put into in/ into out/.
  void convertDays() { ASSERT_EQ(convert().status, 0); }
};

TEST_F(Wextool, ExportGivesEveryGridSampleWithUndefinedAsMissing) {
  put("in/20220830.G90", gapDay());
  convertDays();
  const Result iaga =
      tool({"export", "out/20220830", "--format", "iaga2002", "--iaga-code", "EXS"});
  EXPECT_EQ(iaga.status, 0) << iaga.err;
  EXPECT_EQ(iaga.err, "");
  const std::vector<std::string> lines = splitLines(iaga.out);
  // The fixed width applies to header, comment and data lines alike: 23 characters of time, a
  // blank, 3 of the day, 5 blanks, then four values of 8 characters with two blanks between them
  // make 70.
  for (const std::string& l : lines) EXPECT_EQ(l.size(), 70u) << l;
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    char b[80];
    // 242 is the day of the year, 212 days up to the end of July and 30 more. The channel F fills
    // the last column; the other three hold 88888.00 for elements not recorded, while 99999.00
    // marks a sample of F that is missing.
    std::snprintf(b, sizeof b,
                  "2022-08-30 21:00:%02d.000 242     88888.00  88888.00  88888.00  %8.2f", i,
                  i >= 3 && i <= 5 ? 99999.0 : 48980.25 + i);
    expected.push_back(b);
  }
  EXPECT_EQ(dataLines(iaga.out), expected);
  EXPECT_EQ(lines[0], " Format                 IAGA-2002                                    |");
  EXPECT_EQ(lines[3], " IAGA CODE              EXS                                          |");
  EXPECT_EQ(lines[4], " Geodetic Latitude      52.07                                        |");

  const Result csv = tool({"export", "out/20220830.wex", "--format", "csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // An undefined sample keeps its row and has an empty field, so second 3 reads
  // "2022-08-30T21:00:03.000Z," with nothing behind the comma.
  std::string rows = "time,F\n";
  for (int i = 0; i < 10; ++i)
    rows += "2022-08-30T21:00:0" + std::to_string(i) + ".000Z," +
            (i >= 3 && i <= 5 ? "" : std::to_string(48980 + i) + ".25") + "\n";
  EXPECT_EQ(csv.out, rows);
}

TEST_F(Wextool, ExportKeepsTheFractionOfTheFirstReading) {
  put("in/20220831.G90", fractionDay());
  convertDays();
  const Result r = tool({"export", "out/20220831", "--format", "iaga2002"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> data = dataLines(r.out);
  // An ASSERT, because the next lines index the first and the last of these rows.
  ASSERT_EQ(data.size(), 5u);
  EXPECT_EQ(data[0], "2022-08-31 10:00:00.500 243     88888.00  88888.00  88888.00  49000.00");
  EXPECT_EQ(data[4], "2022-08-31 10:00:04.500 243     88888.00  88888.00  88888.00  49000.04");
  EXPECT_NE(r.out.find(" # Times keep the fraction of a second of the first reading"),
            std::string::npos);
  EXPECT_NE(r.out.find(" # Start Time: 2022-08-31 10:00:00.500 UTC"), std::string::npos);
  // The blank behind the 5 keeps a longer number such as 50 from matching.
  EXPECT_NE(r.out.find(" # Duration-in-seconds: 5 "), std::string::npos);
  const Result csv = tool({"export", "out/20220831", "--format", "csv"});
  // Row 0 is the column header, so row 1 is the first reading.
  EXPECT_EQ(splitLines(csv.out)[1], "2022-08-31T10:00:00.500Z,49000.00");
}

TEST_F(Wextool, AFullDayExportsAndPlotsEverySecond) {
  put("in/20220829.G90", fullDay());
  convertDays();
  mkdir("x");
  // With -d the text goes to a file and standard output stays empty. The file name is built from
  // the code in small letters, the date and the data type: the d in dsec stands where exports
  // without --data-type have a v.
  const Result r = tool({"export", "out/20220829", "--format", "iaga2002", "--iaga-code", "exs",
                         "--data-type", "definitive", "-d", "x"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files("x"), std::vector<std::string>{"exs20220829dsec.sec"});
  const std::string text = file("x/exs20220829dsec.sec");
  // The start time is a header line for a part of a day, as the export of the five readings shows;
  // a dataset that covers the day from its first to its last second goes without it.
  EXPECT_EQ(text.find("Start Time"), std::string::npos) << "a whole day";
  EXPECT_NE(text.find(" Data Type              Definitive "), std::string::npos);
  const std::vector<std::string> data = dataLines(text);
  ASSERT_EQ(data.size(), 86400u);
  // A step of one hour and 7 seconds changes the hour and the second each time and checks 24 rows
  // spread over the day: 00:00:00, 01:00:07, 02:00:14 and on to 23:02:41.
  for (int i = 0; i < 86400; i += 3607) {
    char b[80];
    std::snprintf(b, sizeof b,
                  "2022-08-29 %02d:%02d:%02d.000 241     88888.00  88888.00  88888.00  %d.00",
                  i / 3600, i / 60 % 60, i % 60, 49000 + i % 100);
    EXPECT_EQ(data[i], b);
  }
  const Result plot = tool({"plot", "out/20220829", "-o", "day.svg"});
  EXPECT_EQ(plot.status, 0) << plot.err;
  const std::string svg = file("day.svg");
  EXPECT_TRUE(wellFormed(svg));
  // Little more than one byte for each of the 86400 samples, so the plot has to thin the curve out
  // instead of writing a point per sample.
  EXPECT_LT(svg.size(), 100000u);
}

TEST_F(Wextool, BundledExampleGapsInfoAndPlot) {
  const std::string examples = EXAMPLES_DIR;
  mkdir("out");
  // The run of the converter is asserted, since everything below reads the datasets it makes.
  ASSERT_EQ(run({examples + "/gsm90", "out", examples + "/site.met"}).status, 0);
  const Result gaps = tool({"gaps", "out/20220830"});
  EXPECT_EQ(gaps.status, 0);
  // Both ends are undefined samples, so the count includes them: 22:00:00 to 22:14:59 is 15 times
  // 60, or 900.
  EXPECT_EQ(gaps.out, "2022-08-30T22:00:00.000Z 2022-08-30T22:14:59.000Z 900\n");
  // 901 and 900 enclose the limit: a gap exactly as long as --min is still listed. The second call
  // also uses the form with an equals sign, and with several datasets each line starts with the
  // dataset's name.
  EXPECT_EQ(tool({"gaps", "out/20220829", "out/20220830.wex", "--min", "901"}).out, "");
  EXPECT_EQ(tool({"gaps", "out/20220829", "out/20220830.wex", "--min=900"}).out,
            "out/20220830.wex 2022-08-30T22:00:00.000Z 2022-08-30T22:14:59.000Z 900\n");

  const Result info = tool({"info", "out/20220830"});
  EXPECT_EQ(info.status, 0) << info.err;
  // The numbers hang together: three hours of seconds and the closing midnight make 10801 samples,
  // 9901 defined and 900 undefined; at 4 bytes each the data file has 43204 bytes. A change to the
  // example data changes several of these lines at once.
  EXPECT_EQ(info.out,
            "out/20220830\n"
            "  site        EXS Example Station\n"
            "  latitude    52.0733\n"
            "  longitude   20.8003\n"
            "  height      108\n"
            "  comment     GSM-90 total field, synthetic example data\n"
            "  start       2022-08-30T21:00:00.000Z\n"
            "  end         2022-08-31T00:00:00.000Z\n"
            "  sampling    1s\n"
            "  length      10801 samples\n"
            "  channel 1   F [nT], code f4\n"
            "    data file out/20220830.1 (43204 bytes)\n"
            "    defined   9901\n"
            "    undefined 900\n"
            "    min       48978.47\n"
            "    max       48995.30\n"
            "    mean      48986.89\n"
            "    gaps      1, longest 900 s from 2022-08-30T22:00:00.000Z to "
            "2022-08-30T22:14:59.000Z\n");

  // The grid's last sample, the reading of the next day, is exported too.
  const std::vector<std::string> data =
      dataLines(tool({"export", "out/20220830", "--format", "iaga2002"}).out);
  ASSERT_EQ(data.size(), 10801u);
  // The first 27 characters are the time and the day of the year; the value is left out of the
  // comparison.
  EXPECT_EQ(data.back().substr(0, 27), "2022-08-31 00:00:00.000 243");

  const Result plot =
      tool({"plot", "out/20220830", "-o", "p.svg", "--width", "800", "--height", "300"});
  EXPECT_EQ(plot.status, 0) << plot.err;
  const std::string svg = file("p.svg");
  EXPECT_TRUE(wellFormed(svg));
  EXPECT_NE(svg.find("width=\"800\" height=\"300\""), std::string::npos);
  const std::size_t d = svg.find(" d=\"M");
  ASSERT_NE(d, std::string::npos);
  // The opening quote is at d + 3, so the search for the closing one starts at d + 4, on the M.
  // Started at d it would stop at the opening quote and the path would be empty.
  const std::string path = svg.substr(d, svg.find('"', d + 4) - d);
  // Each unbroken stretch of the curve starts with its own M, so one gap gives two of them.
  EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 2) << "one break, at the gap";
}

TEST_F(Wextool, TheExampleDaysPlotAsOnePictureInAnyOrder) {
  const std::string examples = EXAMPLES_DIR;
  mkdir("out");
  ASSERT_EQ(run({examples + "/gsm90", "out", examples + "/site.met"}).status, 0);
  const Result r =
      tool({"plot", "out/20220831.wex", "out/20220829.wex", "out/20220830", "-o", "days.svg"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string svg = file("days.svg");
  EXPECT_TRUE(wellFormed(svg));
  // The title takes its days from the earliest and the latest dataset, although the one of 31.08
  // is given first.
  EXPECT_NE(svg.find(": F [nT], 2022-08-29 to 2022-08-31</text>"), std::string::npos);
  // The reading of 31.08 00:00:00 that two days hold counts once; the
  // stretch from 29.08 to 30.08 21:00 is a gap beside the one of 22:00.
  EXPECT_NE(svg.find(">2022-08-29T00:00:00.000Z to 2022-08-31T02:59:59.000Z, 3 datasets, 108000 "
                     "samples every 1s, 107100 defined, 2 gaps<"),
            std::string::npos);
  const std::size_t d = svg.find(" d=\"M");
  ASSERT_NE(d, std::string::npos);
  const std::string path = svg.substr(d, svg.find('"', d + 4) - d);
  // The three stretches are 29.08, then 30.08 up to the gap at 22:00, then 30.08 from 22:15 on,
  // running through midnight into 31.08. A break at the shared midnight would make four.
  EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 3) << "unbroken at 31.08 00:00";
  // The same bytes are expected from another order of the datasets, from names without .wex and
  // from standard output, so none of these may leave a trace in the picture.
  EXPECT_EQ(tool({"plot", "out/20220829", "out/20220830", "out/20220831", "-o", "-"}).out, svg);
}

TEST_F(Wextool, PlotPanelsAndTheDatasetsThatCannotShareAPicture) {
  const std::vector<double> v = {1, 2, 3};
  writeDataset("f", v);
  writeDataset("fz", v, 1, {"F", "Z"});
  writeDataset("xyz", v, 1, {"X", "Y", "Z"});
  writeDataset("minutes", v, 1, {"F"}, DT::usPerMin);
  const Result two = tool({"plot", "fz", "-o", "fz.svg"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_NE(file("fz.svg").find("width=\"960\" height=\"600\""), std::string::npos)
      << "200 pixels more for the second panel";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages name datasets as they were typed, with or without .wex. In the second case f
  // agrees with itself, so the pair reported is f and the first dataset that differs. The height
  // of 339 is one pixel below the least for three panels.
  const Case cases[] = {
      {{"f", "fz"},
       "wextool plot: f and fz cannot share a picture: their channels differ (F [nT]; F [nT], Z "
       "[nT])\n"},
      {{"f", "f", "minutes.wex"},
       "wextool plot: f and minutes.wex cannot share a picture: their samplings differ (1s, "
       "1m)\n"},
      {{"xyz", "--height", "339"},
       "wextool plot: a picture of 3 panels needs --height 340 or more\n"},
  };
  for (const Case& c : cases) {
    // The options stand before the datasets here, while other tests put them behind: both orders
    // have to be accepted.
    std::vector<std::string> args = {"plot", "-o", "p.svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = tool(args);
    EXPECT_EQ(r.status, 2) << c.message;
    // The usage follows the message, so the comparison ends at the first newline.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message);
    EXPECT_FALSE(exists("p.svg")) << c.message;
  }
  // The accepted side of the limit. It has to come after the loop, because it makes the p.svg that
  // the cases above must not find.
  EXPECT_EQ(tool({"plot", "xyz", "--height", "340", "-o", "p.svg"}).status, 0);
}

TEST_F(Wextool, SeveralDatasetsExportIntoADirectory) {
  put("in/20220830.G90", gapDay());
  put("in/20220831.G90", fractionDay());
  convertDays();
  // The directory csv does not exist yet and is made by this call; the names in it are those of
  // the datasets with .wex replaced by .csv.
  const Result r =
      tool({"export", "out/20220830.wex", "out/20220831.wex", "--format", "csv", "-d", "csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tool({"export", "out/20220830", "--format", "csv", "-d", "csv"}).status, 0)
      << "an existing directory is written into";
  EXPECT_EQ(files("csv"), (std::vector<std::string>{"20220830.csv", "20220831.csv"}));
  EXPECT_EQ(file("csv/20220831.csv"), tool({"export", "out/20220831", "--format", "csv"}).out);
  const Result o = tool({"export", "out/20220831", "--format", "csv", "-o", "one.csv"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(file("one.csv"), file("csv/20220831.csv"));
  // One missing directory is made, but not its parent: no is absent, so no/such fails. This is a
  // failure of the system and gives status 1, whereas wrong usage gives 2.
  const Result deep = tool({"export", "out/20220831", "--format", "csv", "-d", "no/such"});
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.err, "wextool: no/such: cannot be made (No such file or directory)\n");
}

TEST_F(Wextool, UnreadableDatasetsAreNamedAndTheOthersGoThrough) {
  put("in/20220830.G90", gapDay());
  put("in/20220831.G90", fractionDay());
  convertDays();
  put("empty.wex", "");
  // Three of the five samples remain, 12 bytes instead of 20. The description is left as it was,
  // so the two contradict each other.
  put("out/20220831.1", file("out/20220831.1").substr(0, 12));
  // The good dataset is last, which shows that three failures before it do not end the run. The
  // messages follow the order of the arguments, and one failure is enough for status 1.
  const Result info = tool({"info", "missing", "empty", "out/20220831", "out/20220830"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err,
            "wextool: missing: the description file missing.wex cannot be opened (No such file or "
            "directory)\n"
            "wextool: empty: the description file is empty or shorter than its type identifier\n"
            "wextool: out/20220831: data file out/20220831.1 has 12 bytes, the description says 20 "
            "bytes (5 samples of 4 bytes)\n");
  // A dataset whose description can be read is still reported, with the problem at its channel, in
  // addition to the message on standard error.
  EXPECT_NE(info.out.find("    problem   data file out/20220831.1 has 12 bytes"),
            std::string::npos);
  EXPECT_NE(info.out.find("out/20220830\n  site        EXS\n"), std::string::npos)
      << "the good dataset is reported in full";

  mkdir("x");
  const Result exp =
      tool({"export", "out/20220831", "missing", "out/20220830", "--format", "csv", "-d", "x"});
  EXPECT_EQ(exp.status, 1);
  EXPECT_EQ(exp.err,
            "wextool: out/20220831: data file out/20220831.1 has 12 bytes, the description says 20 "
            "bytes (5 samples of 4 bytes)\n"
            "wextool: missing: the description file missing.wex cannot be opened (No such file or "
            "directory)\n");
  // The two failed datasets leave nothing in the directory, not even an empty file.
  EXPECT_EQ(files("x"), std::vector<std::string>{"20220830.csv"});

  // Until here this dataset was the good one; without its data file the description alone remains,
  // and plot and gaps both have to fail.
  std::remove((work + "out/20220830.1").c_str());
  const Result plot = tool({"plot", "out/20220830", "-o", "p.svg"});
  EXPECT_EQ(plot.status, 1);
  EXPECT_EQ(plot.err,
            "wextool: out/20220830: data file out/20220830.1 cannot be opened (No such file or "
            "directory), the description says 40 bytes (10 samples of 4 bytes)\n");
  EXPECT_FALSE(exists("p.svg"));
  EXPECT_EQ(tool({"gaps", "out/20220830"}).status, 1);
}

TEST_F(Wextool, WrongUsageExitsWithTwoAndPrintsTheUsage) {
  put("in/20220830.G90", gapDay());
  convertDays();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is compared as the start of standard error, so an entry may end early; those that
  // go on to "usage:" also fix what follows the message. The value -1 shows that an argument after
  // --min is taken as its value even when it begins with a dash.
  const Case cases[] = {
      {{}, "wextool: no command given\nusage: wextool COMMAND"},
      {{"show", "out/20220830"}, "wextool: unknown command show\nusage: wextool COMMAND"},
      {{"info"}, "wextool info: no dataset given\nusage: wextool info"},
      {{"info", "out/20220830", "--min", "3"}, "wextool info: unknown option --min\n"},
      {{"gaps", "out/20220830", "--min"}, "wextool gaps: option --min needs a value\n"},
      {{"gaps", "out/20220830", "--min", "-1"}, "wextool gaps: --min needs a number of seconds"},
      {{"gaps", "out/20220830", "--min", "1x"}, "wextool gaps: --min needs a number of seconds"},
      {{"export", "out/20220830"}, "wextool export: --format is needed\n"},
      {{"export", "out/20220830", "--format", "json"}, "wextool export: unknown format json\n"},
      {{"export", "out/20220830", "out/20220830", "--format", "csv"},
       "wextool export: several datasets need -d DIR\n"},
      {{"export", "out/20220830", "--format", "csv", "-o", "a", "-d", "b"},
       "wextool export: -o and -d exclude each other\n"},
      {{"export", "out/20220830", "--format", "csv", "-d", ""},
       "wextool export: -d needs a directory\n"},
      {{"export", "out/20220830", "--format", "iaga2002", "--iaga-code", "ABCD"},
       "wextool export: an IAGA code has three letters or digits, not ABCD\n"},
      {{"export", "out/20220830", "--format", "iaga2002", "--data-type", "raw"},
       "wextool export: unknown data type raw\n"},
      {{"plot", "out/20220830"}, "wextool plot: -o FILE.svg is needed\n"},
      {{"plot", "out/20220830", "-o", "p.svg", "--width", "50"},
       "wextool plot: --width needs a whole number from 200 to 10000\n"},
      {{"plot", "out/20220830", "-o", "p.svg", "--height", "3e2"},
       "wextool plot: --height needs a whole number from 200 to 10000\n"},
  };
  for (const Case& c : cases) {
    const Result r = tool(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0] + " " + c.message;
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << what << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: wextool"), std::string::npos) << what;
    // Without a known command there is no help of a command to point to, so the empty call and
    // show are left out.
    if (!c.args.empty() && c.args[0] != "show") {
      EXPECT_NE(r.err.find("'wextool " + c.args[0] + " --help' describes the command.\n"),
                std::string::npos)
          << what << ": a short usage and where the rest is";
    }
    EXPECT_EQ(r.err.find("  --"), std::string::npos) << what << ": no option list";
  }
  // Checked once behind the loop, which covers the plot cases with a valid -o and a wrong size.
  EXPECT_FALSE(exists("p.svg"));
}

TEST_F(Wextool, HelpOfEveryCommandGoesToStandardOutput) {
  // The list holds plain character pointers; the loop variable makes each a std::string, which the
  // concatenation below needs.
  for (const std::string command : {"info", "gaps", "export", "plot"}) {
    const Result r = tool({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind("usage: wextool " + command + " DATASET", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "") << command;
  }
  EXPECT_NE(tool({"plot", "--help"}).out.find("--height H  height in pixels, 200 to 10000"),
            std::string::npos);
  const Result r = tool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: wextool COMMAND", 0), 0u);
}

// Every command on every kind of file that is not a regular file, in place
// of the description or of the data file: refused by name, without waiting,
// and the good dataset behind them still goes through.
TEST_F(Wextool, NoCommandWaitsOnAFileThatIsNotARegularFile) {
  put("in/20220830.G90", gapDay());
  convertDays();
  for (const char* name : {"fifo", "dir", "device", "good"})
    for (const char* ext : {".wex", ".1"})
      fs::copy_file(work + "out/20220830" + ext, work + "out/" + name + ext);
  // The description names its own file: make each copy's entry match.
  for (const char* name : {"fifo", "dir", "device", "good"}) {
    // The names in the description are replaced with their braces: "file{20220830}" has 14
    // characters and cannot match the data file's "file{20220830.1}", which has 16. A new name for
    // the source day would need both numbers adapted.
    std::string d = file(std::string("out/") + name + ".wex");
    d.replace(d.find("file{20220830}"), 14, std::string("file{") + name + "}");
    d.replace(d.find("file{20220830.1}"), 16, std::string("file{") + name + ".1}");
    put(std::string("out/") + name + ".wex", d);
  }
  // The copied regular file has to go first, because mkfifo, and likewise making a directory or a
  // link, does not replace an existing name.
  fs::remove(work + "out/fifo.1");
  // Opening a named pipe for reading normally blocks until a writer comes, and none ever does
  // here. That is why these runs go through toolOrKill.
  ASSERT_EQ(mkfifo((work + "out/fifo.1").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((work + "pipe.wex").c_str(), 0644), 0);
  mkdir("folder.wex");
  fs::remove(work + "out/dir.1");
  mkdir("out/dir.1");
  fs::remove(work + "out/device.1");
  // Reading /dev/zero never reaches an end, so a tool that read until the end of the file would
  // not stop.
  fs::create_symlink("/dev/zero", work + "out/device.1");
  const std::string expected =
      "wextool: pipe: the description file pipe.wex is a named pipe, not a regular file\n"
      "wextool: folder: the description file folder.wex is a directory, not a regular file\n"
      "wextool: out/fifo: data file out/fifo.1 is a named pipe, not a regular file, the "
      "description says 40 bytes (10 samples of 4 bytes)\n"
      "wextool: out/dir: data file out/dir.1 is a directory, not a regular file, the description "
      "says 40 bytes (10 samples of 4 bytes)\n"
      "wextool: out/device: data file out/device.1 is a device, not a regular file, the "
      "description says 40 bytes (10 samples of 4 bytes)\n";
  // The same order as the messages in expected. The good dataset comes last, so its output proves
  // that the five refusals did not end the run.
  const std::vector<std::string> datasets = {"pipe",    "folder",     "out/fifo",
                                             "out/dir", "out/device", "out/good"};
  const std::vector<std::vector<std::string>> commands = {
      {"info"},
      {"gaps"},
      {"export", "--format", "csv", "-d", "x"},
      {"export", "--format", "iaga2002", "--iaga-code", "EXS", "-d", "y"}};
  // A copy of the entry, as the datasets are inserted into it right behind the command and before
  // the options.
  for (std::vector<std::string> args : commands) {
    args.insert(args.begin() + 1, datasets.begin(), datasets.end());
    const Result r = toolOrKill(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, expected) << args[0];
  }
  EXPECT_EQ(files("x"), std::vector<std::string>{"good.csv"});
  EXPECT_EQ(files("y"), std::vector<std::string>{"exs20220830vsec.sec"});
  for (const std::string& d : datasets) {
    // One dataset per call, since plot puts all its datasets into one picture and the good one has
    // to succeed by itself.
    const Result r = toolOrKill({"plot", d, "-o", "p.svg"});
    EXPECT_EQ(r.status, d == "out/good" ? 0 : 1) << d << ": " << r.err;
  }
}

TEST_F(Wextool, ExportRefusesTwoDatasetsThatGiveOneFileName) {
  put("in/20220830.G90", gapDay());
  convertDays();
  // Two directories with the same dataset name in them: with -d the directory is dropped from the
  // output's name, so both would end at the same file.
  for (const char* dir : {"a", "b"}) {
    mkdir(dir);
    for (const char* ext : {".wex", ".1"})
      fs::copy_file(work + "out/20220830" + ext, work + dir + "/20220830" + ext);
  }
  const Result csv =
      tool({"export", "a/20220830.wex", "b/20220830.wex", "--format", "csv", "-d", "x"});
  EXPECT_EQ(csv.status, 2);
  EXPECT_EQ(csv.err.rfind("wextool export: the datasets a/20220830.wex and b/20220830.wex would "
                          "both be written to x/20220830.csv\n",
                          0),
            0u)
      << csv.err;
  // Even the directory is not made, so the clash has to be found before the first output is begun.
  EXPECT_FALSE(exists("x")) << "nothing is written";
  // Here the name comes from the code and the date instead of the dataset's name; without
  // --iaga-code it starts with xxx.
  const Result iaga =
      tool({"export", "out/20220830", "a/20220830", "--format", "iaga2002", "-d", "y"});
  EXPECT_EQ(iaga.status, 2);
  EXPECT_NE(iaga.err.find("out/20220830 and a/20220830 would both be written to "
                          "y/xxx20220830vsec.sec"),
            std::string::npos)
      << iaga.err;
  EXPECT_FALSE(exists("y"));
}

// A data file that does not match its description, in both directions:
// every command names the reason with both sizes and exits 1.
TEST_F(Wextool, EveryCommandChecksTheDatasetTheSameWay) {
  put("in/20220830.G90", gapDay());
  convertDays();
  struct Case {
    const char* what;
    std::string description, data;
    const char* error;
  };
  const std::string description = file("out/20220830.wex"), data = file("out/20220830.1");
  std::string negative = description;
  // The search starts at [channel] so that the length of the channel is changed and not one that
  // stands earlier in the description. The replaced text, " length{10}", has 11 characters.
  negative.replace(negative.find(" length{10}", negative.find("[channel]")), 11, " length{-5}");
  // Eight bytes more make 48, two whole samples too many; 39 bytes cut the last sample in the
  // middle. The negative length comes with intact data, so the description alone is at fault.
  const Case cases[] = {
      {"longer", description, data + std::string(8, '\0'),
       "data file out/20220830.1 has 48 bytes, the description says 40 bytes (10 samples of 4 "
       "bytes)"},
      {"shorter", description, data.substr(0, 39),
       "data file out/20220830.1 has 39 bytes, the description says 40 bytes (10 samples of 4 "
       "bytes)"},
      {"negative length", negative, data,
       "channel 1: the description gives a length of -5 samples; data file out/20220830.1 has 40 "
       "bytes"},
  };
  for (const Case& c : cases) {
    // Both files are written anew for each case, so nothing of the case before remains.
    put("out/20220830.wex", c.description);
    put("out/20220830.1", c.data);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"info", "out/20220830"},
                                               {"gaps", "out/20220830"},
                                               {"export", "out/20220830", "--format", "csv"},
                                               {"export", "out/20220830", "--format", "iaga2002"},
                                               {"plot", "out/20220830", "-o", "p.svg"}}) {
      const Result r = tool(args);
      EXPECT_EQ(r.status, 1) << c.what << ": " << args[0];
      EXPECT_EQ(r.err, "wextool: out/20220830: " + std::string(c.error) + "\n")
          << c.what << ": " << args[0];
    }
  }
  EXPECT_FALSE(exists("p.svg"));
}

TEST_F(Wextool, AFailedExportOrPlotLeavesNoFile) {
  // The bad value is the last of 100000, so the export meets it after nearly all lines are
  // formatted. 1000000.00 needs ten characters where a column has eight.
  std::vector<double> values(100000, 48000.0);
  values.back() = 1e6;  // too wide for IAGA-2002, found at the end
  writeDataset("wide", values);
  // The scale lets four-byte samples stand for values this large. Each value is finite as a
  // double, but their distance of 3e308 exceeds the largest double, about 1.8e308. The CSV export
  // below needs no such range and succeeds.
  writeDataset("huge", {1.5e308, -1.5e308}, 1e308);
  mkdir("o");
  // The old content shows whether a failed export touched an existing target.
  put("o/kept.sec", "old");
  const Result e = tool({"export", "wide", "--format", "iaga2002", "-o", "o/kept.sec"});
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.err.find("value 1000000.00, does not fit"), std::string::npos) << e.err;
  const Result p = tool({"plot", "huge", "-o", "o/new.svg"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "wextool: huge: the values are too large to plot\n");
  EXPECT_EQ(files("o"), std::vector<std::string>{"kept.sec"}) << "no partial or temporary file";
  EXPECT_EQ(file("o/kept.sec"), "old");
  const Result ok = tool({"export", "huge", "--format", "csv", "-o", "o/kept.sec"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(files("o"), std::vector<std::string>{"kept.sec"});
  struct stat st;
  ASSERT_EQ(stat((work + "o/kept.sec").c_str(), &st), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 this is 0644. A target left with the narrow 0600 of a private temporary
  // file would fail here.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the permissions of a file made anew";
}

TEST_F(Wextool, ADashWritesToStandardOutput) {
  put("in/20220830.G90", gapDay());
  convertDays();
  const Result csv = tool({"export", "out/20220830", "--format", "csv", "-o", "-"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out, tool({"export", "out/20220830", "--format", "csv"}).out);
  const Result plot = tool({"plot", "out/20220830", "-o", "-"});
  EXPECT_EQ(plot.status, 0);
  EXPECT_TRUE(wellFormed(plot.out));
  EXPECT_FALSE(exists("-"));
  // A target that is no regular file is written into, never replaced.
  fs::create_symlink("/dev/null", work + "sink");
  EXPECT_EQ(tool({"export", "out/20220830", "--format", "csv", "-o", "sink"}).status, 0);
  // is_symlink looks at the link itself and is_character_file at what it leads to, so together
  // they show that neither the link nor its target was replaced.
  EXPECT_TRUE(fs::is_symlink(work + "sink"));
  EXPECT_TRUE(fs::is_character_file(work + "sink"));
  mkdir("folder");
  const Result dir = tool({"export", "out/20220830", "--format", "csv", "-o", "folder"});
  EXPECT_EQ(dir.status, 1);
  EXPECT_EQ(dir.err, "wextool: out/20220830: folder: cannot be written (Is a directory)\n");
}

// Longer than a hundred days of seconds: memory is bounded by the blocks of
// the reader, not by the dataset.
TEST_F(Wextool, ADatasetOfAnyLengthIsRead) {
  // The samples 0 to 8640001: the first 8640001 stay undefined and the last one holds 7. The gap
  // therefore ends at sample 8640000, exactly 100 days after 01.08., which is 09.11. at 00:00:00.
  const int length = 100 * 86400 + 2;
  {
    // The inner block ends the writer before the tool opens the files.
    wex w;
    w.create(work + "long");
    w.Date(DT::date("01.08.2022 00:00:00"))->Sampling(DT::time(DT::usPerS))->Length(length);
    w.add(1, chan::u2, 0)->Name("F")->Unit("nT");
    const double last = 7;
    // The position counts from 0, so length - 1 is the last sample. One value is written instead
    // of a buffer of the full length.
    w.rewrite(1, 1, &last, length - 1);  // every sample before it undefined
  }
  const Result gaps = tool({"gaps", "long"});
  EXPECT_EQ(gaps.status, 0) << gaps.err;
  EXPECT_EQ(gaps.out, "2022-08-01T00:00:00.000Z 2022-11-09T00:00:00.000Z 8640001\n");
  const Result info = tool({"info", "long"});
  EXPECT_NE(info.out.find("    defined   1\n"), std::string::npos) << info.out << info.err;
  EXPECT_NE(info.out.find("    mean      7.00\n"), std::string::npos);
}

TEST_F(Wextool, AMissingDescriptionIsNamedWithTheSystemsReason) {
  put("in/20220830.G90", gapDay());
  convertDays();
  // The tool adds .wex to a name that does not end in it: the directory out is looked up as
  // out.wex, and the name of a data file gets the ending added behind .1.
  const Result r = tool({"info", "out", "out/20220830.1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "wextool: out: the description file out.wex cannot be opened (No such file or "
            "directory)\n"
            "wextool: out/20220830.1: the description file out/20220830.1.wex cannot be opened "
            "(No such file or directory)\n");
}

}  // namespace

// A full standard output is a failure that every printing command names.
TEST_F(Wextool, AFullStandardOutputIsReported) {
  std::vector<double> values(600, 48000.0);
  // The spike and the gap give spikes and gaps something to print; a command with no output would
  // have nothing that could fail on a full device.
  values[300] = 48100.0;  // a spike
  values[400] = NAN;      // a gap
  writeDataset("day", values);
  const char* const commands[] = {
      "info day",      "gaps day",  "export day --format csv", "export day --format iaga2002",
      "plot day -o -", "spikes day"};
  for (const char* command : commands) {
    // Writes to /dev/full fail as on a full disk. Standard error goes to a file, so that the
    // message can be read after the run.
    const std::string line =
        std::string(WEXTOOL_BIN) + " " + command + " >/dev/full 2>" + work + "err";
    const int status = std::system(("cd " + work + " && " + line).c_str());
    // The exit status has a meaning only when the shell ended normally, so this is asserted before
    // it is read.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 1) << command;
    EXPECT_NE(file("err").find("standard output: cannot be written"), std::string::npos)
        << command << ": " << file("err");
  }
}
