// Any chunk from the network through the manager's four receive callbacks, as the sockets hand
// them over: the first byte picks the connection, the rest (at most one chunk) is the data.
// No server listens and the queue thread does not run, so nothing is answered or handled; the
// manager is made again every few hundred inputs, which drops what its queue gathered.
#include "TrelmManager.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static TrelmManager* s_manager = nullptr;
  static unsigned s_inputs = 0;
  if (i_size < 1 || i_size > 1025) {
    return 0;
  }
  if (s_inputs++ % 256 == 0) {
    delete s_manager;
    s_manager = new TrelmManager();
  }
  // Zero-terminated, as the receive loop gives it.
  std::vector<char> l_chunk(i_data + 1, i_data + i_size);
  l_chunk.push_back(0);
  const int l_length = static_cast<int>(i_size - 1);
  switch (i_data[0] % 4) {
    case 0: TrelmManager::onRecvXmlMsg(l_chunk.data(), l_length, s_manager); break;
    case 1: TrelmManager::onRecvDeviceManagerMsg(l_chunk.data(), l_length, s_manager); break;
    case 2: TrelmManager::onRecvVideoMsg(l_chunk.data(), l_length, s_manager); break;
    default: TrelmManager::onRecvSampleMsg(l_chunk.data(), l_length, s_manager); break;
  }
  return 0;
}
