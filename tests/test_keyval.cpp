// Key-value text: value bindings, the entry and section scanners, string
// escaping and the date and time stream operators.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../dataset/wex.h"
#include "scratch.h"

namespace {

// Small input files in a fresh directory; each feed() writes the text to a
// new file and opens it, as a description file is opened.
class Inputs : public Scratch {
 public:
  // Numbering the files by count gives each stream a file of its own, so a test can hold several
  // open at once. Binary mode on both sides keeps bytes such as \r\n exactly as the case spells
  // them.
  std::ifstream feed(const std::string& text) {
    const std::string name = (*this)("in" + std::to_string(count++));
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the next line opens it for reading.
    std::ofstream(name, std::ios::binary) << text;
    return std::ifstream(name, std::ios::binary);
  }

 private:
  int count = 0;
};

// Stream state a reader leaves: good with a given next character (EOF for
// none), failed, or bad.
enum After { Good, Failed, Bad };

std::string describe(std::ifstream& in) {
  std::ostringstream s;
  s << "good=" << in.good() << " eof=" << in.eof() << " fail=" << in.fail() << " bad=" << in.bad();
  return s.str();
}

// Good is tested before peek(), because peek() at the end of the input sets eofbit itself. The
// ASSERT leaves only this function, so a stream that is not good skips the peek and the caller
// goes on. fail() is also true when badbit is set, so Failed accepts a bad stream, while Bad
// insists on badbit. next matters for Good alone.
void expectAfter(std::ifstream& in, After after, int next, const std::string& text) {
  switch (after) {
    case Good:
      ASSERT_TRUE(in.good()) << text << ": " << describe(in);
      EXPECT_EQ(in.peek(), next) << text;
      break;
    case Failed:
      EXPECT_TRUE(in.fail()) << text << ": " << describe(in);
      break;
    case Bad:
      EXPECT_TRUE(in.bad()) << text << ": " << describe(in);
      break;
  }
}

// These overloads map each bound type to something that gtest can compare and print; dates and
// spans are compared by their microsecond counts.
long long countOf(int v) { return v; }
double countOf(double v) { return v; }
std::string countOf(const std::string& v) { return v; }
long long countOf(const DT::date& v) { return v.us; }
long long countOf(const DT::time& v) { return v.us; }

// One value read by val<T>::set(in, '}'): its result, the value on success,
// the stream state and, when good, the next character.
template <class T>
struct SetCase {
  const char* key;
  const char* text;
  bool ok;
  T value;
  After after;
  int next;
};

// Each case gets a target of its own that starts at initial, a value no successful case expects,
// so a set() that reports success without storing anything is noticed. The state goes from -1 to 1
// on success and to -2 on failure. What a failed set() leaves in the target is not checked, so the
// value column of a failing case is only a filler.
template <class T>
void runSetCases(const std::vector<SetCase<T>>& cases, const T& initial) {
  Inputs s;
  for (const SetCase<T>& c : cases) {
    T target = initial;
    val<T> v(target, c.key, -1);
    std::ifstream in = s.feed(c.text);
    EXPECT_EQ(v.set(in, '}'), c.ok) << c.text;
    EXPECT_EQ(v.state, c.ok ? 1 : -2) << c.text;
    EXPECT_EQ(v.target, &target) << c.text;
    if (c.ok) {
      EXPECT_EQ(countOf(target), countOf(c.value)) << c.text;
    }
    expectAfter(in, c.after, c.next, c.text);
  }
}

const long long newYear2000 = 730425 * DT::usPerDay;  // 1 January 2000 00:00:00

// The character after the number and its whitespace is consumed even when it is not the
// terminator. For "12x}[" the 12 is read, the x is taken and refused, and the stream stays good
// with '}' next. When no number can be read, or the input ends before the brace, the stream itself
// fails.
TEST(ValSet, IntTakesNumberThenWhitespaceThenTerminator) {
  runSetCases<int>(
      {
          {"version", "100}[", true, 100, Good, '['},
          {"version", " 100 }[", true, 100, Good, '['},
          {"version", "\n-7\t\r\n}[", true, -7, Good, '['},
          {"version", "+5}x", true, 5, Good, 'x'},
          {"length", "12x}[", false, 0, Good, '}'},
          {"length", "12 3}[", false, 0, Good, '}'},
          {"version", "}[", false, 0, Failed, 0},
          {"version", "abc}[", false, 0, Failed, 0},
          {"version", "12", false, 0, Failed, 0},
          {"version", "12  ", false, 0, Failed, 0},
      },
      -99);
}

// In "1.5.2}[" the number ends after 1.5; the second point is taken in place of the terminator and
// refused, which leaves '2' as the next character.
TEST(ValSet, DoubleTakesAnyStandardForm) {
  runSetCases<double>(
      {
          {"scale", "0.5}[", true, 0.5, Good, '['},
          {"scale", " -2.5E3 }[", true, -2500.0, Good, '['},
          {"scale", "1e-05}[", true, 1e-05, Good, '['},
          {"scale", "1.23457e+06}[", true, 1234570.0, Good, '['},
          {"scale", "7}[", true, 7.0, Good, '['},
          {"scale", "1.5.2}[", false, 0, Good, '2'},
          {"scale", "x}[", false, 0, Failed, 0},
          {"scale", "", false, 0, Failed, 0},
      },
      -99.0);
}

// A brace closes the value only if no second brace follows it, so the reader has to look one
// character ahead. In "a}}}[" the first two braces give one '}' and the third closes, and "}}}}}["
// is two pairs and a closer. "a}}" fails because its pair is text and nothing closes the value.
// Whitespace at either end is dropped and each inner run becomes one blank.
TEST(ValSet, PlainStringFoldsWhitespaceAndUndoublesTerminator) {
  runSetCases<std::string>(
      {
          {"site", "  two   words\n here  }[", true, "two words here", Good, '['},
          {"site", " \t\r\n\v\f}[", true, "", Good, '['},
          {"site", "}[", true, "", Good, '['},
          {"site", "a\t\tb}[", true, "a b", Good, '['},
          {"site", "a}}b}[", true, "a}b", Good, '['},
          {"site", "a}}}[", true, "a}", Good, '['},
          {"site", "}}}}}[", true, "}}", Good, '['},
          {"site", " a }} b }[", true, "a } b", Good, '['},
          {"site", "a{b}[", true, "a{b", Good, '['},
          {"site", "abc", false, "", Failed, 0},
          {"site", "a}}", false, "", Failed, 0},
      },
      std::string("old value"));
}

// The star at the end of the key selects this mode: whitespace is kept byte for byte, while
// doubled braces are still reduced to one.
TEST(ValSet, StarStringIsVerbatim) {
  runSetCases<std::string>(
      {
          {"comment*", " a}}b\n }[", true, " a}b\n ", Good, '['},
          {"comment*", "  x  }[", true, "  x  ", Good, '['},
          {"comment*", "a\r\n\tb}[", true, "a\r\n\tb", Good, '['},
          {"comment*", "}[", true, "", Good, '['},
          {"comment*", "x}}}[", true, "x}", Good, '['},
          {"comment*", "  never closed\n", false, "", Failed, 0},
      },
      std::string("old value"));
}

// Two failures differ in the stream: text that is no date sets badbit, while a good date without
// its closing brace only fails the stream. Trailing text such as the x after a complete date makes
// the whole value invalid.
TEST(ValSet, DateParsesTheWholeTextUpToTheBrace) {
  runSetCases<DT::date>(
      {
          {"date", " 1 jan 2000 0:0:0 }[", true, DT::date(newYear2000), Good, '['},
          {"date", "01.01.2000 00:00:00.000001}[", true, DT::date(newYear2000 + 1), Good, '['},
          {"date", "\n01.01.2000 00:00:00\n}[", true, DT::date(newYear2000), Good, '['},
          {"date", "garbage}[", false, DT::date(), Bad, 0},
          {"date", "}[", false, DT::date(), Bad, 0},
          {"date", "1 jan 2000 0:0:0 x}[", false, DT::date(), Bad, 0},
          {"date", "1 jan 2000 0:0:0", false, DT::date(), Failed, 0},
      },
      DT::date(5));
}

// The long case adds up to 86400 + 7200 + 180 + 4.5 = 93784.5 seconds, or 93784500000
// microseconds. A fraction is accepted on the seconds but refused on the minutes, and a negative
// or empty span is refused too.
TEST(ValSet, TimeParsesTheWholeTextUpToTheBrace) {
  runSetCases<DT::time>(
      {
          {"sampling", "1s}[", true, DT::time(1000000), Good, '['},
          {"sampling", " 1d 2h 3m 4.5s }[", true, DT::time(93784500000LL), Good, '['},
          {"sampling", "0s}[", true, DT::time(0), Good, '['},
          {"sampling", "1.5m}[", false, DT::time(), Bad, 0},
          {"sampling", "-1s}[", false, DT::time(), Bad, 0},
          {"sampling", "}[", false, DT::time(), Bad, 0},
      },
      DT::time(5));
}

// The first call consumes its own brace, so the second starts right at "second"; the old text is
// replaced, not appended to.
TEST(ValSet, SecondSetReplacesTheValue) {
  Inputs s;
  std::string target;
  val<std::string> v(target, "site", -1);
  std::ifstream in = s.feed("first}second}");
  ASSERT_TRUE(v.set(in, '}'));
  ASSERT_TRUE(v.set(in, '}'));
  EXPECT_EQ(target, "second");
}

TEST(ValSet, ConstructorKeepsStateUntilSet) {
  int n = 3;
  val<int> v(n, "version", 7);
  EXPECT_EQ(v.state, 7);
  EXPECT_EQ(v.target, &n);
  EXPECT_EQ(v.key(), "version");
}

TEST(BasicVal, StarKeyIsRecognisedByItsLastCharacter) {
  struct Case {
    const char* key;
    bool star;
  };
  const Case cases[] = {
      {"comment*", true}, {"comment", false}, {"", false}, {"*", true}, {"a*b", false},
  };
  for (const Case& c : cases) {
    std::string s;
    val<std::string> v(s, c.key, -1);
    EXPECT_EQ(v.key(), c.key);
    EXPECT_EQ(v.isast(), c.star) << '"' << c.key << '"';
  }
}

// Records what operator>> passes through the virtual slot.
class SpyVal : public basic_val {
 public:
  SpyVal() : basic_val("spy") {}
  bool set(std::ifstream&, char terminator) override {
    seen = terminator;
    return false;
  }
  const std::string& get() override { return text; }
  char seen = 0;
  std::string text;
};

TEST(BasicVal, ExtractionCallsSetWithBraceAndReturnsTheStream) {
  Inputs s;
  std::ifstream in = s.feed("x}");
  SpyVal spy;
  basic_val& v = spy;
  std::ifstream& r = in >> v;
  EXPECT_EQ(&r, &in);
  EXPECT_EQ(spy.seen, '}');
  // set() returned false, yet the stream is still good: the operator does not turn the result into
  // a stream error. A caller using >> must learn of a failure in another way, such as from the
  // state, which val sets to -2.
  EXPECT_TRUE(in.good());
}

// A negative state gives empty text; 0 and 1 both give the value. Doubles are printed with the six
// significant digits of a default stream, so 1234567 becomes 1.23457e+06 and would read back as
// 1234570. A brace is not doubled here, as that is the work of wrstr.
TEST(ValGet, TextFollowsStateAndDefaultFormatting) {
  int i = 5;
  double d = 0.1234567, big = 1234567.0;
  std::string str = "a}b";
  DT::date date(newYear2000);
  DT::time span(90000000);
  val<int> vi(i, "a", -1), vi0(i, "a", 0);
  val<double> vd(d, "a", 0), vbig(big, "a", 1);
  val<std::string> vs(str, "a", 0);
  val<DT::date> vdate(date, "a", 0);
  val<DT::time> vspan(span, "a", 0);
  EXPECT_EQ(vi.get(), "");
  EXPECT_EQ(vi0.get(), "5");
  EXPECT_EQ(vd.get(), "0.123457");
  EXPECT_EQ(vbig.get(), "1.23457e+06");
  EXPECT_EQ(vs.get(), "a}b");
  EXPECT_EQ(vdate.get(), "01.01.2000 00:00:00.000000");
  EXPECT_EQ(vspan.get(), "1m 30s");
  // The reference points into the val itself, so it must not outlive the object, and a later get()
  // can change the text behind it.
  EXPECT_EQ(&vi0.get(), &vi0.text);
}

// The failed set() moves the state from 1 to -2, and that alone empties the text, whatever the
// target then holds.
TEST(ValGet, EmptyAfterAFailedSet) {
  Inputs s;
  int n = 0;
  val<int> v(n, "version", -1);
  std::ifstream good = s.feed("42}");
  ASSERT_TRUE(v.set(good, '}'));
  EXPECT_EQ(v.get(), "42");
  std::ifstream bad = s.feed("oops}");
  ASSERT_FALSE(v.set(bad, '}'));
  EXPECT_EQ(v.get(), "");
}

// A key table of every bound type, as the readers build one.
struct Table {
  int version = -1;
  double scale = -1;
  std::string site = "unset", comment = "unset";
  DT::date date;
  DT::time sampling;
  // The vals keep the addresses of the fields above, and the table keeps the addresses of the
  // vals. A copied Table would still point into the original, so one has to be built where it is
  // used.
  val<int> vVersion{version, "version", -1};
  val<double> vScale{scale, "scale", -1};
  val<std::string> vSite{site, "site", -1};
  val<std::string> vComment{comment, "comment*", -1};
  val<DT::date> vDate{date, "date", -1};
  val<DT::time> vSampling{sampling, "sampling", -1};
  basic_val* table[6] = {&vVersion, &vScale, &vSite, &vComment, &vDate, &vSampling};
};

// The result is 0 when the scan reaches '[', which stays unread for the section reader, and -1
// when the input ends first, even after complete entries. It is -2 when something other than '{'
// follows the key, -3 when the key is not in the table, and -4 when reading the value fails the
// stream.
TEST(Rdkey, ResultAndStreamStateForEachOutcome) {
  struct Case {
    const char* text;
    int result;
    After after;
    int next;
  };
  // The case version{12x} gives -2 and not -4: set() takes the x but leaves the stream good at
  // '}', which is then consumed where an entry should start. Keys are case-sensitive and consist
  // of letters with an optional star, so a_b stops at the underscore. An unknown key is reported
  // once its '{' has been read, with the value still unread.
  const Case cases[] = {
      {" version{100}\n[channel]", 0, Good, '['},
      {"[x", 0, Good, '['},
      {"\r\n\t [", 0, Good, '['},
      {" site {x}\n comment*{ y }\r\n\t[", 0, Good, '['},
      {" version\t\n{7}[", 0, Good, '['},
      {"version{1}scale{2}[", 0, Good, '['},
      {"", -1, Failed, 0},
      {" version{100}\n", -1, Failed, 0},
      {" version{100} ver", -1, Failed, 0},
      {" version", -1, Failed, 0},
      {" version  \n", -1, Failed, 0},
      {" comment*", -1, Failed, 0},
      {" site{x}", -1, Failed, 0},
      {" comment*{x}", -1, Failed, 0},
      {" site{a}}}", -1, Failed, 0},
      {" version=1}[", -2, Good, '1'},
      {" comment *{x}[", -2, Good, '{'},
      {" a_b{1}[", -2, Good, 'b'},
      {" version{12x}[", -2, Good, '['},
      {" site}x}[", -2, Good, 'x'},
      {" comment{x}[", -3, Good, 'x'},
      {" {5}[", -3, Good, '5'},
      {" Version{5}[", -3, Good, '5'},
      {" site*{x}[", -3, Good, 'x'},
      {" version{}[", -4, Failed, 0},
      {" scale{x}[", -4, Failed, 0},
      {" date{nonsense}[", -4, Failed, 0},
      {" sampling{1.5m}[", -4, Failed, 0},
      {" site{never closed", -4, Failed, 0},
      {" comment*{never closed", -4, Failed, 0},
  };
  Inputs s;
  for (const Case& c : cases) {
    Table t;
    std::ifstream in = s.feed(c.text);
    EXPECT_EQ(iwex::rdkey(6, t.table, in), c.result) << '"' << c.text << '"';
    expectAfter(in, c.after, c.next, c.text);
  }
}

// In the comment, "}}" gives one brace, the blank after it is kept and the next brace closes the
// value. The scale key does not occur, so both its value and its state stay at -1, which is how a
// caller can tell an absent key.
TEST(Rdkey, FillsEveryBoundTypeAndKeepsTheLastOfARepeatedKey) {
  Inputs s;
  Table t;
  std::ifstream in = s.feed(
      " version{1}\n site{  a   b }\n comment*{ c\n}} }\n date{ 1 jan 2000 0:0:0 }\n"
      " sampling{1m}\n version{2}\n[channel]");
  ASSERT_EQ(iwex::rdkey(6, t.table, in), 0);
  EXPECT_EQ(t.version, 2);
  EXPECT_EQ(t.site, "a b");
  EXPECT_EQ(t.comment, " c\n} ");
  EXPECT_EQ(t.date.us, newYear2000);
  EXPECT_EQ(t.sampling.us, 60000000LL);
  EXPECT_EQ(t.scale, -1);
  EXPECT_EQ(t.vVersion.state, 1);
  EXPECT_EQ(t.vScale.state, -1);
}

TEST(Rdkey, StarAndPlainKeysAreDifferentKeys) {
  Inputs s;
  std::string comment;
  val<std::string> star(comment, "comment*", -1);
  basic_val* table[] = {&star};
  std::ifstream matched = s.feed("comment*{x}[");
  EXPECT_EQ(iwex::rdkey(1, table, matched), 0);
  EXPECT_EQ(comment, "x");
  std::ifstream plain = s.feed("comment{x}[");
  EXPECT_EQ(iwex::rdkey(1, table, plain), -3);
}

// scale is the second entry of the table, so with n = 1 it counts as unknown and its target is not
// touched.
TEST(Rdkey, LooksOnlyAtTheFirstNEntries) {
  Inputs s;
  Table t;
  std::ifstream in = s.feed(" scale{1}[");
  EXPECT_EQ(iwex::rdkey(1, t.table, in), -3);
  EXPECT_EQ(t.scale, -1);
}

// The letter comes back in lower case, and a blank stands for empty brackets. Zero means that the
// first character after whitespace was not '[' or that ']' never came. An unfamiliar name such as
// extra is not refused here; the caller has to decide on its letter.
TEST(Rds, ReturnsTheFirstLetterInsideTheBrackets) {
  struct Case {
    const char* text;
    char result;
    int next;  // the next character after a header, when one was read
  };
  const Case cases[] = {
      {"[info]", 'i', EOF},
      {"[INFO]", 'i', EOF},
      {" [ Info ] rest", 'i', ' '},
      {"\r\n\t[i]", 'i', EOF},
      {"[channel]\n x{1}", 'c', '\n'},
      {"[Channel]", 'c', EOF},
      {"[extra]", 'e', EOF},
      {"[]x", ' ', 'x'},
      {"[ ]", ' ', EOF},
      {"[ \n\t]", ' ', EOF},
      {"x[info]", 0, '['},
      {"[info", 0, 0},
      {"[", 0, 0},
      {"[  ", 0, 0},
      {"", 0, 0},
      {"  \n", 0, 0},
  };
  Inputs s;
  for (const Case& c : cases) {
    std::ifstream in = s.feed(c.text);
    EXPECT_EQ(iwex::rds(in), c.result) << '"' << c.text << '"';
    // Zero marks the cases whose position is not checked. EOF is negative, so the cases that
    // expect the end of the input are still compared.
    if (c.next != 0) {
      EXPECT_EQ(in.peek(), c.next) << '"' << c.text << '"';
    }
  }
}

TEST(Wrstr, DoublesEveryClosingBraceAndNothingElse) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"a}b", "a}}b"}, {"x}", "x}}"}, {"}}", "}}}}"}, {"a\nb{c\\", "a\nb{c\\"}, {"", ""},
  };
  for (const Case& c : cases) {
    std::string str = c.text;
    wrstr w(str);
    // wrstr keeps a pointer and not a copy, so the string has to live until the output is written.
    EXPECT_EQ(w.str, &str);
    std::ostringstream out;
    std::ostream& r = out << w;
    EXPECT_EQ(&r, &out);
    EXPECT_EQ(out.str(), c.written) << c.text;
  }
}

