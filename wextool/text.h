// Small text helpers of wextool's writers.
#ifndef MAGWEX_WEXTOOL_TEXT_H
#define MAGWEX_WEXTOOL_TEXT_H

#include <string>

namespace wextool {

bool isAlnum(char c);                    // ASCII letter or digit
std::string lower(std::string s);        // ASCII lower case
std::string upper(std::string s);        // ASCII upper case
std::string trim(const std::string& s);  // without leading and trailing whitespace
// Control characters become blanks, other bytes outside printable ASCII and
// '|' become '?'.
std::string printableAscii(const std::string& s);
// Text for XML character data and attribute values: &, <, >, " escaped,
// control characters as blanks, and bytes that are not well-formed UTF-8 as
// '?', so that any metadata gives a well-formed document.
std::string xmlText(const std::string& s);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_TEXT_H
