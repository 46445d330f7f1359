// wex: WEX datasets, a text description file plus one headerless binary data
// file per channel.
//
// Sections, in this order here and in wex.cpp: Paths, Undefined values,
// Key-value text, Channel, Description file, Dataset.
//
// A dataset with base path P has the description file P.wex and, for channel
// N, the data file P.N.
//
// Writing a day of one-second samples:
//   wex w;
//   w.create("out/20220101");
//   w.Date(start)->Sampling(DT::time(1000000))->Length(86400)->Site("ABC");
//   w.add(1, chan::f4, 0)->Name("F")->Unit("nT");  // channel 1, offset 0
//   w.write(1, 86400, grid);                       // iwex::ok (0) on success
//   w.rewrite(1, 1, &value, 17);                   // overwrite sample 17
//   w.close(0);                                    // writes out/20220101.wex
//
// Reading it back:
//   iwex r("out/20220101");                        // opened read-only
//   std::vector<double> v(r.length);
//   r.read(1, 0, r.length, v.data());              // iwex::ok; undefined samples NaN
//   r.Time(17).getstr(3);                          // "01.01.2022 00:00:17.000"
//
// Nothing throws. Every object keeps one status code: 0 and negative values
// mean usable (a negative value warns about the last operation), 1 means
// closed (datasets only), any other positive value means failed, and a failed
// object refuses further writes. After write and rewrite a dataset takes over
// its channel's status, so one failed channel stops the whole dataset.
#ifndef MAGWEX_DATASET_WEX_H
#define MAGWEX_DATASET_WEX_H

#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

#include "../datetime/dts.h"

// ---- Paths ---------------------------------------------------------------------

// Base of iwex and chan: splits paths at '/' and '\' alike, after an optional
// drive prefix "X:".
//   path       strfile  strpath
//   out/day/d1 d1       out/day/
//   d1         d1       ""
//   dir/       ""       dir/
//   C:x        x        C:
class common_errors {
 public:
  static std::string strfile(const std::string& p);  // the base name
  static std::string strpath(const std::string& p);  // the directory, with its separator
};

// ---- Undefined values ------------------------------------------------------------
//
// In memory a sample is a double, undefined when it is not below tUndef (NaN
// and +infinity included; there is no lower threshold). In a data file each
// code has its sentinel: chan::tValid for the integer codes, Undef for f4.
class UNDEF {
 public:
  UNDEF() = delete;                         // constants and static operations only
  static constexpr float maxValid = 1e38f;  // largest value an f4 sample holds
  static constexpr float tUndef = 1.5e38f;  // a value >= this is undefined
  static constexpr float Undef = 2e38f;     // the undefined value, also in f4

  static float undef();                  // Undef
  static bool isValid(double const& x);  // x < tUndef (widened exactly)
};

// ---- Key-value text ---------------------------------------------------------------
//
// An entry is `key{value}`: optional whitespace, a key of ASCII letters and
// digits with an optional '*' behind them (a star key, read verbatim),
// optional whitespace, '{', the value, '}'. A binding ties an expected key to
// a variable; a reader passes a table of bindings to iwex::rdkey.

class basic_val {
 public:
  explicit basic_val(const char* key);
  virtual ~basic_val();

  // Reads one value up to and including the terminator into the bound
  // variable; true when it was read and closed by the terminator.
  virtual bool set(std::ifstream& in, char terminator) = 0;
  // The bound variable as text ("" while the binding's state is negative).
  virtual const std::string& get() = 0;

  const std::string& key() const;  // exactly as written, '*' included
  bool isast() const;              // a star key: not empty and ends in '*'

 private:
  std::string name;
};

// Binding of a key to a variable of type int, double, std::string, DT::date
// or DT::time.
//   int, double: formatted extraction, then whitespace, then the terminator;
//     "12 }" is accepted, "12x}" gives false with the stream still good.
//   DT::date, DT::time: the text up to the next '}' is parsed whole; a text
//     that does not parse makes the stream bad.
//   std::string, plain key: whitespace runs fold to one blank, leading and
//     trailing whitespace go; star key: verbatim. In both "}}" stands for '}'.
//     False when the input ends before the terminator.
template <class T>
class val : public basic_val {
 public:
  val(T& target, const char* key, int state);
  bool set(std::ifstream& in, char terminator) override;
  const std::string& get() override;

