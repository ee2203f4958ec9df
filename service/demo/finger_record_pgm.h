// The first finger view of an ISO/IEC 19794-4 finger image record as a binary PGM file.
#pragma once

#include <string>

#include "dm_sim.h"

namespace demo {

// Writes the view's pixels to i_path; "" when written, else what is wrong with the record or
// the file. The record is checked against its own lengths before any pixel is read.
std::string writeFirstViewPgm(const dmsim::Bytes& i_record, const std::string& i_path);

}  // namespace demo
