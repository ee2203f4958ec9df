/*
 * Turns device events into messages for the two peers. While m_connected is true, ready and gone
 * events open or close the XML server and queue an arrival or removal for the Device Manager.
 * Capture events open the sample server and notify the application on the XML connection, where
 * feedback and answers are passed on too. onRecvDeviceEvent is the entry point that picks the
 * path.
 */
#include "TrelmManager.h"

#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"
#include "DeviceManagerEventRequest.h"
#include "DeviceObjectInterface.h"
#include "RequestsQueue.h"
#include "SocketServer.h"
#include "TrelmLog.h"
#include "XMLMessages.h"

#include <cstdlib>
#include <memory>

// The get-information answer derives from the arrival, so one pointer fills the shared fields of
// both. Only the arrival gets an identifier here; the answer's is left to the caller.
XMLObject* TrelmManager::createDeviceInformation(bool i_asArrival) {
  DeviceManagerEventRequestArrival* l_info = nullptr;
  if (i_asArrival) {
    l_info = new DeviceManagerEventRequestArrival();
    l_info->setRequestId(newRequestId());
  } else {
    auto* l_answer = new DeviceCommandResponseGetInformation();
    l_answer->setTrelmVersion("4.3.2");
    l_info = l_answer;
  }
  l_info->setTrelmName("Quarv Trelm");
  l_info->setDeviceURI(uri(m_xmlPort));
  l_info->setModality(MODALITY_FINGERPRINT_SLAP);
  l_info->setDeviceMake("Talvex");
  l_info->setDeviceModel("Dravik 100");
  l_info->setHardwareRev("1.1.0");
  l_info->setFirmwareRev("2.0.0");
  l_info->setSerialNumber(m_deviceObject->getSerialNumber());
  l_info->setDetection(false);
  l_info->setVideo(true);
  l_info->setAutoCapture(true);
  l_info->setDisableAutoCapture(false);
  l_info->setUserFeedback(false);
  l_info->setGraphicalFeedback(false);
  std::vector<VideoFormat> l_videoFormats;
  std::vector<SampleFormat> l_sampleFormats;
  m_deviceObject->getVideoFormats(l_videoFormats);
  m_deviceObject->getSampleFormats(l_sampleFormats);
  l_info->setVideoFormats(l_videoFormats);
  l_info->setSampleFormats(l_sampleFormats);
  return l_info;
}

DeviceEventRequestCaptureComplete* TrelmManager::createCaptureCompleteRequest() {
  auto* l_event = new DeviceEventRequestCaptureComplete();
  l_event->setRequestId(newRequestId());
  l_event->setSampleURI(uri(m_samplePort));
  return l_event;
}

void TrelmManager::sendCaptureCompleteRequest(DeviceEventRequestCaptureComplete* i_message) {
  std::unique_ptr<DeviceEventRequestCaptureComplete> l_event(i_message);
  // Opened before the event goes out, since the message carries this server's URI and the peer may
  // connect at once. A failed start is logged and the event is still sent.
  int l_open = m_sampleServer->start();
  if (l_open != SOCKET_OK) {
    TRELM_LOG(1, "=== ERROR when opening sample socket server, ret = %d \n", l_open);
  }
  char* l_text = nullptr;
  int l_length = 0;
  if (!m_xmlMessages->serialize(l_event.get(), &l_text, &l_length)) {
    TRELM_LOG(1, "=== ERROR Capture Complete Request serialize error\n");
    return;
  }
  TRELM_LOG(1, "Sending Capture Complete request \n");
  // Held until the identifier is kept, so handleXmlMsg cannot look for it too early when the
  // answer is quick.
  tessel::Hold l_hold(m_captureComplete.mutex());
  int l_result = m_xmlServer->send(l_text, l_length);
  if (l_result == SOCKET_OK) {
    m_captureComplete.keep(l_event->getRequestId());
  }
  l_hold.release();
  if (l_result != SOCKET_OK) {
    TRELM_LOG(1, "=== ERROR Send Capture Complete, ret =  %d  \n", l_result);
  }
  free(l_text);
}

void TrelmManager::deviceReady() {
  if (!m_connected) {
    return;
  }
  std::unique_ptr<XMLObject> l_arrival(createDeviceInformation(true));
  TRELM_LOG(1, "Open Xml Socket Server \n");
  // The arrival advertises this server's URI, so it is queued only once the server is open; if the
  // start fails, the arrival is freed unsent.
  int l_open = m_xmlServer->start();
  if (l_open != SOCKET_OK) {
    TRELM_LOG(0, "Error when opening the Xml Socket Server !! \n \n");
    TRELM_LOG(1, "=== ERROR opening Xml Socket Server, return = %d \n", l_open);
    return;
  }
  // True means the queue has taken the message; otherwise l_arrival still owns it and deletes it.
  if (m_requestsQueue->addRequest(l_arrival.get())) {
    l_arrival.release();
  }
}

void TrelmManager::deviceGone() {
  if (!m_connected) {
    return;
  }
  std::unique_ptr<XMLObject> l_removal(createRemovalRequest());
  TRELM_LOG(1, "Close Xml Socket Server \n");
  // The removal travels over the Device Manager client, so closing this server first does not hold
  // it back.
  m_xmlServer->close();
  if (m_requestsQueue->addRequest(l_removal.get())) {
    l_removal.release();
  }
}

void TrelmManager::onRecvDeviceEvent(int i_event, XMLObject* i_message, void* i_context) {
  auto* l_manager = static_cast<TrelmManager*>(i_context);
  // Only the feedback and answer events carry a message, and it becomes ours.
  std::unique_ptr<XMLObject> l_message(
      (i_event == DEVICE_EVENT_FEEDBACK || i_event == DEVICE_EVENT_ANSWER) ? i_message : nullptr);
  switch (i_event) {
    case DEVICE_EVENT_READY: l_manager->deviceReady(); break;
    case DEVICE_EVENT_GONE: l_manager->deviceGone(); break;
    case DEVICE_EVENT_CAPTURE_COMPLETE:
    case DEVICE_EVENT_CAPTURE_FAILED:
      // A failed capture is announced with the same message as a complete one.
      l_manager->sendCaptureCompleteRequest(l_manager->createCaptureCompleteRequest());
      break;
    case DEVICE_EVENT_FEEDBACK:
    case DEVICE_EVENT_ANSWER:
      if (l_message) {
        // Feedback gets a new identifier; an answer keeps the one it already carries.
        l_manager->sendXmlMessage(l_message.get(), i_event == DEVICE_EVENT_FEEDBACK);
      }
      break;
    default: break;
  }
}
