// IAGA-2002 text of a one-second total-field dataset: 12 header records,
// comment records, the column header and one 70-character data line per
// sample, X, Y and Z not recorded (88888.00), F from the channel or missing
// (99999.00).
#ifndef MAGWEX_WEXTOOL_IAGA2002_H
#define MAGWEX_WEXTOOL_IAGA2002_H

#include <string>

#include "series.h"

struct IagaOptions {
  std::string code;                    // IAGA code, 3 characters, or empty
  std::string source;                  // Source of Data; empty: the site
  std::string orientation = "F";       // Sensor Orientation
  std::string dataType = "Variation";  // Variation, Provisional, Quasi-definitive, Definitive
};

// True for the four data types that IAGA-2002 names, in any case; canonical
// then holds the name as written into files.
bool iagaDataType(const std::string& text, std::string& canonical);
// True for an IAGA code: three ASCII letters or digits.
bool iagaCode(const std::string& text);

// The IAGA-2002 text of channel 0 of s. False, with the reason in error, for
// a dataset that is not sampled at one second, has no readable channel, or
// holds a value too wide for the format's %9.2f field.
bool iaga2002(const Series& s, const IagaOptions& o, std::string& text, std::string& error);

// File name of the export: lower-case code ("xxx" without one), date of the
// first sample, the data type's letter, "sec.sec": abc20220830vsec.sec.
std::string iagaFileName(const Series& s, const IagaOptions& o);

#endif  // MAGWEX_WEXTOOL_IAGA2002_H