  int state;         // as constructed (-1: not yet read); 1 after a good set, -2 after a bad one
  T* target;         // the bound variable; not owned
  std::string text;  // buffer of get()
};

template <>
bool val<std::string>::set(std::ifstream& in, char terminator);
extern template class val<int>;
extern template class val<double>;
extern template class val<std::string>;
extern template class val<DT::date>;
extern template class val<DT::time>;

// Right operand of operator<< that writes a string with every '}' doubled.
class wrstr {
 public:
  explicit wrstr(const std::string& s);
  const std::string* str;  // not owned
};

// Reads one value into the binding (v.set(in, '}')); the result is dropped,
// the stream tells.
std::ifstream& operator>>(std::ifstream& in, basic_val& v);
std::ostream& operator<<(std::ostream& out, const wrstr& w);
// Collect the text up to, not including, the next '}' (or the end of input)
// and parse it with DT::date::set or DT::time::set; a refused text sets
// badbit alone.
std::istream& operator>>(std::istream& in, DT::date& d);
std::istream& operator>>(std::istream& in, DT::time& t);
std::ostream& operator<<(std::ostream& out, const DT::date& d);  // d.getstr(6)
std::ostream& operator<<(std::ostream& out, const DT::time& t);  // t.get()

// ---- Channel ---------------------------------------------------------------------
//
// Codes (chan::u2 to chan::txt, the index into cod) and their data-file
// samples, all little-endian:
//   code  text  bytes  sample                   sentinel
//   u2    "u2"  2      unsigned 16-bit integer  FF FF
//   u3    "u3"  3      unsigned 24-bit integer  FF FF FF
//   u4    "u4"  4      unsigned 32-bit integer  FF FF FF FF
//   f4    "f4"  4      IEEE 754 float           99 76 16 7F (UNDEF::Undef)
//   txt   "txt" -      none: writing samples fails with noSamples
//
// A value x is stored as y = (x - base) / (scale * sensitivity) + wBase[code]:
// floor(y) for the integer codes (the sentinel when y < 0 or y >= the
// sentinel), y narrowed to float for f4 (Undef above UNDEF::maxValid); an
// undefined x is stored as the sentinel. Sample i lies at byte
// (i - offset) * lSize[code]; a data file stays below 2^31 bytes.
//
// Reading inverts the calibration, with k = scale * sensitivity: a stored
// integer s gives (s - rBase[code]) * k + base, a stored float f gives
// f * k + base; the integer sentinel, and every f that UNDEF::isValid refuses
// (f >= UNDEF::tUndef: Undef, +infinity, NaN), give NaN. Integer codes come
// back within half a step k of the value written, f4 as the float stored.
//
// While the status is above 0, write and rewrite do nothing and return it;
// only errase brings the channel back.
class chan : public common_errors {
 public:
  // Status codes, signed as stated at the top of this file. writeFailed also
  // covers every write to a read-only channel, any write past 2^31 bytes and
  // any write of a sample index above INT_MAX (a rewrite that would reach one
  // is refused before anything is opened).
  static constexpr int reset = 15;          // reset, not yet described (init() only)
  static constexpr int described = -8;      // described, data file not yet opened
  static constexpr int ok = 0;              // data file open, last operation succeeded
  static constexpr int dropped = -13;       // the last rewrite dropped values lying before offset
  static constexpr int openFailed = 9;      // the data file could not be opened (open, errase)
  static constexpr int openRefused = 10;    // open() while the status was not described
  static constexpr int noSamples = 11;      // the code holds no samples (not u2 to f4)
  static constexpr int writeFailed = 14;    // positioning in or writing to the data file failed
  static constexpr int badSection = 21;     // the [channel] section could not be read
  static constexpr int unknownCode = 22;    // the [channel] section names an unknown code
  static constexpr int erraseRefused = 25;  // errase refused: the channel is read-only
  static constexpr int shortFile = 26;      // read: the data file is shorter than the description
                                            // says (length samples of lSize[code] bytes)
  static constexpr int readFailed = 27;     // read: positioning in or reading the data file failed

