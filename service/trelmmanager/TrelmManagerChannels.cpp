/*
 * Serves the binary requests for frames and samples that arrive on the video and sample sockets. A
 * receive callback splits its chunk into messages and queues the valid requests; the queue later
 * calls cmdGetFrame() or cmdGetSample(), which fetch the data from the device object and send it
 * on the matching socket. Messages that are refused get their error answer straight from the
 * receiving side. A count of pending frame requests, guarded by the manager's mutex, links the two
 * sides: it rises on arrival and falls when a request is handled.
 */
#include "TrelmManager.h"

#include "BERMessages.h"
#include "BiometricSample.h"
#include "DeviceObjectInterface.h"
#include "RequestsQueue.h"
#include "SocketServer.h"
#include "TrelmLog.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int MAX_PENDING_FRAMES = 100;
// Undecodable input is answered at most once per received chunk: a burst of garbage costs a
// few answers, not one per byte.
constexpr int MAX_CODEC_ANSWERS_PER_CHUNK = 1;

// One set of texts per channel lets both share the same code. The tables are filled by position,
// so their order must follow the fields. m_errorAnswer and m_notManaged are used as formats and
// must keep exactly two %d each; the others are printed as plain text.
struct ChannelTexts {
  const char* m_parseFailure;
  const char* m_unknown;
  const char* m_errorAnswer;
  const char* m_writeFailure;
  const char* m_notManaged;
};

const ChannelTexts g_videoTexts = {
    "=== ERROR Video Socket Server : unable to parse message\n",
    "=== ERROR Video Socket Server: unknown message received \n",
    "=== ERROR Video Socket Server: sending BER error response (returnCode=\"%d\", "
    "failureReason=\"%d\")\n",
    "=== ERROR Video Socket Server Error Response serialize error\n",
    "=== ERROR Video Socket Server: message not managed, message_type = %d request_code = %d\n"};

const ChannelTexts g_sampleTexts = {
    "=== ERROR Sample Socket Server : unable to parse message\n",
    "=== ERROR Sample Socket Server: unknown message received \n",
    "=== ERROR Sample Socket Server: sending BER error response (returnCode=\"%d\", "
    "failureReason=\"%d\")\n",
    "=== ERROR Sample Socket Server Error Response serialize error\n",
    "=== ERROR Sample Socket Server: message not managed, message_type = %d request_code = %d\n"};

}  // namespace

// The bytes are viewed as unsigned for the decoder. The flag picks the texts, the socket and the
// accepted request code further down.
void TrelmManager::onRecvVideoMsg(char* i_data, int i_length, void* i_context) {
  static_cast<TrelmManager*>(i_context)->receiveBer(
      true, reinterpret_cast<const unsigned char*>(i_data), i_length);
}

void TrelmManager::onRecvSampleMsg(char* i_data, int i_length, void* i_context) {
  static_cast<TrelmManager*>(i_context)->receiveBer(
      false, reinterpret_cast<const unsigned char*>(i_data), i_length);
}

void TrelmManager::sendBerErrorAnswer(bool i_video, Socket* i_socket, const BERResponse& i_answer) {
  const ChannelTexts& l_texts = i_video ? g_videoTexts : g_sampleTexts;
  unsigned char* l_buffer = nullptr;
  int l_length = 0;
  // The buffer comes from serialize() and is released with free() on each path, which accepts null
  // as well.
  if (!m_berMessages->serialize(&i_answer, &l_buffer, &l_length) || l_buffer == nullptr) {
    TRELM_LOG(1, "%s", l_texts.m_writeFailure);
    free(l_buffer);
    return;
  }
  TRELM_LOG(1, l_texts.m_errorAnswer, i_answer.getReturnCode(), i_answer.getFailureReason());
  // The answer is sent asynchronously because this runs inside the socket's own receive callback.
  // sendAsync() takes a copy, so the buffer can be freed right after it.
  i_socket->sendAsync(reinterpret_cast<const char*>(l_buffer), l_length);
  free(l_buffer);
}

