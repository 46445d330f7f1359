// The subcommands of wextool. Each takes the arguments behind its name,
// writes its output to out and its messages to err, and returns the exit
// status: 0 done, 1 a dataset could not be read or written (the others still
// went through), 2 wrong usage (a short usage is then on err, and
// 'wextool COMMAND --help' gives the whole text).
#ifndef MAGWEX_WEXTOOL_COMMANDS_H
#define MAGWEX_WEXTOOL_COMMANDS_H

#include <ostream>
#include <string>
#include <vector>

namespace wextool {

using Args = std::vector<std::string>;

int infoCommand(const Args& args, std::ostream& out, std::ostream& err);
int gapsCommand(const Args& args, std::ostream& out, std::ostream& err);
int exportCommand(const Args& args, std::ostream& out, std::ostream& err);
int plotCommand(const Args& args, std::ostream& out, std::ostream& err);
int filterCommand(const Args& args, std::ostream& out, std::ostream& err);
int spikesCommand(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_COMMANDS_H