  // Sample codes, the index into cod (table above).
  static constexpr int u2 = 0;   // unsigned 16-bit integer
  static constexpr int u3 = 1;   // unsigned 24-bit integer
  static constexpr int u4 = 2;   // unsigned 32-bit integer
  static constexpr int f4 = 3;   // float
  static constexpr int txt = 4;  // no samples

  // Open modes, the index into opm; a dataset's mode is one of them too.
  static constexpr int reading = 0;   // read only
  static constexpr int updating = 1;  // read and write; a missing file is created (mode creating)
  static constexpr int creating = 2;  // read and write, emptied on opening

  std::string file;          // data file path: base path "." channel, or, read
                             // from a description, its directory + "file" value
  int code = -1;             // sample code, u2 to txt; -1 none
  int offset = 0;            // dataset sample index of the first stored sample
  int length = 0;            // number of stored samples
  double scale = 1.0;        // calibration factor
  double sensitivity = 1.0;  // second calibration factor
  double base = 0.0;         // additive calibration term
  DT::time delay;            // carried, used by no computation
  int channel = -1;          // channel number
  std::string name;          // name of the quantity
  std::string unit;          // unit of the values
  double rotation = 0.0;     // carried, used by no computation
  std::string comment;       // free text, key "comment*"
  std::fstream stream;       // the data file, opened lazily
  int status = reset;        // status code, above
  int mode = reading;        // open mode, above
  int pos = 0;               // sample index where the next samples go

  static const std::string cod[5];              // "u2", "u3", "u4", "f4", "txt"
  static const std::ios_base::openmode opm[3];  // read; update; create (truncate)
  static const int lSize[4];                    // bytes per sample: 2, 3, 4, 4
  static const double rBase[4];                 // zero points: 32767, 8388607, 2147483647, 0
  static const double wBase[4];                 // rBase + 0.5 (0 for f4)
  static const unsigned int tValid[3];          // integer sentinels 0xFFFF, 0xFFFFFF, 0xFFFFFFFF

  // Facts about a code: whether it stores samples (u2 to f4; lSize[code] is
  // then its sample size) and whether they are integers (u2 to u4; tValid[code]
  // is then its sentinel, UNDEF::Undef being that of f4).
  static constexpr bool holdsSamples(int code) { return code >= u2 && code <= f4; }
  static constexpr bool isInteger(int code) { return code >= u2 && code <= u4; }

  // New channel: data file path "." channel, status described. Nothing is
  // checked.
  chan(const std::string& path, int channel, int code, int offset, int mode);
  // Channel after template t: its description (delay, calibration, labels,
  // code), no samples, channel number `channel` if >= 0 else t's; status
  // described.
  chan(const std::string& path, const chan& t, int mode, int channel);
  // Channel read from the [channel] section at the current position of in
  // (init(in, dir)); status described, badSection or unknownCode.
  chan(std::ifstream& in, const std::string& dir, int mode);
  ~chan();  // closes the data file, writing out what is buffered
  chan(const chan&) = delete;
  chan& operator=(const chan&) = delete;

  // Resets every field but mode and stream to its default; status reset.
  void init();
  // Reads one [channel] section: returns iwex::rdkey's result (status
  // badSection when it is not 0), -5 for an unknown code (status
  // unknownCode), 0 on success (status described, file = dir + the "file"
  // value). A "file" value with '/' or '\' is refused as unreadable, so that
  // a description cannot point its data files outside its own directory:
  // result -4, status badSection.
  int init(std::ifstream& in, const std::string& dir);
  // Writes the channel's [channel] section.
  void wrs(std::ofstream& out) const;

  chan* Name(const std::string& n);  // sets name; returns this channel
  chan* Unit(const std::string& u);  // sets unit; returns this channel
  int Status() const;
  int Channel() const;
  int Length() const;  // offset + length: one past the last sample's index

