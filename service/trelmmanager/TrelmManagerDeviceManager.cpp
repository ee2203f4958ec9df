/*
 * Holds the conversation with the Device Manager over m_dmClient. Connect, ping, arrival and
 * removal requests take the same path: build, serialize, send under the request's own mutex, keep
 * the identifier. Answers arrive on the receive callback, are cut into messages and matched by
 * identifier against the PendingRequest members. The two sides meet in those members and in the
 * atomics m_connected and m_heartbeat.
 */
#include "TrelmManager.h"

#include "DeviceManagerEventRequest.h"
#include "DeviceManagerEventResponse.h"
#include "SocketClient.h"
#include "SocketServer.h"
#include "TrelmLog.h"
#include "XMLMessages.h"
#include "XmlCutter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int CONNECT_WAIT_DEFAULT_MS = 1000;

// An unset variable counts as 0 and atoi gives 0 for text that is not a number, so both fall below
// the range and yield the default. "250" gives 250, "70000" gives 1000.
int readConnectWait() {
  const char* l_text = getenv("DRAVIK_TRELM_CONNECT_WAIT_MS");
  int l_value = l_text != nullptr ? atoi(l_text) : 0;
  return (l_value >= 1 && l_value <= 60000) ? l_value : CONNECT_WAIT_DEFAULT_MS;
}

std::atomic<int> g_i_connectWaitMs{readConnectWait()};

}  // namespace

void TrelmManager::setConnectWaitMs(int i_milliseconds) {
  if (i_milliseconds >= 1 && i_milliseconds <= 60000) {
    g_i_connectWaitMs = i_milliseconds;
  }
}

DeviceManagerEventRequestConnect* TrelmManager::createConnectRequest() {
  auto* l_request = new DeviceManagerEventRequestConnect();
  l_request->setRequestId(newRequestId());
  l_request->setApiVersion("1.0.0.0");
  l_request->setVendor("Talvex");
  l_request->setTrelmName("Quarv Trelm");
  l_request->setTrelmVersion("4.3.2");
  return l_request;
}

DeviceManagerEventRequestPing* TrelmManager::createPingRequest() {
  auto* l_request = new DeviceManagerEventRequestPing();
  l_request->setRequestId(newRequestId());
  l_request->setTrelmName("Quarv Trelm");
  return l_request;
}

DeviceManagerEventRequestRemoval* TrelmManager::createRemovalRequest() {
  auto* l_request = new DeviceManagerEventRequestRemoval();
  l_request->setRequestId(newRequestId());
  // Must stay the same URI as in the arrival built by createDeviceInformation, so that both name
  // the same device.
  l_request->setDeviceURI(uri(m_xmlPort));
  return l_request;
}

// The result is m_connected as the receive callback left it, not the result of the send: a request
// that was sent but not answered in time does not by itself give true.
bool TrelmManager::connectToDeviceManager() {
  std::unique_ptr<DeviceManagerEventRequestConnect> l_request(createConnectRequest());
  char* l_text = nullptr;
  int l_length = 0;
  if (!m_xmlMessages->serialize(l_request.get(), &l_text, &l_length)) {
    TRELM_LOG(1, "=== ERROR Connect Request serialize error\n");
    return m_connected;
  }
  int l_result = SOCKET_FAILED;
  // Until a port has accepted a connection, the ports are tried in order and the first that
  // accepts is kept; later calls go straight to it.
  if (m_portInUse < 0) {
    for (int l_port : m_dmPorts) {
      l_result = m_dmClient->connect(m_dmAddress, l_port);
      if (l_result == SOCKET_OK) {
        m_portInUse = l_port;
        TRELM_LOG(1, "DM Socket port = %d \n", l_port);
        break;
      }
    }
  } else {
    l_result = m_dmClient->connect(m_dmAddress, m_portInUse);
  }
  if (l_result != SOCKET_OK) {
    TRELM_LOG(1, "=== ERROR error connecting DM, ret_connect = %d \n", l_result);
  } else {
    TRELM_LOG(1, "Sending connect request. \n");
    tessel::Hold l_hold(m_connect.mutex());
    TRELM_LOG(1, "Sending connect %d \n request %s \n", l_length, l_text);
    int l_sent = m_dmClient->send(l_text, l_length);
    if (l_sent != SOCKET_OK) {
      l_hold.release();
      TRELM_LOG(1, "=== ERROR sending connect request, ret_send = %d \n", l_sent);
    } else {
      m_connect.keep(l_request->getRequestId());
      // Must come before the wait: handleDeviceManagerMsg needs this mutex to accept the answer
      // and would stay blocked for the whole sleep, leaving m_connected unchanged when it is read
      // below.
      l_hold.release();
      Sleep(static_cast<uint32_t>(g_i_connectWaitMs.load()));
    }
  }
  free(l_text);
  return m_connected;
}

bool TrelmManager::isDeviceManagerRunning() {
  std::unique_ptr<DeviceManagerEventRequestPing> l_request(createPingRequest());
  char* l_text = nullptr;
  int l_length = 0;
  if (!m_xmlMessages->serialize(l_request.get(), &l_text, &l_length)) {
    TRELM_LOG(1, "=== ERROR Ping Request serialize error\n");
    return false;
  }
  tessel::Hold l_hold(m_ping.mutex());
  printf("isDeviceManagerRunning ");
  fflush(stdout);
  bool l_sent = m_dmClient->send(l_text, l_length) == SOCKET_OK;
  if (l_sent) {
    m_ping.keep(l_request->getRequestId());
  }
  l_hold.release();
  // True means the ping was sent; its answer is only matched and logged later. After a failed
  // send, deviceReady and deviceGone do nothing until m_connected is set again.
  m_connected = l_sent;
  free(l_text);
  return l_sent;
}

