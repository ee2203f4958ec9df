// The process's one cross-process command mutex "Dravik_ILV_Mutex". It is created at first use
// and kept for the life of the process: closing it while another thread holds or waits on it
// would pull the object from under that thread.
//
// Lock order in Cablet: the command mutex, then a slot's thread lock (BDS_Cypress.h), under
// which a stop joins the slot's reception thread; every wait for the command mutex has a
// time-out. The creation lock of the command mutex, the USB-mode option lock and the times'
// lock are leaves: nothing is taken while one is held. The plug notification's locks have
// their own order (BDS_DeviceNotification.cpp) and are never held with these.
#pragma once

#include "tessel_hold.h"

// The command mutex. While it cannot be created (a later call tries again) a mutex without a
// handle, which no hold ever takes.
tessel::Mutex& BDS_Cablet_CommandMutex();
