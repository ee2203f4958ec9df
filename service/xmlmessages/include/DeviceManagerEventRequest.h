// Events the service sends to the Device Manager on its client connection.
#pragma once

#include "XMLListRecords.h"
#include "XMLObject.h"

#include <string>
#include <vector>

// Introduces the service with four texts that start empty. serializeConnectRequest puts apiVersion
// on the Connect element and the other three on its Trelm child. A text left unset is still
// written, as an empty attribute, and it is then up to the schemas to accept it.
class DeviceManagerEventRequestConnect : public XMLObject {
 public:
  DeviceManagerEventRequestConnect() : XMLObject(XML_TYPE_DM_EVENT_REQUEST_CONNECT) {}

  const std::string& getApiVersion() const { return m_apiVersion; }
  void setApiVersion(const std::string& i_value) { m_apiVersion = i_value; }
  const std::string& getVendor() const { return m_vendor; }
  void setVendor(const std::string& i_value) { m_vendor = i_value; }
  const std::string& getTrelmName() const { return m_trelmName; }
  void setTrelmName(const std::string& i_value) { m_trelmName = i_value; }
  const std::string& getTrelmVersion() const { return m_trelmVersion; }
  void setTrelmVersion(const std::string& i_value) { m_trelmVersion = i_value; }

 private:
  std::string m_apiVersion;
  std::string m_vendor;
  std::string m_trelmName;
  std::string m_trelmVersion;
};

// The scanner's description; the GetInformation answer extends it.
class DeviceManagerEventRequestArrival : public XMLObject {
 public:
  // For a plain arrival; a derived message goes through the protected constructor to give its own
  // type.
  DeviceManagerEventRequestArrival() : XMLObject(XML_TYPE_DM_EVENT_REQUEST_ARRIVAL) {}

  const std::string& getTrelmName() const { return m_trelmName; }
  void setTrelmName(const std::string& i_value) { m_trelmName = i_value; }
  const std::string& getDeviceURI() const { return m_deviceURI; }
  void setDeviceURI(const std::string& i_value) { m_deviceURI = i_value; }
  // A code, not a text: serializeDeviceInformation looks it up in the modality table, and a code
  // missing from that table is written as an empty attribute.
  int getModality() const { return m_modality; }
  void setModality(int i_value) { m_modality = i_value; }
  const std::string& getDeviceMake() const { return m_deviceMake; }
  void setDeviceMake(const std::string& i_value) { m_deviceMake = i_value; }
  const std::string& getDeviceModel() const { return m_deviceModel; }
  void setDeviceModel(const std::string& i_value) { m_deviceModel = i_value; }
  const std::string& getHardwareRev() const { return m_hardwareRev; }
  void setHardwareRev(const std::string& i_value) { m_hardwareRev = i_value; }
  const std::string& getFirmwareRev() const { return m_firmwareRev; }
  void setFirmwareRev(const std::string& i_value) { m_firmwareRev = i_value; }
  const std::string& getSerialNumber() const { return m_serialNumber; }
  void setSerialNumber(const std::string& i_value) { m_serialNumber = i_value; }
  // This list and the video formats must both be filled before the message is written, since
  // serializeDeviceInformation returns false when either is empty.
  const std::vector<SampleFormat>& getSampleFormats() const { return m_sampleFormats; }
  void setSampleFormats(const std::vector<SampleFormat>& i_value) { m_sampleFormats = i_value; }
  const std::vector<VideoFormat>& getVideoFormats() const { return m_videoFormats; }
  void setVideoFormats(const std::vector<VideoFormat>& i_value) { m_videoFormats = i_value; }
  // This and the five flags after it are written in every description as "true" or "false", so a
  // capability that was not set is reported as "false" and not left out.
  bool getDetection() const { return m_detection; }
  void setDetection(bool i_value) { m_detection = i_value; }
  bool getVideo() const { return m_video; }
  void setVideo(bool i_value) { m_video = i_value; }
  bool getAutoCapture() const { return m_autoCapture; }
  void setAutoCapture(bool i_value) { m_autoCapture = i_value; }
  bool getDisableAutoCapture() const { return m_disableAutoCapture; }
  void setDisableAutoCapture(bool i_value) { m_disableAutoCapture = i_value; }
  bool getUserFeedback() const { return m_userFeedback; }
  void setUserFeedback(bool i_value) { m_userFeedback = i_value; }
  bool getGraphicalFeedback() const { return m_graphicalFeedback; }
  void setGraphicalFeedback(bool i_value) { m_graphicalFeedback = i_value; }

 protected:
  // Lets DeviceCommandResponseGetInformation reuse all these fields under its own type code;
  // through the public constructor it would be tagged as an arrival. It is protected, so outside
  // code cannot create an arrival with a foreign type.
  explicit DeviceManagerEventRequestArrival(int i_type) : XMLObject(i_type) {}

 private:
  std::string m_trelmName;
  std::string m_deviceURI;
  // Starts at a real modality code, unlike the texts around it, so a description written without
  // setModality still names a modality.
  int m_modality = MODALITY_FINGERPRINT_SLAP;
  std::string m_deviceMake;
  std::string m_deviceModel;
  std::string m_hardwareRev;
  std::string m_firmwareRev;
  std::string m_serialNumber;
  // Both format lists start empty, which means a freshly made description cannot be written yet.
  std::vector<SampleFormat> m_sampleFormats;
  std::vector<VideoFormat> m_videoFormats;
  bool m_detection = false;
  bool m_video = false;
  bool m_autoCapture = false;
  bool m_disableAutoCapture = false;
  bool m_userFeedback = false;
  bool m_graphicalFeedback = false;
};

// Names the departing device by its URI alone. Beside the request identifier, that is the one
// value serializeRemovalRequest writes.
class DeviceManagerEventRequestRemoval : public XMLObject {
 public:
  DeviceManagerEventRequestRemoval() : XMLObject(XML_TYPE_DM_EVENT_REQUEST_REMOVAL) {}

  const std::string& getDeviceURI() const { return m_deviceURI; }
  void setDeviceURI(const std::string& i_value) { m_deviceURI = i_value; }

 private:
  std::string m_deviceURI;
};

// Carries the trelmName and no device data, so it can be filled without a scanner's description at
// hand.
class DeviceManagerEventRequestPing : public XMLObject {
 public:
  DeviceManagerEventRequestPing() : XMLObject(XML_TYPE_DM_EVENT_REQUEST_PING) {}

  const std::string& getTrelmName() const { return m_trelmName; }
  void setTrelmName(const std::string& i_value) { m_trelmName = i_value; }

 private:
  std::string m_trelmName;
};
