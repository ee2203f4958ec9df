/*
 * Wires the manager together and takes it apart again. Three servers, a client, a requests queue
 * and a device object are created, each given a plain callback with this manager as context, so
 * whatever they report comes back to its member functions. Requests that are queued return later
 * through the handler table built here. Construction starts neither the queue nor the device:
 * startQueue() and startDevice() do that.
 */
#include "TrelmManager.h"

#include "BERMessages.h"
#include "DeviceObjectInterface.h"
#include "RequestId.h"
#include "RequestsQueue.h"
#include "SocketClient.h"
#include "SocketServer.h"
#include "TrelmLog.h"
#include "XMLMessages.h"

namespace {

// The queue calls the manager through plain functions; the context is the manager.
template <void (TrelmManager::*Handler)(XMLObject*)>
void xmlHandler(void* i_context, XMLObject* i_message) {
  (static_cast<TrelmManager*>(i_context)->*Handler)(i_message);
}

// The member function is a template argument, so each handler becomes its own plain function and
// needs no stored state. The context must be exactly the TrelmManager pointer that makeHandlers()
// stores, since the cast from void* is unchecked.
template <void (TrelmManager::*Handler)(BERRequest*)>
void berHandler(void* i_context, BERRequest* i_request) {
  (static_cast<TrelmManager*>(i_context)->*Handler)(i_request);
}

// The cmd handlers take ownership of the message they receive and delete it, so the queue must not
// use it after the call.
RequestHandlers makeHandlers(TrelmManager* i_manager) {
  RequestHandlers l_handlers;
  l_handlers.m_context = i_manager;
  l_handlers.m_sendArrivalRequest = xmlHandler<&TrelmManager::sendArrivalRequest>;
  l_handlers.m_sendRemovalRequest = xmlHandler<&TrelmManager::sendRemovalRequest>;
  l_handlers.m_cmdStartCapture = xmlHandler<&TrelmManager::cmdStartCapture>;
  l_handlers.m_cmdForceCapture = xmlHandler<&TrelmManager::cmdForceCapture>;
  l_handlers.m_cmdStopCapture = xmlHandler<&TrelmManager::cmdStopCapture>;
  l_handlers.m_cmdSubscribe = xmlHandler<&TrelmManager::cmdSubscribe>;
  l_handlers.m_cmdGetInformation = xmlHandler<&TrelmManager::cmdGetInformation>;
  l_handlers.m_cmdSetCaptureParameters = xmlHandler<&TrelmManager::cmdSetCaptureParameters>;
  l_handlers.m_cmdCalibrateDevice = xmlHandler<&TrelmManager::cmdCalibrateDevice>;
  l_handlers.m_cmdSetLedsState = xmlHandler<&TrelmManager::cmdSetLedsState>;
  l_handlers.m_cmdSetBuzzer = xmlHandler<&TrelmManager::cmdSetBuzzer>;
  l_handlers.m_cmdGetFrame = berHandler<&TrelmManager::cmdGetFrame>;
  l_handlers.m_cmdGetSample = berHandler<&TrelmManager::cmdGetSample>;
  return l_handlers;
}

}  // namespace

TrelmManager::TrelmManager() : m_xmlMessages(new XMLMessages()), m_berMessages(new BERMessages()) {
  Socket::init();
  // The address and ports must be set before the servers below are built from them.
  initAddrPorts();
  m_xmlServer = new SocketServer(m_address, m_xmlPort);
  m_xmlServer->setCallback(onRecvXmlMsg, this);
  m_videoServer = new SocketServer(m_address, m_videoPort);
  m_videoServer->setCallback(onRecvVideoMsg, this);
  m_sampleServer = new SocketServer(m_address, m_samplePort);
  m_sampleServer->setCallback(onRecvSampleMsg, this);
  m_dmClient = new SocketClient();
  m_dmClient->setCallback(onRecvDeviceManagerMsg, this);
  m_requestsQueue = new RequestsQueue(makeHandlers(this));
  // Created last, so that the queue, the sockets and the codecs already exist when the device
  // object gets a pointer to this manager.
  m_deviceObject = createDeviceObject(onRecvDeviceEvent, static_cast<void*>(this));
}

TrelmManager::~TrelmManager() {
  TRELM_LOG(1, "Deleting device object \n");
  m_deviceObject.reset();
  TRELM_LOG(1, "Deleting requests queue \n");
  // The queue goes before the servers and codecs because its handlers serialize answers and send
  // them through these. The codecs outlast the servers, whose receive callbacks decode with them.
  delete m_requestsQueue;
  TRELM_LOG(1, "Deleting Trelm XML socket server \n");
  delete m_xmlServer;
  TRELM_LOG(1, "Deleting Trelm Video socket server \n");
  delete m_videoServer;
  TRELM_LOG(1, "Deleting Trelm Sample socket server \n");
  delete m_sampleServer;
  TRELM_LOG(1, "Deleting DM socket \n");
  delete m_dmClient;
  TRELM_LOG(1, "Deleting XMLMessages \n");
  delete m_xmlMessages;
  TRELM_LOG(1, "Deleting BERMessages \n");
  delete m_berMessages;
  // Balances Socket::init() and comes after the last socket has been deleted.
  Socket::cleanup();
}

// The leading :: selects the free function; without it the method would call itself forever.
std::string TrelmManager::newRequestId() { return ::newRequestId(); }

bool TrelmManager::startQueue() { return m_requestsQueue->start(); }

void TrelmManager::stopQueue() { m_requestsQueue->stop(); }

void TrelmManager::startDevice() { m_deviceObject->startDevice(); }

void TrelmManager::checkDeviceConnected() { m_deviceObject->checkDeviceConnected(); }

int TrelmManager::getPendingFrames() {
  // The count is changed by the receiving side and by the queue's handler, so it is read under
  // their mutex. The value may be outdated as soon as it is returned.
  tessel::Hold l_hold(m_managerMutex);
  return m_pendingFrames;
}

std::string TrelmManager::uri(int i_port) const { return m_address + ":" + std::to_string(i_port); }

// The XML server stays open, so commands can still arrive after a capture has ended.
void TrelmManager::closeCaptureServers() {
  m_videoServer->close();
  m_sampleServer->close();
}