// One chunk may hold several messages, so it is decoded in a loop and the counters are logged once
// at the end. Null or empty data skips the loop and logs zeros.
void TrelmManager::receiveBer(bool i_video, const unsigned char* i_data, int i_length) {
  const ChannelTexts& l_texts = i_video ? g_videoTexts : g_sampleTexts;
  Socket* l_socket = i_video ? static_cast<Socket*>(m_videoServer) : m_sampleServer;
  int l_received = 0;
  int l_trashed = 0;
  int l_stacked = 0;
  int l_ignored = 0;
  int l_codecAnswers = 0;
  int l_offset = 0;
  while (i_data != nullptr && l_offset < i_length) {
    BERObject* l_raw = nullptr;
    int l_used = 0;
    // There are three outcomes: no object means the bytes could not be parsed, an object with
    // false is a message the decoder rejected, and an object with true is handled as a request.
    bool l_ok = m_berMessages->deserialize(i_data + l_offset, i_length - l_offset, &l_raw, &l_used);
    std::unique_ptr<BERObject> l_object(l_raw);
    // The offset moves by at least one byte, so the loop ends even on garbage. With 10 bytes left,
    // a used length of 7 moves on by 7, while 0 or 12 is out of range and moves on by 1.
    l_offset += (l_used >= 1 && l_used <= i_length - l_offset) ? l_used : 1;
    if (!l_object) {
      TRELM_LOG(1, "%s", l_texts.m_parseFailure);
      continue;
    }
    ++l_received;
    if (!l_ok) {
      TRELM_LOG(1, "%s", l_texts.m_unknown);
      ++l_trashed;
      // Here the decoder's object is itself the answer to send. The counter rises only for such
      // objects, and just the first in a chunk is sent; later ones are still counted as trashed.
      if (l_object->getType() == 1 && l_codecAnswers++ < MAX_CODEC_ANSWERS_PER_CHUNK) {
        sendBerErrorAnswer(i_video, l_socket, *static_cast<BERResponse*>(l_object.get()));
      }
      continue;
    }
    // A peer that speaks the protocol keeps the server while it is connected.
    l_socket->confirmPeer();
    auto* l_request = static_cast<BERRequest*>(l_object.get());
    int l_code = l_request->getRequestCode();
    if (i_video && l_code == BER_REQUEST_GET_FRAME) {
      // queueGetFrame() owns the request from here on, even when it refuses it, so ownership is
      // given up before the call.
      l_object.release();
      queueGetFrame(l_request, l_used, l_stacked, l_ignored);
    } else if (!i_video && l_code == BER_REQUEST_GET_SAMPLE) {
      TRELM_LOG(1, "Sample Socket Server : GetSample request \n");
      TRELM_LOG(3, "GET_SAMPLE REQUEST request length = %d request id = \"%s\"\n", l_used,
                l_request->getRequestId().c_str());
      // In this branch ownership passes only if the queue accepts the request. Otherwise l_object
      // still holds it and deletes it.
      if (m_requestsQueue->addBERRequest(l_request)) {
        l_object.release();
        ++l_stacked;
      }
    } else {
      // A known request on the wrong channel ends here too, such as GetFrame on the sample socket.
      // The answer repeats the request id so that the client can match it.
      TRELM_LOG(1, l_texts.m_notManaged, l_request->getType(), l_code);
      ++l_trashed;
      BERResponse l_answer;
      l_answer.setRequestId(l_request->getRequestId());
      l_answer.setReturnCode(RETURN_VALUE_FAILURE);
      l_answer.setFailureReason(FAILURE_REASON_UNEXPECTED_MESSAGE);
      sendBerErrorAnswer(i_video, l_socket, l_answer);
    }
  }
  if (i_video) {
    TRELM_LOG(2,
              "Video Socket Server receive callback: messages received=%d messages trashed=%d "
              "requests stacked=%d requests ignored=%d\n",
              l_received, l_trashed, l_stacked, l_ignored);
  } else {
    TRELM_LOG(2,
              "Sample Socket Server receive callback: messages received=%d messages trashed=%d "
              "requests stacked=%d\n",
              l_received, l_trashed, l_stacked);
  }
}

void TrelmManager::queueGetFrame(BERRequest* i_request, int i_length, int& io_stacked,
                                 int& io_ignored) {
  std::unique_ptr<BERRequest> l_request(i_request);
  int l_count = ++m_framesReceived;
  TRELM_LOG(3, "GET_FRAME REQUEST %d request length = %d request id = \"%s\"\n", l_count, i_length,
            l_request->getRequestId().c_str());
  // The lock is held from the count to the end of queueing. cmdGetFrame() takes the same mutex
  // before it counts down, so it cannot handle a request that has not been counted yet.
  tessel::Hold l_hold(m_managerMutex);
  ++m_pendingFrames;
  bool l_queued = false;
  // A capture that had to repeat its detection takes every GetFrame; the queue lifts its own
  // bound for it too.
  const bool l_retried = m_deviceObject->isFingerFilteringRetried();
  // The count already includes this request: at 100 it is still passed to the queue, at 101 it is
  // refused unless the detection was repeated.
  if (m_pendingFrames <= MAX_PENDING_FRAMES || l_retried) {
    l_queued = m_requestsQueue->addBERRequest(l_request.get(), l_retried);
  }
  if (l_queued) {
    // The queue has taken the pointer, so it must be released here or the request would be deleted
    // twice.
    l_request.release();
    ++io_stacked;
  } else {
    TRELM_LOG(1, "Too many Get Frame requests waiting: this one is ignored \n");
    ++io_ignored;
    BERResponse l_answer;
    l_answer.setRequestId(l_request->getRequestId());
    l_answer.setReturnCode(RETURN_VALUE_FAILURE);
    l_answer.setFailureReason(FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST);
    sendBerErrorAnswer(true, m_videoServer, l_answer);
  }
}