  // Opens the data file in opm[mode]; an updating channel whose file is
  // missing creates it (mode becomes creating). Returns ok, openFailed (also
  // for a mode outside reading to creating) or openRefused.
  int open();
  // Appends n values after the last sample; n <= 0 does nothing. Returns the
  // status (ok, openFailed, noSamples, writeFailed, or the status it refused
  // with).
  template <class T>
  int write(int n, T const* values);
  // Writes n values at sample indices index .. index + n - 1, filling a gap
  // after the last sample with sentinels; values before offset are dropped
  // (dropped). Returns the status.
  int rewrite(int n, double const* values, int index);
  // Empties the data file and restarts it at sample `offset`; works in any
  // status. Returns ok, openFailed, or erraseRefused for a read-only channel.
  int errase(int offset);

  // Reads the samples of dataset sample indices from .. from + n - 1 into
  // values, decoded (above); an index outside offset .. Length() - 1 gives
  // NaN, n <= 0 reads nothing. A described channel opens its data file first;
  // every call checks the file's size against the description. Returns the
  // status: ok (or dropped, left by a rewrite) on success; openFailed (the
  // file is missing or unreadable), noSamples, shortFile or readFailed, every
  // value then NaN; while the status is above 0, that status, values
  // untouched. offset, length and pos stay as they were.
  //   iwex r("out/20220830");
  //   r.chans[0]->read(3599, 2, v);   // ok: v = {48983.48, NaN}, a gap begins
  int read(int from, int n, double* values);
  // Size of the data file in bytes as the last read found it; -1 before a
  // read opened the file.
  long long Bytes() const;

  // Steps of the writers: write n sentinels, or n encoded values, at pos;
  // set the status to ok, noSamples or writeFailed and return it. pos is not
  // moved.
  int wri(int n);
  template <class T>
  int wri(int n, T const* values);
  // Encoder loops: S = unsigned int for codes u2 to u4, float for f4.
  template <class T, class S>
  void Wri(int n, T const* values);

  // The code's sentinel, and y as storable or the sentinel. The unsigned int
  // forms are those of the integer codes u2 to u4 and need one of them.
  template <class S>
  S undef() const;
  template <class S>
  S getValid(double const& y) const;

 private:
  // Positions the stream at pos for a run of n samples, skipping the seek
  // when the stream already stands there; false when the run cannot be
  // placed (the stream is then failed).
  bool seek(long long n);
  // Sets the status after a run of wri: writeFailed when the stream failed,
  // else ok.
  int settle();

  long long at = -1;     // byte offset of the stream's put position; -1 unknown
  long long bytes = -1;  // data file size that the last read found; -1 none

  // A channel with the defaults of the member initialisers, and the move
  // that init() resets with.
  chan() = default;
  chan& operator=(chan&&) = default;
};

extern template int chan::write<double>(int, double const*);
extern template int chan::wri<double>(int, double const*);
extern template void chan::Wri<double, unsigned int>(int, double const*);
extern template void chan::Wri<double, float>(int, double const*);

template <>
float chan::undef<float>() const;
template <>
unsigned int chan::undef<unsigned int>() const;
template <>
float chan::getValid<float>(double const& y) const;
template <>
unsigned int chan::getValid<unsigned int>(double const& y) const;

// ---- Description file ---------------------------------------------------------
//
// The description holds an [info] section, one [channel] section per channel
// and the end marker "[]":
//
//   #wexTXT0
//   [info]
//    version{100}
//    date{01.01.2022 00:00:00.000000}
//    sampling{1s}
//    ...
//   [channel]
//    offset{0}
//    ...
//   []
//
// iwex::init(in) reads it behind the type identifier and chan::init(in, dir)
// each [channel] section; wex::wrs writes it and chan::wrs each [channel]
// section. iwex::rds and iwex::rdkey scan its section headers and entries.

// ---- Dataset ----------------------------------------------------------------------
//
// A failed dataset refuses every channel operation and every close, and its
// description is never written.

