// wextool: reads WEX datasets back. The entry only picks the subcommand;
// each one parses its own arguments.
#include <iostream>
#include <string>

#include "commands.h"

namespace {

const char* const usage =
    "usage: wextool COMMAND [ARGUMENTS]\n"
    "Reads WEX datasets back (a DATASET is the path of its description file,\n"
    "with or without .wex).\n"
    "  info DATASET...                          header, channels, figures, problems\n"
    "  gaps DATASET... [--min SECONDS]          runs of undefined samples\n"
    "  export DATASET... --format iaga2002|csv  [-o FILE | -d DIR] ...\n"
    "  plot DATASET... -o FILE.svg              [--width W] [--height H]\n"
    "  filter DATASET... --to minute|hour|day   -d DIR\n"
    "  spikes DATASET... [-d DIR]               isolated outliers, cleaned copies\n"
    "'wextool COMMAND --help' describes a command.\n";

// A row ties a subcommand to its handler; main passes standard output first and standard error
// second, and the int returned becomes the exit status.
struct Command {
  const char* name;
  int (*run)(const wextool::Args&, std::ostream&, std::ostream&);
};
// The usage text is not built from this table, so a new subcommand needs a line in both.
const Command commands[] = {{"info", wextool::infoCommand},     {"gaps", wextool::gapsCommand},
                            {"export", wextool::exportCommand}, {"plot", wextool::plotCommand},
                            {"filter", wextool::filterCommand}, {"spikes", wextool::spikesCommand}};

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the name stays empty, matches no row and ends in the error branch.
  const std::string name = argc > 1 ? argv[1] : "";
  if (name == "--help" || name == "-h") {
    std::cout << usage;
    return 0;
  }
  // A match implies argc >= 2, so argv + 2 is at most the end: "wextool gaps" hands over an empty
  // range, "wextool info --help" just "--help".
  for (const Command& c : commands)
    if (name == c.name) return c.run(wextool::Args(argv + 2, argv + argc), std::cout, std::cerr);
  // Here the usage goes to standard error, leaving standard output empty.
  std::cerr << (name.empty() ? "wextool: no command given\n"
                             : "wextool: unknown command " + name + "\n")
            << usage;
  return 2;
}