// The value "x}" is written as x}}} with its closer, and the reader takes the first two braces as
// text and the third as the end. The star key is needed because a plain one would fold the blanks
// and the line feed of the second value. The final '[' lets rdkey end with 0 instead of -1.
TEST(Wrstr, WrittenEntryReadsBack) {
  Inputs s;
  const std::string values[] = {"x}", " a}\n b}}", "}"};
  for (const std::string& value : values) {
    std::ostringstream out;
    out << " comment*{" << wrstr(value) << "}\n[";
    std::string back;
    val<std::string> v(back, "comment*", -1);
    basic_val* table[] = {&v};
    std::ifstream in = s.feed(out.str());
    EXPECT_EQ(iwex::rdkey(1, table, in), 0) << out.str();
    EXPECT_EQ(back, value) << out.str();
  }
}

// A default date writes nothing, hence the two bars side by side, whereas a zero span still writes
// 0s, a text that can be read back.
TEST(DateTimeOperators, WriteSixDecimalsAndTheSpanText) {
  std::ostringstream out;
  out << DT::date(newYear2000 + 500000) << '|' << DT::date() << '|' << DT::time(1000000) << '|'
      << DT::time(0) << '|' << DT::time(90000000);
  EXPECT_EQ(out.str(), "01.01.2000 00:00:00.500000||1s|0s|1m 30s");
}

