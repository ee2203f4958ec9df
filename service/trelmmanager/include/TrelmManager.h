// Hub of the service: the message codecs, the Device Manager client, the XML, video and sample
// servers, the request queue and the single device object, with the Device Manager
// conversation (Connect, Pings, Arrival and Removal) and the handlers of its commands.
#pragma once

#include "PendingRequest.h"
#include "tessel.h"
#include "tessel_hold.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BERMessages;
class BERRequest;
class BERResponse;
class DeviceObjectInterface;
class RequestsQueue;
class Socket;
class SocketClient;
class SocketServer;
class XMLMessages;
class XMLObject;
class DeviceManagerEventRequestConnect;
class DeviceManagerEventRequestPing;
class DeviceManagerEventRequestRemoval;
class DeviceEventRequestCaptureComplete;

class TrelmManager {
 public:
  TrelmManager();
  virtual ~TrelmManager();
  TrelmManager(const TrelmManager&) = delete;
  TrelmManager& operator=(const TrelmManager&) = delete;

  static std::string newRequestId();
  void initAddrPorts();

  // Service thread.
  bool connectToDeviceManager();
  bool isDeviceManagerRunning();
  bool startQueue();
  void stopQueue();
  void startDevice();
  void checkDeviceConnected();
  int getHeartbeat() const { return m_heartbeat.load(); }
  bool isConnected() const { return m_connected.load(); }

  // Receive callbacks (context: the manager).
  static void onRecvDeviceManagerMsg(char* i_data, int i_length, void* i_context);
  static void onRecvXmlMsg(char* i_data, int i_length, void* i_context);
  static void onRecvVideoMsg(char* i_data, int i_length, void* i_context);
  static void onRecvSampleMsg(char* i_data, int i_length, void* i_context);
  // Device object's event callback (context: the manager).
  static void onRecvDeviceEvent(int i_event, XMLObject* i_message, void* i_context);

  // Queue handlers: each owns the message it is given.
  void sendArrivalRequest(XMLObject* i_message);
  void sendRemovalRequest(XMLObject* i_message);
  void cmdStartCapture(XMLObject* i_message);
  void cmdForceCapture(XMLObject* i_message);
  void cmdStopCapture(XMLObject* i_message);
  void cmdSubscribe(XMLObject* i_message);
  void cmdGetInformation(XMLObject* i_message);
  void cmdSetCaptureParameters(XMLObject* i_message);
  void cmdCalibrateDevice(XMLObject* i_message);
  void cmdSetLedsState(XMLObject* i_message);
  void cmdSetBuzzer(XMLObject* i_message);
  void cmdGetFrame(BERRequest* i_request);
  void cmdGetSample(BERRequest* i_request);

  // Message builders; the caller owns the result.
  DeviceManagerEventRequestConnect* createConnectRequest();
  DeviceManagerEventRequestPing* createPingRequest();
  DeviceManagerEventRequestRemoval* createRemovalRequest();
  XMLObject* createDeviceInformation(bool i_asArrival);
  DeviceEventRequestCaptureComplete* createCaptureCompleteRequest();
  void sendCaptureCompleteRequest(DeviceEventRequestCaptureComplete* i_message);

  // Answers on the XML server connection; the caller keeps i_message.
  bool sendXmlMessage(XMLObject* i_message, bool i_newId);
  bool sendCommandResponse(const std::string& i_requestId, int i_returnValue, int i_failureReason);
  bool sendStartCaptureResponse(const std::string& i_requestId, int i_returnValue,
                                int i_failureReason);

  // Configured values.
  const std::string& getAddress() const { return m_address; }
  int getXmlPort() const { return m_xmlPort; }
  int getVideoPort() const { return m_videoPort; }
  int getSamplePort() const { return m_samplePort; }
  const std::string& getDmAddress() const { return m_dmAddress; }
  const std::vector<int>& getDmPorts() const { return m_dmPorts; }
  int getPortInUse() const { return m_portInUse.load(); }
  int getPendingFrames() TESSEL_EXCLUDES(m_managerMutex);

  // Test hook: the wait for the ConnectResponse after a Connect was sent, 1000 ms by default;
  // also read once from $DRAVIK_TRELM_CONNECT_WAIT_MS. Values outside 1..60000 are ignored.
  static void setConnectWaitMs(int i_milliseconds);

 private:
  void handleDeviceManagerMsg(const char* i_text, int i_length);
  void handleXmlMsg(const char* i_text, int i_length);
  void receiveBer(bool i_video, const unsigned char* i_data, int i_length);
  void queueGetFrame(BERRequest* i_request, int i_length, int& io_stacked, int& io_ignored)
      TESSEL_EXCLUDES(m_managerMutex);
  // Writes a channel answer and sends it with sendAsync on i_socket.
  void sendBerErrorAnswer(bool i_video, Socket* i_socket, const BERResponse& i_answer);
  bool sendAnnouncement(XMLObject* i_message, PendingRequest& io_pending);
  void closeCaptureServers();
  void deviceReady();
  void deviceGone();
  std::string uri(int i_port) const;

  XMLMessages* m_xmlMessages;
  BERMessages* m_berMessages;
  SocketClient* m_dmClient = nullptr;
  SocketServer* m_xmlServer = nullptr;
  SocketServer* m_videoServer = nullptr;
  SocketServer* m_sampleServer = nullptr;
  std::string m_address;
  int m_xmlPort;
  int m_videoPort;
  int m_samplePort;
  std::string m_dmAddress;
  std::vector<int> m_dmPorts;
  std::atomic<int> m_portInUse{-1};
  std::atomic<bool> m_connected{false};
  std::atomic<int> m_heartbeat{-1};
  RequestsQueue* m_requestsQueue = nullptr;
  std::unique_ptr<DeviceObjectInterface> m_deviceObject;
  // Lock order: "TrelmManagerMutex" before "RequestsQueueMutex" and the video server's send
  // locks (a GetFrame is queued, or refused, under it). Each request-identifier mutex below
  // comes before the locks of the socket it sends on; "CaptureCompleteMutex" also before the
  // capture servers' locks, which the answer to a capture-complete request closes under it.
  // No two of these six mutexes are held together.
  PendingRequest m_connect{"ConnectRequestMutex"};
  PendingRequest m_ping{"PingRequestMutex"};
  PendingRequest m_arrival{"ArrivalRequestMutex"};
  PendingRequest m_removal{"RemovalRequestMutex"};
  PendingRequest m_captureComplete{"CaptureCompleteMutex"};
  tessel::Mutex m_managerMutex{"TrelmManagerMutex"};
  int m_pendingFrames TESSEL_GUARDED_BY(m_managerMutex) = 0;
  std::atomic<int> m_framesReceived{0};
  std::atomic<int> m_framesSent{0};
};
