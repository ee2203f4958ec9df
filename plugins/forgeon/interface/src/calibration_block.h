#pragma once

#include "BDS_Image.h"

// Record 1 of a caller's calibration block: 0 with o_model holding a malloc'ed payload, or the
// reader's code (-1 also for a missing or short block).
int BDS_ImsReadGeometry(const BDS_Buffer* i_block, BDS_Buffer* o_model);