// The brace is left for the caller, since set() has to check the terminator itself. The blank
// before it is taken as part of the date text.
TEST(DateTimeOperators, ReadStopsBeforeTheBrace) {
  std::istringstream in(" 1 jan 2000 0:0:0 }rest");
  DT::date d;
  std::istream& r = in >> d;
  EXPECT_EQ(&r, &in);
  EXPECT_EQ(d.us, newYear2000);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.peek(), '}');

  std::istringstream span("1m 30s}");
  DT::time t;
  span >> t;
  EXPECT_EQ(t.us, 90000000LL);
  EXPECT_EQ(span.peek(), '}');
}

// Without a brace the text runs to the end of the input and is still parsed. Only badbit is ruled
// out here, as reaching the end may set other flags.
TEST(DateTimeOperators, ReadRunsToTheEndOfInput) {
  std::istringstream in("01.01.2000 00:00:01");
  DT::date d;
  in >> d;
  EXPECT_EQ(d.us, newYear2000 + 1000000);
  EXPECT_FALSE(in.bad());

  std::istringstream span("2s");
  DT::time t;
  span >> t;
  EXPECT_EQ(t.us, 2000000LL);
  EXPECT_FALSE(span.bad());
}

// Refusal overwrites the old value: a date becomes -1 and a span 0. Since 0 is also what a valid
// 0s gives, only the stream state tells a refused span from an empty one.
TEST(DateTimeOperators, RefusedTextSetsBadbitAloneAndLeavesTheBrace) {
  std::istringstream in("not a date}");
  DT::date d(newYear2000);
  in >> d;
  EXPECT_EQ(in.rdstate(), std::ios::badbit);
  EXPECT_EQ(d.us, -1);
  // get() extracts nothing from a stream with badbit set, so the state is cleared before looking
  // at the brace.
  in.clear();
  EXPECT_EQ(in.get(), '}');

  std::istringstream span("1.5m}");
  DT::time t(7);
  span >> t;
  EXPECT_EQ(span.rdstate(), std::ios::badbit);
  EXPECT_EQ(t.us, 0);
  span.clear();
  EXPECT_EQ(span.get(), '}');
}

}  // namespace
