/*
 * Plays the Device Manager's side of one capture with the service. awaitArrival accepts the
 * service's connection, answers its Connect and acknowledges messages until the scanner's Arrival.
 * captureSample then opens the command, video and sample connections in turn: it starts a capture,
 * requests live frames until CaptureComplete comes, fetches the sample and only then answers that
 * event. A failure is reported on stderr and returned as null or as empty bytes.
 */
#include "demo_conversation.h"

#include <chrono>
#include <cstdio>

namespace demo {

namespace {

const int g_i_connectMs = 30000;
// The scanner opens with a calibration on the empty glass.
const int g_i_arrivalMs = 60000;
const int g_i_answerMs = 20000;
const int g_i_captureMs = 60000;
const int g_i_heartbeatSeconds = 3;

void report(const char* i_what) { fprintf(stderr, "trelm_demo: %s\n", i_what); }

dmsim::Bytes noSample(const char* i_why) {
  report(i_why);
  return dmsim::Bytes();
}

// The steady clock keeps a deadline valid when the system time is changed.
bool expired(std::chrono::steady_clock::time_point i_deadline) {
  return std::chrono::steady_clock::now() >= i_deadline;
}

// Live frames over the video channel until the CaptureComplete event comes on i_xml; the
// event, or "" when none came in time.
std::string followLiveFrames(dmsim::Peer& i_xml, dmsim::Peer& i_video) {
  int l_frames = 0;
  const auto l_deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(g_i_captureMs);
  // The deadline is tested only between rounds, so a wait for a frame already under way can run
  // past it.
  while (!expired(l_deadline)) {
    const std::string l_id = dmsim::newId();
    i_video.send(dmsim::berRequest(1, l_id));
    const dmsim::Answer l_frame = dmsim::readAnswer(i_video.nextDer(1000));
    // Counts only a successful answer to the request just sent; a late answer to an earlier one
    // has another identifier. A missing frame is no error, as the next round asks again.
    if (l_frame.m_ok && l_frame.m_id == l_id && l_frame.m_return == 1) ++l_frames;
    // Takes every message already waiting with a minimal timeout, so that the check hardly delays
    // the next frame. Those that are not CaptureComplete are dropped without a reply.
    for (std::string l_event = i_xml.nextXml(1); !l_event.empty(); l_event = i_xml.nextXml(1)) {
      if (dmsim::rootName(l_event) == "DeviceEventRequest" &&
          l_event.find("<CaptureComplete") != std::string::npos) {
        printf("Device Manager: %d live frames received over the video channel\n", l_frames);
        return l_event;
      }
    }
  }
  return "";
}

}  // namespace

std::unique_ptr<dmsim::Peer> awaitArrival(dmsim::Listener& i_listener) {
  std::unique_ptr<dmsim::Peer> l_service = i_listener.accept(g_i_connectMs);
  if (!l_service) {
    report("the service did not connect");
    return nullptr;
  }
  const std::string l_connect = l_service->nextXml(g_i_answerMs);
  if (l_connect.find("<Connect") == std::string::npos) {
    report("no Connect request from the service");
    return nullptr;
  }
  l_service->send(dmsim::connectResponse(dmsim::attribute(l_connect, "requestId"), "Success",
                                         g_i_heartbeatSeconds));
  printf("Device Manager: the service connected; waiting for the scanner's Arrival...\n");
  const auto l_deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(g_i_arrivalMs);
  while (!expired(l_deadline)) {
    const std::string l_message = l_service->nextXml(1000);
    // Silence for one interval is normal; only the overall deadline ends the wait.
    if (l_message.empty()) continue;
    // Each message is acknowledged under its own requestId, the Arrival included, before its
    // content is looked at.
    l_service->send(dmsim::dmResponse(dmsim::attribute(l_message, "requestId")));
    if (l_message.find("<Arrival") != std::string::npos) {
      printf("Device Manager: Arrival of the scanner, serial number %s\n",
             dmsim::attribute(l_message, "serialNumber").c_str());
      return l_service;
    }
  }
  report("no Arrival: the scanner did not open");
  return nullptr;
}

dmsim::Bytes captureSample(const dmsim::ServicePorts& i_ports) {
  std::unique_ptr<dmsim::Peer> l_xml = dmsim::connectTo(i_ports.m_xml, g_i_answerMs);
  if (!l_xml) return noSample("the service's command port does not answer");
  const std::string l_startId = dmsim::newId();
  l_xml->send(dmsim::command(
      l_startId, "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"false\"/>"));
  const std::string l_started = l_xml->nextXml(g_i_answerMs);
  // The reply must carry the identifier of this command as well as report Success, so an unrelated
  // message is not taken for acceptance.
  if (dmsim::attribute(l_started, "requestId") != l_startId ||
      l_started.find("value=\"Success\"") == std::string::npos) {
    return noSample("StartCapture was not accepted");
  }
  printf("Device Manager: capture of a right-hand slap started; place four fingers...\n");
  std::unique_ptr<dmsim::Peer> l_video = dmsim::connectTo(i_ports.m_video, g_i_answerMs);
  if (!l_video) return noSample("the service's video port does not answer");
  const std::string l_complete = followLiveFrames(*l_xml, *l_video);
  if (l_complete.empty()) return noSample("the capture did not complete");
  printf("Device Manager: capture complete; fetching the sample\n");

  std::unique_ptr<dmsim::Peer> l_sample = dmsim::connectTo(i_ports.m_sample, g_i_answerMs);
  if (!l_sample) return noSample("the service's sample port does not answer");
  const std::string l_sampleId = dmsim::newId();
  // Code 0 asks for the sample, where the live frames used 1. It has to be fetched before the
  // event is answered below.
  l_sample->send(dmsim::berRequest(0, l_sampleId));
  const dmsim::Answer l_answer = dmsim::readAnswer(l_sample->nextDer(g_i_answerMs));
  // The answer to the event ends the capture's channels.
  l_xml->send(dmsim::eventResponse(dmsim::attribute(l_complete, "requestId")));
  // Checked after the event has been answered, so the capture is ended even when the sample turns
  // out unusable.
  if (!l_answer.m_ok || l_answer.m_id != l_sampleId || l_answer.m_return != 1 ||
      !l_answer.m_hasSample) {
    return noSample("no sample in the answer to GetSample");
  }
  printf("Device Manager: sample received, %zu bytes (%s)\n", l_answer.m_data.size(),
         l_answer.m_format.c_str());
  return l_answer.m_data;
}

}  // namespace demo
