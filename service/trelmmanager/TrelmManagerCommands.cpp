/*
 * Carries out the XML commands that the queue hands over. Each handler takes ownership of its
 * message, calls the device object and turns the result into a return value and failure reason,
 * sent under the id of the request. Calibration is the exception, as its answer comes through a
 * device event. The video server follows the capture: it is opened before the device starts, and
 * closed again if that start fails or once a capture has been stopped.
 */
#include "TrelmManager.h"

#include "DeviceCommandRequest.h"
#include "DeviceCommandResponse.h"
#include "DeviceObjectInterface.h"
#include "SocketServer.h"
#include "TrelmLog.h"

#include <memory>

namespace {

// The answer to the LED and buzzer commands: a refusal for the request's values gets
// i_refusedReason, a command without an initialised scanner UnableToPerformRequest, and a
// failed scanner call InternalError_Unknown.
void answerCode(DeviceResult i_result, int i_refusedReason, int& o_returnValue,
                int& o_failureReason) {
  // Failure with an unknown error is the starting point, so a result that no branch names, such as
  // Calibrating, still gives a defined answer.
  o_returnValue = RETURN_VALUE_FAILURE;
  o_failureReason = FAILURE_REASON_INTERNAL_ERROR_UNKNOWN;
  if (i_result == DeviceResult::Done) {
    o_returnValue = RETURN_VALUE_SUCCESS;
    o_failureReason = FAILURE_REASON_SUCCESS;
  } else if (i_result == DeviceResult::Refused) {
    o_failureReason = i_refusedReason;
  } else if (i_result == DeviceResult::NotInitialised) {
    o_failureReason = FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST;
  }
}

}  // namespace

void TrelmManager::cmdStartCapture(XMLObject* i_message) {
  // The cast is unchecked, so the queue must call this handler with start requests only.
  std::unique_ptr<DeviceCommandRequestStartCapture> l_request(
      static_cast<DeviceCommandRequestStartCapture*>(i_message));
  // The id is copied because the request is moved into startCapture() below, after which l_request
  // is null, while the answers still need the id.
  const std::string l_id = l_request->getRequestId();
  // This check has to come before the server is started: start() on a running server drops its
  // client, so a repeated command would cut off the capture in progress.
  if (m_deviceObject->isCaptureRunning()) {
    TRELM_LOG(1, "=== ERROR Capture is already running \n");
    sendStartCaptureResponse(l_id, RETURN_VALUE_FAILURE,
                             FAILURE_REASON_CAPTURE_ALREADY_IN_PROGRESS);
    return;
  }
  // The server listens before success is reported, so a client may connect as soon as it reads the
  // answer.
  int l_open = m_videoServer->start();
  if (l_open != SOCKET_OK) {
    TRELM_LOG(1, "=== ERROR when opening video socket server, ret_open = %d \n", l_open);
    sendStartCaptureResponse(l_id, RETURN_VALUE_FAILURE, FAILURE_REASON_INTERNAL_ERROR_UNKNOWN);
    return;
  }
  {
    tessel::Hold l_hold(m_managerMutex);
    // The counts start again before the capture does, so requests for its frames are not added to
    // those of an earlier capture.
    m_pendingFrames = 0;
  }
  m_framesReceived = 0;
  m_framesSent = 0;
  const DeviceResult l_result = m_deviceObject->startCapture(std::move(l_request));
  if (l_result == DeviceResult::Done) {
    sendStartCaptureResponse(l_id, RETURN_VALUE_SUCCESS, FAILURE_REASON_SUCCESS);
    return;
  }
  // Refused becomes an invalid parameter and Calibrating a calibration in progress; other failures
  // keep the unknown error.
  int l_reason = FAILURE_REASON_INTERNAL_ERROR_UNKNOWN;
  if (l_result == DeviceResult::Refused) {
    l_reason = FAILURE_REASON_PARAMETER_VALUE_INVALID;
  } else if (l_result == DeviceResult::Calibrating) {
    l_reason = FAILURE_REASON_CALIBRATION_IN_PROGRESS;
  }
  // Undoes the start above, so a failed command leaves no video server listening.
  m_videoServer->close();
  sendStartCaptureResponse(l_id, RETURN_VALUE_FAILURE, l_reason);
}

void TrelmManager::cmdForceCapture(XMLObject* i_message) {
  std::unique_ptr<XMLObject> l_request(i_message);
  const DeviceResult l_result = m_deviceObject->forceCapture();
  // This reason remains for results not named below. Unlike a start, a forced capture can also
  // fail because no capture is running.
  int l_reason = FAILURE_REASON_INTERNAL_ERROR_UNKNOWN;
  if (l_result == DeviceResult::Done) {
    sendCommandResponse(l_request->getRequestId(), RETURN_VALUE_SUCCESS, FAILURE_REASON_SUCCESS);
    return;
  }
  if (l_result == DeviceResult::Calibrating) {
    l_reason = FAILURE_REASON_CALIBRATION_IN_PROGRESS;
  } else if (l_result == DeviceResult::NoCapture) {
    l_reason = FAILURE_REASON_CAPTURE_NOT_IN_PROGRESS;
  }
  sendCommandResponse(l_request->getRequestId(), RETURN_VALUE_FAILURE, l_reason);
}