void TrelmManager::cmdGetFrame(BERRequest* i_request) {
  std::unique_ptr<BERRequest> l_request(i_request);
  {
    // The inner block releases the mutex before waitFrame() and the send, so a slow frame does not
    // keep the receiving side from counting new requests.
    tessel::Hold l_hold(m_managerMutex);
    // Starting a capture sets the count to 0, so a request queued before that may find nothing
    // left to subtract. The check keeps the count from going negative.
    if (m_pendingFrames >= 1) {
      --m_pendingFrames;
    } else {
      TRELM_LOG(1, "=== ERROR Current number of Get Frame request to process = 0 ??? \n");
    }
  }
  // Without a new frame the request ends with a log line only. A missing sample after a successful
  // wait is different: it is answered with a failure.
  if (!m_deviceObject->waitFrame()) {
    TRELM_LOG(2, "=== No more new frame available. \n");
    return;
  }
  BERResponse l_answer;
  l_answer.setRequestId(l_request->getRequestId());
  BiometricSamplePtr l_sample = m_deviceObject->getFrame();
  // On success the return code and failure reason stay as BERResponse's constructor left them;
  // only the failure branch sets them.
  if (l_sample) {
    l_answer.setFormat(l_sample->getFormat());
    l_answer.setData(l_sample->getData(), l_sample->getLength());
    l_answer.setMessages(l_sample->getMessages());
    l_answer.setQualities(l_sample->getQualities());
    l_answer.setBoundingBoxes(l_sample->getBoundingBoxes());
  } else {
    l_answer.setReturnCode(RETURN_VALUE_FAILURE);
    l_answer.setFailureReason(FAILURE_REASON_CAPTURE_NOT_IN_PROGRESS);
  }
  unsigned char* l_buffer = nullptr;
  int l_length = 0;
  if (!m_berMessages->serialize(&l_answer, &l_buffer, &l_length) || l_buffer == nullptr) {
    free(l_buffer);
    return;
  }
  int l_result = m_videoServer->send(reinterpret_cast<const char*>(l_buffer), l_length);
  free(l_buffer);
  if (l_result == SOCKET_OK) {
    // Only a frame that was really sent is counted and followed by detection events. A client that
    // has disconnected is logged separately from a send error.
    int l_sent = ++m_framesSent;
    TRELM_LOG(2, "GET FRAME SENT %d  size = %d \n", l_sent, l_length);
    m_deviceObject->sendDetectionEvents();
  } else if (l_result == SOCKET_NOT_CONNECTED) {
    TRELM_LOG(1,
              "Send Get Frame response,  size = %d  : Application disconnected (on Video socket "
              "server) \n",
              l_length);
  } else {
    TRELM_LOG(1, "=== ERROR Send Get Frame response,  size = %d  ret-send = %d \n", l_length,
              l_result);
  }
}

// Follows the same path as cmdGetFrame() but waits for nothing and keeps no pending count. Only
// the format and the data are copied from the sample.
void TrelmManager::cmdGetSample(BERRequest* i_request) {
  std::unique_ptr<BERRequest> l_request(i_request);
  BERResponse l_answer;
  l_answer.setRequestId(l_request->getRequestId());
  BiometricSamplePtr l_sample = m_deviceObject->getSample();
  if (l_sample) {
    l_answer.setFormat(l_sample->getFormat());
    l_answer.setData(l_sample->getData(), l_sample->getLength());
  } else {
    l_answer.setReturnCode(RETURN_VALUE_FAILURE);
    l_answer.setFailureReason(FAILURE_REASON_UNABLE_TO_ACCESS_BIOMETRIC_DATA);
  }
  unsigned char* l_buffer = nullptr;
  int l_length = 0;
  if (!m_berMessages->serialize(&l_answer, &l_buffer, &l_length) || l_buffer == nullptr) {
    free(l_buffer);
    return;
  }
  int l_result = m_sampleServer->send(reinterpret_cast<const char*>(l_buffer), l_length);
  free(l_buffer);
  if (l_result == SOCKET_OK) {
    TRELM_LOG(1, "Send Get Sample response,  size = %d \n", l_length);
  } else if (l_result == SOCKET_NOT_CONNECTED) {
    TRELM_LOG(1,
              "Send Get Sample response,  size = %d  : Application disconnected (on Sample "
              "socket server) \n",
              l_length);
  } else {
    TRELM_LOG(1, "=== ERROR Send Get Sample response,  size = %d  ret-send = %d \n", l_length,
              l_result);
  }
}
