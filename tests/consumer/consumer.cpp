// A program outside the project on the installed libraries: writes a small
// dataset in dir and reads its description back.
//
//   consumer dir
//
// Exit status 0 when the description reads back as written, 1 when it does
// not, 2 for a wrong number of arguments.
#include <dataset/wex.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

const char* const start = "31.08.2022 00:00:00";
const double samples[] = {49234.5, 49235.25, 49236.0};
constexpr int length = static_cast<int>(std::size(samples));

bool write(const std::string& base) {
  wex w;
  w.create(base);
  w.Date(DT::date(start))->Sampling(DT::time(1000000))->Length(length)->Site("EXS");
  chan* c = w.add(1, chan::f4, 0);
  if (!c) return false;
  c->Name("F")->Unit("nT");
  return w.write(1, length, samples) == 0 && w.close(0);
}

bool readBack(const std::string& base) {
  const iwex r(base);
  if (r.Status() != 0 || r.Channels() != 1) return false;
  const chan& c = *r.chans[0];
  return r.date.getstr(0) == start && r.sampling.get() == "1s" && r.length == length &&
         r.site == "EXS" && c.channel == 1 && c.name == "F" && c.unit == "nT" &&
         c.code == chan::f4 && c.length == length;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: consumer dir\n", stderr);
    return 2;
  }
  const std::string base = std::string(argv[1]) + "/consumer";
  const bool ok = write(base) && readBack(base);
  std::printf("%s%s: %s\n", base.c_str(), iwex::ext.c_str(),
              ok ? "read back as written" : "DIFFERS from what was written");
  return ok ? 0 : 1;
}