// A dataset opened for reading.
class iwex : public common_errors {
 public:
  // Status codes, signed as stated at the top of this file; after write and
  // rewrite the status is the channel's (chan::ok, dropped, described,
  // openFailed, openRefused, noSamples, writeFailed), after read too
  // (chan::ok, dropped, described, openFailed, noSamples, shortFile,
  // readFailed).
  static constexpr int ok = 0;                  // usable; the last operation that set it succeeded
  static constexpr int closed = 1;              // closed: no dataset
  static constexpr int unknownChannel = 2;      // write, rewrite or read named a channel not held
  static constexpr int noDescription = 3;       // the description file cannot be opened to read
  static constexpr int noTypeId = 4;            // the description file is shorter than its 8-byte
                                                // type identifier
  static constexpr int compressed = 5;          // iwex::open: compressed description;
                                                // wex::close(1): compressed kind asked for
  static constexpr int unknownKind = 6;         // open: unknown type identifier;
                                                // wex::close: a kind other than 0 and 1
  static constexpr int compressedUpdate = 7;    // wex::open: compressed description
  static constexpr int flushFailed = 14;        // wex::close(0): a channel's data file could not
                                                // be written out
  static constexpr int reset = 15;              // the fields have just been reset (init() only)
  static constexpr int templateRefused = 16;    // create from a template refused: the template
                                                // failed or the previous dataset was not closed
  static constexpr int descriptionFailed = 17;  // the description file cannot be created,
                                                // written or closed (it is then left empty)
  static constexpr int malformed = 18;          // the description is malformed
  static constexpr int misnamed = 19;           // the description's "file" entry does not name
                                                // the description file
  static constexpr int zeroSampling = 20;       // the description's sampling interval is zero
  static constexpr int channelTaken = -23;      // add refused: the channel number is present
  static constexpr int nothingRemoved = -24;    // remove found no channel with that number

  int status = closed;       // status code, above
  int mode = chan::reading;  // chan::reading after open, updating after wex::open,
                             // creating after create
  std::string path;          // base path: description path + ".wex", data files path.N
  int length = 0;            // [info] length: samples of the time grid
  int version = 100;         // [info] version
  std::string comment;       // [info] comment*
  std::vector<chan*> chans;  // the channels, in order of addition or reading; owned
  DT::date date;             // [info] date: time of sample 0
  DT::time sampling;         // [info] sampling: time between two samples
  std::string site;          // [info] site
  std::string latitude;      // [info] latitude (free text)
  std::string longitude;     // [info] longitude (free text)
  std::string height;        // [info] height (free text)

  static const std::string ext;             // ".wex"
  static const std::string wex_type_id[2];  // "#wexTXT0" text, "#wexBZ20" compressed

  iwex();                               // closed, no channels
  explicit iwex(const std::string& p);  // iwex(), then open(p)
  ~iwex();                              // close()
  iwex(const iwex&) = delete;
  iwex& operator=(const iwex&) = delete;

  // Reads the dataset whose description file is p (".wex" optional, any
  // case). Status ok, noDescription, noTypeId, compressed, unknownKind,
  // malformed, misnamed or zeroSampling; true when ok.
  bool open(const std::string& p);
  // Discards the channels; status closed. Nothing is written.
  void close();

  int Status() const;
  int Channels() const;
  // Index in chans of the channel with that number, searching from the last
  // to the first; -1 if there is none.
  int lchan(int channel) const;
  // Deletes the channels, last to first; status closed.
  void clear_chans();
  // chan::read on the channel with that number, the status taken over as
  // after wex::write; unknownChannel for a number not held. While the status
  // is above 0 nothing is read and the status is returned.
  int read(int channel, int from, int n, double* values);
  // Time of grid sample i: date + i * sampling, fractional seconds kept;
  // undefined (count -1) for an undefined date or beyond the 64-bit range.
  //   iwex r("out/20220830");
  //   r.Time(3600).getstr(3);   // "30.08.2022 22:00:00.000"
  DT::date Time(int i) const;