// Takes ownership of i_message and frees it on every path. The type only picks the log lines;
// io_pending must be the member for that kind of request, because the answer is looked up there.
bool TrelmManager::sendAnnouncement(XMLObject* i_message, PendingRequest& io_pending) {
  std::unique_ptr<XMLObject> l_message(i_message);
  bool l_arrival = i_message->getType() == XML_TYPE_DM_EVENT_REQUEST_ARRIVAL;
  char* l_text = nullptr;
  int l_length = 0;
  if (!m_xmlMessages->serialize(i_message, &l_text, &l_length)) {
    TRELM_LOG(1, l_arrival ? "=== ERROR Device Arrival Request serialize error\n"
                           : "=== ERROR Device Removal Request serialize error\n");
    return false;
  }
  tessel::Hold l_hold(io_pending.mutex());
  int l_result = m_dmClient->send(l_text, l_length);
  if (l_result == SOCKET_OK) {
    io_pending.keep(i_message->getRequestId());
  }
  l_hold.release();
  if (l_result == SOCKET_OK) {
    TRELM_LOG(1, l_arrival ? "Send Arrival Request \n" : "Send Removal Request \n");
  } else if (l_arrival) {
    TRELM_LOG(1, "=== ERROR Send Arrival Request, ret =  %d  \n", l_result);
  } else {
    TRELM_LOG(1, "=== ERROR Send Removal Request, ret =  %d  \n", l_result);
  }
  free(l_text);
  return l_result == SOCKET_OK;
}

void TrelmManager::sendArrivalRequest(XMLObject* i_message) {
  sendAnnouncement(i_message, m_arrival);
}

void TrelmManager::sendRemovalRequest(XMLObject* i_message) {
  // The capture servers are closed first, whether or not the removal can then be sent.
  closeCaptureServers();
  sendAnnouncement(i_message, m_removal);
}

void TrelmManager::onRecvDeviceManagerMsg(char* i_data, int i_length, void* i_context) {
  auto* l_manager = static_cast<TrelmManager*>(i_context);
  bool l_concatenated = false;
  for (const std::string& l_text : cutXmlMessages(i_data, i_length, l_concatenated)) {
    l_manager->handleDeviceManagerMsg(l_text.c_str(), static_cast<int>(l_text.size()));
  }
  if (l_concatenated) {
    TRELM_LOG(2, "INFORMATION DM Socket: concatenated XML message received\n");
  }
}

void TrelmManager::handleDeviceManagerMsg(const char* i_text, int i_length) {
  XMLObject* l_raw = nullptr;
  bool l_ok = m_xmlMessages->deserialize(i_text, i_length, &l_raw);
  // Owned before the result is checked, so an object handed back along with a failure is freed
  // too.
  std::unique_ptr<XMLObject> l_message(l_raw);
  if (!l_ok || !l_message) {
    TRELM_LOG(1, "=== ERROR DM Socket : unknown message received \n");
    return;
  }
  const std::string& l_id = l_message->getRequestId();
  if (l_message->getType() == XML_TYPE_DM_EVENT_RESPONSE_CONNECT) {
    auto* l_answer = static_cast<DeviceManagerEventResponseConnect*>(l_message.get());
    tessel::Hold l_hold(m_connect.mutex());
    if (m_connect.awaits(l_id)) {
      if (l_answer->getReturnValue() == RETURN_VALUE_SUCCESS) {
        // Seconds from the peer: multiplied in 64 bits and held to what an int can carry.
        int64_t l_ms = static_cast<int64_t>(l_answer->getHeartBeat()) * 1000;
        // 60 seconds are stored as 60000 ms; 3000000 seconds would be 3000000000 ms and are stored
        // as 2147483647.
        m_heartbeat = static_cast<int>(std::min<int64_t>(l_ms, INT_MAX));
        m_connected = true;
        TRELM_LOG(1, "Connect response : HeartBeat =  %d \n", m_heartbeat.load());
      }
      // Forgotten on a refusal too, so a repeated answer with this identifier is reported as
      // invalid.
      m_connect.forget();
    } else {
      TRELM_LOG(1, "=== ERROR ConnectResponse : Invalid request Id.  \n");
    }
  } else if (l_message->getType() == XML_TYPE_DM_EVENT_RESPONSE) {
    // The type does not say which request is answered, so the identifier is tried against each.
    // Every answer call lets go of its mutex before the next one starts, so no two are held
    // together.
    if (m_ping.answer(l_id)) {
      TRELM_LOG(1, "Ping response \n");
    } else if (m_arrival.answer(l_id)) {
      TRELM_LOG(1, "Arrival response \n");
    } else if (m_removal.answer(l_id)) {
      TRELM_LOG(1, "Removal response \n");
    } else {
      TRELM_LOG(1, "=== ERROR DM Response : Invalid request Id.  \n");
    }
  } else {
    TRELM_LOG(1, "=== ERROR DM response : message not managed, type = %d \n", l_message->getType());
  }
}
