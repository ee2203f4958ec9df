// The Device Manager's side of one capture, each step told on standard output.
#pragma once

#include <memory>
#include <string>

#include "dm_sim.h"
#include "service_process.h"

namespace demo {

// Accepts the service's connection on i_listener, answers its Connect and every request
// after it until the scanner's Arrival. The connection, or null (the reason printed).
std::unique_ptr<dmsim::Peer> awaitArrival(dmsim::Listener& i_listener);

// Starts a capture of a right-hand slap, follows its live frames until the capture
// completes, fetches the sample and answers the completion event; the sample's finger image
// record, empty on failure (the reason printed).
dmsim::Bytes captureSample(const dmsim::ServicePorts& i_ports);

}  // namespace demo
