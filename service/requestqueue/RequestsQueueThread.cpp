/*
 * Runs the consumer thread, which takes one request per pass, finds the handler for its type and
 * calls it. start and stop control the loop through m_state, while m_hasThread records whether
 * there is a thread to join. Both change m_hasThread without a lock, so they should not be called
 * from several threads at once.
 */
#include "RequestsQueue.h"

#include "BDS_OSThread.h"
#include "BERRequest.h"
#include "QueueLog.h"
#include "XMLObject.h"

namespace {

// Slept after each pass, handled request or not, so at most about 100 requests are handled per
// second.
const uint32_t g_u_passPauseMs = 10;

XmlRequestHandler xmlHandlerOf(const RequestHandlers& i_handlers, int i_type) {
  switch (i_type) {
    case XML_TYPE_DM_EVENT_REQUEST_ARRIVAL: return i_handlers.m_sendArrivalRequest;
    case XML_TYPE_DM_EVENT_REQUEST_REMOVAL: return i_handlers.m_sendRemovalRequest;
    case XML_TYPE_COMMAND_START_CAPTURE: return i_handlers.m_cmdStartCapture;
    case XML_TYPE_COMMAND_FORCE_CAPTURE: return i_handlers.m_cmdForceCapture;
    case XML_TYPE_COMMAND_STOP_CAPTURE: return i_handlers.m_cmdStopCapture;
    case XML_TYPE_COMMAND_SUBSCRIBE: return i_handlers.m_cmdSubscribe;
    case XML_TYPE_COMMAND_GET_INFORMATION: return i_handlers.m_cmdGetInformation;
    case XML_TYPE_COMMAND_SET_CAPTURE_PARAMETERS: return i_handlers.m_cmdSetCaptureParameters;
    case XML_TYPE_COMMAND_CALIBRATE_DEVICE: return i_handlers.m_cmdCalibrateDevice;
    case XML_TYPE_COMMAND_SET_LEDS_STATE: return i_handlers.m_cmdSetLedsState;
    case XML_TYPE_COMMAND_SET_BUZZER: return i_handlers.m_cmdSetBuzzer;
    // An unknown type and a handler left unset both come out as null, and handle then destroys the
    // message.
    default: return nullptr;
  }
}

BerRequestHandler berHandlerOf(const RequestHandlers& i_handlers, int i_type) {
  if (i_type == REQUEST_TYPE_GET_FRAME) return i_handlers.m_cmdGetFrame;
  if (i_type == REQUEST_TYPE_GET_SAMPLE) return i_handlers.m_cmdGetSample;
  return nullptr;
}

}  // namespace

bool RequestsQueue::start() {
  stop();
  // Set before the thread exists, because its loop tests the state first and would end at once on
  // STOPPED.
  m_state = QUEUE_STATE_RUNNING;
  m_hasThread = BDS_OS_CreateThread(queueProcess_win, 0, this, &m_thread) == 0;
  if (!m_hasThread) {
    m_state = QUEUE_STATE_STOPPED;
    QUEUE_LOG("=== ERROR Requests queue thread not started \n");
  }
  return m_hasThread;
}

void RequestsQueue::stop() {
  if (!m_hasThread) return;
  if (m_state != QUEUE_STATE_STOPPED) m_state = QUEUE_STATE_STOP_ASKED;
  // Waits for a handler under way, so stop must not be called from a handler, which runs on this
  // very thread.
  pthread_join(m_thread, nullptr);
  m_hasThread = false;
  m_state = QUEUE_STATE_STOPPED;
}

void* RequestsQueue::queueProcess_win(void* io_queue) {
  RequestsQueue* l_queue = static_cast<RequestsQueue*>(io_queue);
  while (l_queue->m_state == QUEUE_STATE_RUNNING) {
    CommandRequest* l_request = l_queue->takeFirst();
    if (l_request != nullptr) {
      // takeFirst has released m_mutex by now, so a handler may queue further requests. Only the
      // entry is deleted afterwards, as its message has been passed on or destroyed.
      l_queue->handle(l_request);
      delete l_request;
    }
    Sleep(g_u_passPauseMs);
  }
  l_queue->m_state = QUEUE_STATE_STOPPED;
  return nullptr;
}

// The handler takes the message; a message that no handler takes is destroyed here.
void RequestsQueue::handle(CommandRequest* i_request) {
  if (i_request->m_xmlRequest != nullptr) {
    const XmlRequestHandler l_handler = xmlHandlerOf(m_handlers, i_request->m_type);
    if (l_handler != nullptr) {
      l_handler(m_handlers.m_context, i_request->m_xmlRequest);
    } else {
      QUEUE_LOG("Request of type %d dropped: no handler \n", i_request->m_type);
      delete i_request->m_xmlRequest;
    }
  }
  if (i_request->m_berRequest != nullptr) {
    const BerRequestHandler l_handler = berHandlerOf(m_handlers, i_request->m_type);
    if (l_handler != nullptr) {
      l_handler(m_handlers.m_context, i_request->m_berRequest);
    } else {
      delete i_request->m_berRequest;
    }
  }
}
