// Writers of the service's requests to the Device Manager: Connect, Removal, Ping and the
// scanner's description (Arrival, or the GetInformation answer).
#include "XMLMessages.h"

#include "DeviceCommandResponse.h"
#include "DeviceManagerEventRequest.h"
#include "XMLWriter.h"

// The cast refuses a null pointer or a message of another class before a document is built, so the
// outputs stay untouched. The setters are then chained with &&: the first attribute that fails
// skips the rest, finish included.
bool XMLMessages::serializeConnectRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                          int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceManagerEventRequestConnect*>(i_message);
  if (!l_message) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeConnectRequest", ROOT_DM_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  // The added nodes are not tested here. addChild answers null for a null parent and the setters
  // answer false for a null node, so a failed root or child shows up as false in the chain below.
  const xmlNodePtr l_connect = l_writer.addChild(l_root, "Connect");
  const xmlNodePtr l_trelm = l_writer.addChild(l_connect, "Trelm");
  return l_writer.setText(l_root, "requestId", l_message->getRequestId()) &&
         l_writer.setText(l_connect, "apiVersion", l_message->getApiVersion()) &&
         l_writer.setText(l_trelm, "vendor", l_message->getVendor()) &&
         l_writer.setText(l_trelm, "trelmName", l_message->getTrelmName()) &&
         l_writer.setText(l_trelm, "trelmVersion", l_message->getTrelmVersion()) &&
         l_writer.finish(o_buffer, o_size);
}

bool XMLMessages::serializeRemovalRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                          int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceManagerEventRequestRemoval*>(i_message);
  if (!l_message) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeRemovalRequest", ROOT_DM_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_removal = l_writer.addChild(l_root, "Removal");
  // finish has to stay last in the chain, since it validates and dumps the tree as it stands at
  // that moment and is the one step that fills o_buffer and o_size.
  return l_writer.setText(l_root, "requestId", l_message->getRequestId()) &&
         l_writer.setText(l_removal, "deviceURI", l_message->getDeviceURI()) &&
         l_writer.finish(o_buffer, o_size);
}

// Follows the same path as the removal writer. The message is identified by trelmName and carries
// no deviceURI.
bool XMLMessages::serializePingRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                       int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceManagerEventRequestPing*>(i_message);
  if (!l_message) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializePingRequest", ROOT_DM_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_ping = l_writer.addChild(l_root, "Ping");
  return l_writer.setText(l_root, "requestId", l_message->getRequestId()) &&
         l_writer.setText(l_ping, "trelmName", l_message->getTrelmName()) &&
         l_writer.finish(o_buffer, o_size);
}

