// IAGA-2002 text of a dataset: 12 header records, comment records, the
// column header and one 70-character data line per sample.
//
// Sampling and the records and file name that follow from it:
//   1 s     1-second instantaneous           abc20220830vsec.sec
//   60 s    filtered 1-minute (00:15-01:45)  abc20220830vmin.min
//   3600 s  1-hour (00-59)                   abc20220830vhor.hor
//   1 d     1-day (00:00-23:59)              abc20220829vday.day
// Digital Sampling is always "1 second", that of the source.
//
// Columns: the channels named X, Y, Z (or H, D, Z or H, E, Z) fill the
// first three, one named F, G or S the fourth, and Reported names them
// (XYZF for a dataset of one channel F). A column that no channel fills
// carries 88888.00 (not recorded), an undefined sample 99999.00 (missing);
// a channel whose name fits no column is named in a comment and left out.
#ifndef MAGWEX_WEXTOOL_IAGA2002_H
#define MAGWEX_WEXTOOL_IAGA2002_H

#include <string>

#include "dataset.h"
#include "output.h"

namespace wextool {

struct IagaOptions {
  std::string code;                    // IAGA code, 3 characters, or empty
  std::string source;                  // Source of Data; empty: the site
  std::string orientation;             // Sensor Orientation; empty: the elements recorded
  std::string dataType = "Variation";  // Variation, Provisional, Quasi-definitive, Definitive
};

// True for the four data types that IAGA-2002 names, in any case; canonical
// then holds the name as written into files.
bool iagaDataType(const std::string& text, std::string& canonical);
// True for an IAGA code: three ASCII letters or digits.
bool iagaCode(const std::string& text);

// Checks that d can be written as IAGA-2002 (usable, a sampling of the
// table above); false with the reason in error.
bool iagaReady(const Dataset& d, const IagaOptions& o, std::string& error);

// Writes the IAGA-2002 text of d to out. False, with the reason in error,
// where iagaReady refuses and for a value too wide for the format's %9.2f
// field; the lines before it are then already written.
bool iaga2002(Dataset& d, const IagaOptions& o, Output& out, std::string& error);

// File name of the export: lower-case code ("xxx" without one), date of the
// first sample, the data type's letter and the interval's suffix.
std::string iagaFileName(const Dataset& d, const IagaOptions& o);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_IAGA2002_H
