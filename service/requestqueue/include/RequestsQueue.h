// The service's work queue: XML commands, BER requests and the device announcements, handled
// one at a time and in arrival order on a thread of their own.
#pragma once

#include "tessel.h"
#include "tessel_hold.h"

#include <pthread.h>

#include <atomic>
#include <list>

class XMLObject;
class BERRequest;

// A handler owns the message it is given.
typedef void (*XmlRequestHandler)(void* i_context, XMLObject* i_message);
typedef void (*BerRequestHandler)(void* i_context, BERRequest* i_request);

// The manager's handlers, one per request type, and the context they are given back.
struct RequestHandlers {
  void* m_context = nullptr;
  XmlRequestHandler m_sendArrivalRequest = nullptr;       // 2
  XmlRequestHandler m_sendRemovalRequest = nullptr;       // 3
  XmlRequestHandler m_cmdStartCapture = nullptr;          // 21
  XmlRequestHandler m_cmdForceCapture = nullptr;          // 22
  XmlRequestHandler m_cmdStopCapture = nullptr;           // 23
  XmlRequestHandler m_cmdSubscribe = nullptr;             // 24
  XmlRequestHandler m_cmdGetInformation = nullptr;        // 25
  XmlRequestHandler m_cmdSetCaptureParameters = nullptr;  // 26
  XmlRequestHandler m_cmdCalibrateDevice = nullptr;       // 27
  XmlRequestHandler m_cmdSetLedsState = nullptr;          // 28
  XmlRequestHandler m_cmdSetBuzzer = nullptr;             // 29
  BerRequestHandler m_cmdGetFrame = nullptr;              // 61
  BerRequestHandler m_cmdGetSample = nullptr;             // 62
};

enum { REQUEST_TYPE_GET_FRAME = 61, REQUEST_TYPE_GET_SAMPLE = 62 };

// GetFrame requests that may wait at once; more are refused to their caller. Lifted for a
// capture that repeats its detection, up to a ceiling that keeps a flooding peer's requests
// from taking the memory.
enum { REQUESTS_QUEUE_MAX_WAITING_FRAMES = 100, REQUESTS_QUEUE_CEILING_WAITING_FRAMES = 10000 };

enum RequestsQueueState {
  QUEUE_STATE_RUNNING = 0,
  QUEUE_STATE_STOP_ASKED = 1,
  QUEUE_STATE_STOPPED = 2
};

// One waiting entry; it does not own its message.
class CommandRequest {
 public:
  CommandRequest(int i_type, XMLObject* i_xmlRequest, BERRequest* i_berRequest)
      : m_type(i_type), m_xmlRequest(i_xmlRequest), m_berRequest(i_berRequest) {}
  virtual ~CommandRequest() = default;

  int m_type = -1;
  XMLObject* m_xmlRequest = nullptr;
  BERRequest* m_berRequest = nullptr;
};

class RequestsQueue {
 public:
  explicit RequestsQueue(const RequestHandlers& i_handlers);
  virtual ~RequestsQueue();
  RequestsQueue(const RequestsQueue&) = delete;
  RequestsQueue& operator=(const RequestsQueue&) = delete;

  // (Re)starts the consumer thread; false when it cannot start.
  bool start();
  // Ends the consumer thread after its current request; waiting requests stay.
  void stop();

  // Queues an XML message; a StopCapture, ForceCapture, Arrival or Removal first discards every
  // waiting request. The queue owns the message when this returns true (false: null message or
  // no memory).
  bool addRequest(XMLObject* i_message);
  // Queues a GetFrame (request code 1) or a GetSample (any other code). False, and the caller
  // keeps the request, when it is null or when REQUESTS_QUEUE_MAX_WAITING_FRAMES GetFrame wait
  // (REQUESTS_QUEUE_CEILING_WAITING_FRAMES with i_frameLimitLifted).
  bool addBERRequest(BERRequest* i_request, bool i_frameLimitLifted = false);
  // Destroys every waiting request with its message; no answer is sent for them.
  void clean() TESSEL_EXCLUDES(m_mutex);

  int getState() const { return m_state.load(); }
  int waitingCount() TESSEL_EXCLUDES(m_mutex);

 private:
  static void* queueProcess_win(void* io_queue);
  CommandRequest* takeFirst() TESSEL_EXCLUDES(m_mutex);
  void handle(CommandRequest* i_request);
  void append(CommandRequest* i_request) TESSEL_REQUIRES(m_mutex);
  void dropAll() TESSEL_REQUIRES(m_mutex);

  RequestHandlers m_handlers;
  // "RequestsQueueMutex": the waiting requests. Held for the list work only, never while a
  // handler runs; the manager may hold its "TrelmManagerMutex" when it queues (that order
  // only), and nothing is taken under this one.
  tessel::Mutex m_mutex{"RequestsQueueMutex"};
  std::list<CommandRequest*> m_requests TESSEL_GUARDED_BY(m_mutex);
  int m_waitingFrames TESSEL_GUARDED_BY(m_mutex) = 0;
  pthread_t m_thread{};
  bool m_hasThread = false;
  std::atomic<int> m_state{QUEUE_STATE_STOPPED};
};