// One body writes two messages. DeviceCommandResponseGetInformation derives from the arrival
// class, so the first cast accepts both, and a second cast tells them apart.
bool XMLMessages::serializeDeviceInformation(const XMLObject* i_message, unsigned char** o_buffer,
                                             int* o_size) {
  const auto* l_device = dynamic_cast<const DeviceManagerEventRequestArrival*>(i_message);
  // Both lists need at least one entry: a device with two video formats and no sample format is
  // refused here, before any writer exists and without a log line. The null test must come first,
  // because the other two dereference the pointer.
  if (!l_device || l_device->getSampleFormats().empty() || l_device->getVideoFormats().empty())
    return false;
  // Null is not an error here, it means a plain arrival. The pointer selects the root, the Return
  // element, the name of the description element and whether trelmVersion is written.
  const auto* l_information = dynamic_cast<const DeviceCommandResponseGetInformation*>(i_message);
  XMLWriter l_writer(*this, "XMLMessages::serializeDeviceInformation",
                     l_information ? ROOT_COMMAND_RESPONSE : ROOT_DM_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  // l_ok gathers the result of every setter. Once it is false, the later && chains write no more
  // attributes, while elements may still be added to a tree that is then discarded.
  bool l_ok = l_writer.setText(l_root, "requestId", l_device->getRequestId());
  if (l_information) {
    // addChild appends, so the order of creation is the order in the document: Return comes before
    // RunningDeviceInfo.
    const xmlNodePtr l_return = l_writer.addChild(l_root, "Return");
    l_ok =
        l_ok &&
        l_writer.setCode(l_return, "value", m_returnValueTexts, l_information->getReturnValue()) &&
        l_writer.setCode(l_return, "failureReason", m_failureReasonTexts,
                         l_information->getFailureReason());
  }
  const xmlNodePtr l_element =
      l_writer.addChild(l_root, l_information ? "RunningDeviceInfo" : "Arrival");
  l_ok = l_ok && l_writer.setText(l_element, "trelmName", l_device->getTrelmName()) &&
         l_writer.setText(l_element, "deviceURI", l_device->getDeviceURI()) &&
         l_writer.setCode(l_element, "modality", m_modalityTexts, l_device->getModality()) &&
         l_writer.setText(l_element, "deviceMake", l_device->getDeviceMake()) &&
         l_writer.setText(l_element, "deviceModel", l_device->getDeviceModel()) &&
         l_writer.setText(l_element, "hardwareRev", l_device->getHardwareRev()) &&
         l_writer.setText(l_element, "firmwareRev", l_device->getFirmwareRev()) &&
         l_writer.setText(l_element, "serialNumber", l_device->getSerialNumber());
  // An arrival has no version field to write, so this attribute belongs to the answer alone.
  if (l_information)
    l_ok = l_ok && l_writer.setText(l_element, "trelmVersion", l_information->getTrelmVersion());

  const xmlNodePtr l_capabilities = l_writer.addChild(l_element, "Capabilities");
  l_ok =
      l_ok && l_writer.setBool(l_capabilities, "detection", l_device->getDetection()) &&
      l_writer.setBool(l_capabilities, "video", l_device->getVideo()) &&
      l_writer.setBool(l_capabilities, "autoCapture", l_device->getAutoCapture()) &&
      l_writer.setBool(l_capabilities, "disableAutoCapture", l_device->getDisableAutoCapture()) &&
      l_writer.setBool(l_capabilities, "userFeedback", l_device->getUserFeedback()) &&
      l_writer.setBool(l_capabilities, "graphicalFeedback", l_device->getGraphicalFeedback());

  // Both containers are made before the loops, which fixes VideoFormats ahead of SampleFormats
  // whichever list is filled first.
  const xmlNodePtr l_videoFormats = l_writer.addChild(l_capabilities, "VideoFormats");
  const xmlNodePtr l_sampleFormats = l_writer.addChild(l_capabilities, "SampleFormats");
  // Each entry becomes one VideoFormat in list order, with its identifier and modality on the
  // element itself and the other four values on a nested FrameType. Two entries give two
  // VideoFormat siblings with one FrameType each.
  for (const VideoFormat& l_format : l_device->getVideoFormats()) {
    const xmlNodePtr l_video = l_writer.addChild(l_videoFormats, "VideoFormat");
    const xmlNodePtr l_frame = l_writer.addChild(l_video, "FrameType");
    l_ok = l_ok && l_writer.setInt(l_video, "videoFormatId", l_format.m_videoFormatId) &&
           l_writer.setCode(l_video, "modality", m_modalityTexts, l_format.m_modality) &&
           l_writer.setCode(l_frame, "biometricPosition", m_positionTexts,
                            l_format.m_biometricPosition) &&
           l_writer.setCode(l_frame, "size", m_sizeTexts, l_format.m_size) &&
           l_writer.setText(l_frame, "pixelFormat", l_format.m_pixelFormat) &&
           l_writer.setText(l_frame, "pixelResolution", l_format.m_pixelResolution);
  }
  // Sample formats are flat, without a nested element. formatId is written as a number, while
  // sampleFormatId is a code looked up in a text table; size uses the same table as the video
  // frames.
  for (const SampleFormat& l_format : l_device->getSampleFormats()) {
    const xmlNodePtr l_sample = l_writer.addChild(l_sampleFormats, "SampleFormat");
    l_ok = l_ok && l_writer.setInt(l_sample, "formatId", l_format.m_formatId) &&
           l_writer.setCode(l_sample, "sampleFormatId", m_sampleFormatTexts,
                            l_format.m_sampleFormatId) &&
           l_writer.setInt(l_sample, "views", l_format.m_views) &&
           l_writer.setCode(l_sample, "size", m_sizeTexts, l_format.m_size) &&
           l_writer.setText(l_sample, "pixelResolution", l_format.m_pixelResolution);
  }
  // After a failed setter finish is skipped, so the outputs stay unset and the writer's destructor
  // frees the partial tree.
  return l_ok && l_writer.finish(o_buffer, o_size);
}
