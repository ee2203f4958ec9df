// The ring's slot arithmetic, shared by its operations.
#pragma once

#include "BDS_SDKFifo.h"

inline uint8_t BDS_fifoNext(uint8_t i_slot) { return (uint8_t)((i_slot + 1) % FIFO_SLOTS); }
