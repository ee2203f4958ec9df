// Options of every data socket: TCP keepalive with short intervals and a matching user
// time-out, so that a peer that vanished (no FIN, no reset) or stopped reading for good is
// found and its connection ends.
#pragma once

void watchPeer(int i_socket);
