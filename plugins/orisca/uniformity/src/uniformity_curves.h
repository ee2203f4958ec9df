// Output curves applied after the flat-field correction.
#pragma once

namespace uniformity {

// Fills the 256-entry map of output type i_type (0 stretch, 1 none, 2 i_toneCurve).
void buildOutputMap(int i_type, const unsigned char* i_toneCurve, unsigned char* o_map);

// The tone curve of output type 2: dark toe, straight middle, soft shoulder.
void buildToneCurve(unsigned char* o_curve);

}  // namespace uniformity
