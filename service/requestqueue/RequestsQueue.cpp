/*
 * Keeps the waiting requests in a list guarded by m_mutex: the add methods append at the back and
 * takeFirst removes from the front for the consumer thread. m_waitingFrames counts the GetFrame
 * entries in that list, so whatever changes the list must change it too, as append, takeFirst and
 * dropAll do.
 */
#include "RequestsQueue.h"

#include "BERRequest.h"
#include "QueueLog.h"
#include "XMLObject.h"

#include <new>

namespace {
bool discardsWaitingRequests(int i_type) {
  return i_type == XML_TYPE_COMMAND_STOP_CAPTURE || i_type == XML_TYPE_COMMAND_FORCE_CAPTURE ||
         i_type == XML_TYPE_DM_EVENT_REQUEST_ARRIVAL || i_type == XML_TYPE_DM_EVENT_REQUEST_REMOVAL;
}
}  // namespace

RequestsQueue::RequestsQueue(const RequestHandlers& i_handlers) : m_handlers(i_handlers) {}

RequestsQueue::~RequestsQueue() {
  // Joins the consumer first, so that no handler is still running when the rest is destroyed.
  stop();
  clean();
}

bool RequestsQueue::addRequest(XMLObject* i_message) {
  if (i_message == nullptr) return false;
  CommandRequest* l_request = new (std::nothrow)
      CommandRequest(i_message->getType(), i_message, nullptr);
  if (l_request == nullptr) return false;
  tessel::Hold l_hold(m_mutex);
  if (discardsWaitingRequests(l_request->m_type)) {
    QUEUE_LOG("Clean requests,  nb stacked requests before = %d \n", int(m_requests.size()));
    // Dropped before the append, so the new request itself stays: with three waiting, a
    // StopCapture leaves one.
    dropAll();
  }
  append(l_request);
  QUEUE_LOG("Nb stacked requests = %d \n", int(m_requests.size()));
  return true;
}

bool RequestsQueue::addBERRequest(BERRequest* i_request, bool i_frameLimitLifted) {
  if (i_request == nullptr) return false;
  const int l_type = i_request->getRequestCode() == BER_REQUEST_GET_FRAME ? REQUEST_TYPE_GET_FRAME
                                                                          : REQUEST_TYPE_GET_SAMPLE;
  tessel::Hold l_hold(m_mutex);
  bool l_queued = false;
  const int l_limit = i_frameLimitLifted ? REQUESTS_QUEUE_CEILING_WAITING_FRAMES
                                         : REQUESTS_QUEUE_MAX_WAITING_FRAMES;
  // Only GetFrame is limited: with 99 waiting the next one is queued, with 100 it is refused
  // unless the limit is lifted. GetSample passes at any count.
  if (l_type != REQUEST_TYPE_GET_FRAME || m_waitingFrames < l_limit) {
    CommandRequest* l_request = new (std::nothrow) CommandRequest(l_type, nullptr, i_request);
    if (l_request != nullptr) {
      append(l_request);
      l_queued = true;
    }
  }
  return l_queued;
}

void RequestsQueue::append(CommandRequest* i_request) {
  m_requests.push_back(i_request);
  if (i_request->m_type == REQUEST_TYPE_GET_FRAME) ++m_waitingFrames;
}

// Returns null at once when nothing waits. The caller must delete the entry, and a GetFrame stops
// counting as soon as it is taken.
CommandRequest* RequestsQueue::takeFirst() {
  tessel::Hold l_hold(m_mutex);
  CommandRequest* l_request = nullptr;
  if (!m_requests.empty()) {
    l_request = m_requests.front();
    m_requests.pop_front();
    if (l_request->m_type == REQUEST_TYPE_GET_FRAME) --m_waitingFrames;
  }
  return l_request;
}

void RequestsQueue::clean() {
  tessel::Hold l_hold(m_mutex);
  dropAll();
}

void RequestsQueue::dropAll() {
  for (CommandRequest* l_request : m_requests) {
    // Deleting an entry does not delete its message, so both pointers are deleted here; the unused
    // one is null, which delete ignores.
    delete l_request->m_xmlRequest;
    delete l_request->m_berRequest;
    delete l_request;
  }
  m_requests.clear();
  m_waitingFrames = 0;
}

int RequestsQueue::waitingCount() {
  tessel::Hold l_hold(m_mutex);
  return int(m_requests.size());
}