  // Resets the [info] fields to their defaults (version 100, date
  // 01.01.2000 00:00:00, sampling 1 s, length 0, empty texts); status reset.
  void init();
  // Reads the description behind the type identifier: status ok, malformed,
  // misnamed or zeroSampling.
  void init(std::ifstream& in);
  // Takes t's [info] fields, path p and, when copy is true, empty copies of
  // t's channels; status ok.
  void init(const std::string& p, const iwex& t, bool copy);
  // Sets path from p without a trailing ".wex" (any case): A.WEX -> A.
  void wexfile(const std::string& p);

  // Reads a section header: its first letter lower-cased ("[info]" -> 'i',
  // "[ Channel ]" -> 'c'), ' ' for the end marker "[]", 0 for none.
  static char rds(std::ifstream& in);
  // Reads the entries of one section into the first n bindings of table.
  // Returns 0 when the next character is '[' (stream good, before it),
  // -1 when the input ended (stream failed), -2 for a key not followed by
  // '{' (stream good, behind the offending character), -3 for a key the table
  // does not hold (stream good, behind the '{'), -4 for an unreadable value
  // (stream failed).
  static int rdkey(int n, basic_val** table, std::ifstream& in);
};

// A dataset created or opened for update.
class wex : public iwex {
 public:
  wex();   // closed
  ~wex();  // close(0), then discards the channels

  // Opens a stored dataset for update, after writing out a usable current
  // one. Status as iwex::open, compressedUpdate for a compressed
  // description; true when ok.
  bool open(const std::string& p);
  // Starts a new, empty dataset with base path p (stored unchanged), after
  // writing out a usable current one. Always true.
  bool create(const std::string& p);
  // Starts a new dataset described like the stored dataset tp (its [info]
  // fields and, when copy is true, its channels without samples). A template
  // that does not open leaves this object as it was. True when the status is
  // ok.
  bool create(const std::string& p, const std::string& tp, bool copy);
  // As above with a dataset object; status templateRefused when t has failed
  // or the current dataset could not be closed. True when the status is ok.
  bool create(const std::string& p, const iwex& t, bool copy);
  using iwex::close;
  // kind 0: writes out every channel's data file (flushFailed on failure),
  // then the description file, then discards the channels (status closed).
  // The description goes out in one write, so that the file holds all of it
  // or nothing; a description that cannot be written in full is emptied
  // again (descriptionFailed). kind 1: status compressed; other kinds:
  // status unknownKind. Does nothing while the status is above 0. True when
  // the status is closed afterwards.
  bool close(int kind);

  // Adds channel `channel` with a code and offset; null, status channelTaken,
  // when the number is present.
  chan* add(int channel, int code, int offset);
  // Adds a channel described like src (any dataset's), numbered `channel` if
  // >= 0 else src's; null, status channelTaken, when the number is present;
  // null, status unchanged, for a null src.
  chan* add(chan* src, int channel);
  // Deletes a channel (its data file stays); nothingRemoved when absent. True
  // when the status is ok afterwards.
  bool remove(int channel);
  // Appends n values to a channel; returns the status (unknownChannel, else
  // the channel's).
  int write(int channel, int n, const double* values);
  // Writes n values to a channel from sample index on; returns the status.
  int rewrite(int channel, int n, const double* values, int index);
  // Writes the description; its first line is wex_type_id[1] for kind 1,
  // wex_type_id[0] for any other kind.
  void wrs(std::ofstream& out, int kind) const;

  // Setters of the [info] fields; no check, no effect on the status.
  wex* Comment(const std::string& s);
  wex* Site(const std::string& s);
  wex* Latitude(const std::string& s);
  wex* Longitude(const std::string& s);
  wex* Height(const std::string& s);
  wex* Date(const DT::date& d);
  wex* Sampling(const DT::time& t);
  wex* Length(int n);

 private:
  void discard();  // close(0), then drop any channels still held
  // Sets a field to v; returns this dataset, for chaining.
  template <class T>
  wex* set(T& field, const T& v) {
    field = v;
    return this;
  }
};

#endif  // MAGWEX_DATASET_WEX_H
