// libqmx: every primitive of the library.
#pragma once

#include "qmx_filter.h"
#include "qmx_integral.h"
#include "qmx_memory.h"
#include "qmx_types.h"
#include "qmx_warp.h"
