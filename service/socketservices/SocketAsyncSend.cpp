/*
 * Hands the data to the sender with the current connection's number.
 */
#include "Socket.h"

#include "SocketSender.h"

int Socket::sendAsync(const char* i_data, int i_length) {
  if (i_data == nullptr || i_length < 1) return SOCKET_BAD_ARGUMENT;
  return m_sender->post(m_connection, i_data, i_length);
}