void TrelmManager::cmdStopCapture(XMLObject* i_message) {
  std::unique_ptr<XMLObject> l_request(i_message);
  // If the device does not stop, the servers stay open. On success the answer is sent first and
  // the video and sample connections are closed after it.
  if (!m_deviceObject->stopCapture()) {
    sendCommandResponse(l_request->getRequestId(), RETURN_VALUE_FAILURE,
                        FAILURE_REASON_INTERNAL_ERROR_UNKNOWN);
    return;
  }
  sendCommandResponse(l_request->getRequestId(), RETURN_VALUE_SUCCESS, FAILURE_REASON_SUCCESS);
  closeCaptureServers();
}

void TrelmManager::cmdSubscribe(XMLObject* i_message) {
  std::unique_ptr<DeviceCommandRequestSubscribe> l_request(
      static_cast<DeviceCommandRequestSubscribe*>(i_message));
  // One of these four flags is enough to refuse the whole request: if detection is asked for
  // together with other events, none of them is subscribed.
  bool l_refused = l_request->getDetection() || l_request->getUserFeedback() ||
                   l_request->getQuality() || l_request->getBioBoundingBoxes();
  DeviceCommandResponseSubscribe l_answer;
  l_answer.setRequestId(l_request->getRequestId());
  l_answer.setReturnValue(l_refused ? RETURN_VALUE_FAILURE : RETURN_VALUE_SUCCESS);
  l_answer.setFailureReason(l_refused ? FAILURE_REASON_PARAMETER_VALUE_INVALID
                                      : FAILURE_REASON_SUCCESS);
  l_answer.setDetected(0);
  // The subscription follows the answer, so the client hears of its success before events start.
  // If the answer cannot be sent, nothing is subscribed.
  if (sendXmlMessage(&l_answer, false) && !l_refused) {
    m_deviceObject->subscribeEvents(l_request.get());
  }
}

void TrelmManager::cmdGetInformation(XMLObject* i_message) {
  std::unique_ptr<XMLObject> l_request(i_message);
  std::unique_ptr<XMLObject> l_answer(createDeviceInformation(false));
  // The information is built without knowledge of the request, so the id is added here for the
  // client to match the answer.
  l_answer->setRequestId(l_request->getRequestId());
  sendXmlMessage(l_answer.get(), false);
}

void TrelmManager::cmdSetCaptureParameters(XMLObject* i_message) {
  std::unique_ptr<DeviceCommandRequestSetCaptureParameters> l_request(
      static_cast<DeviceCommandRequestSetCaptureParameters*>(i_message));
  // No result of this call enters the answer, which reports success.
  m_deviceObject->setCaptureParameters(l_request.get());
  sendCommandResponse(l_request->getRequestId(), RETURN_VALUE_SUCCESS, FAILURE_REASON_SUCCESS);
}

void TrelmManager::cmdCalibrateDevice(XMLObject* i_message) {
  // The request is deleted when this method returns, so the device object has to copy whatever it
  // needs for a calibration that goes on longer.
  std::unique_ptr<DeviceCommandRequestCalibrateDevice> l_request(
      static_cast<DeviceCommandRequestCalibrateDevice*>(i_message));
  // The device object answers itself, through device event 5.
  m_deviceObject->calibrateDevice(l_request.get());
}

void TrelmManager::cmdSetLedsState(XMLObject* i_message) {
  std::unique_ptr<DeviceCommandRequestSetLedsState> l_request(
      static_cast<DeviceCommandRequestSetLedsState*>(i_message));
  int l_returnValue = 0;
  int l_reason = 0;
  // The two callers of answerCode() differ in the refusal: Refused means a capture already in
  // progress for the LEDs, but an invalid parameter for the buzzer. Done gives success in both.
  answerCode(m_deviceObject->setLedsState(l_request.get()),
             FAILURE_REASON_CAPTURE_ALREADY_IN_PROGRESS, l_returnValue, l_reason);
  sendCommandResponse(l_request->getRequestId(), l_returnValue, l_reason);
}

void TrelmManager::cmdSetBuzzer(XMLObject* i_message) {
  std::unique_ptr<DeviceCommandRequestSetBuzzer> l_request(
      static_cast<DeviceCommandRequestSetBuzzer*>(i_message));
  // Both values are placeholders, as answerCode() sets them on every path before they are sent.
  int l_returnValue = 0;
  int l_reason = 0;
  answerCode(m_deviceObject->setBuzzer(l_request.get()), FAILURE_REASON_PARAMETER_VALUE_INVALID,
             l_returnValue, l_reason);
  sendCommandResponse(l_request->getRequestId(), l_returnValue, l_reason);
}
