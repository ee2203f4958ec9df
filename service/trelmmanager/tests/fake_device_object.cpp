// The device object's interface over scripted results, without a scanner or Halcore.
#include "DeviceObject.h"
#include "fake_device.h"

#include <cstdlib>
#include <cstring>

namespace {

FakeDevice* g_p_fake = new FakeDevice();
std::atomic<DeviceObjectEventCallback> g_p_callback{nullptr};
std::atomic<void*> g_p_context{nullptr};

}  // namespace

FakeDevice& fakeDevice() { return *g_p_fake; }

void resetFakeDevice() {
  delete g_p_fake;
  g_p_fake = new FakeDevice();
}

void fakeEmit(int i_event, XMLObject* i_message) {
  g_p_callback.load()(i_event, i_message, g_p_context.load());
}

DeviceObject::DeviceObject(DeviceObjectEventCallback i_callback, void* i_context)
    : m_device_listener(nullptr), m_eventCallback(i_callback), m_eventContext(i_context) {
  g_p_callback = i_callback;
  g_p_context = i_context;
  m_serialNumber = "DRV100-FAKE";
}

DeviceObject::~DeviceObject() { delete m_captureRequest.load(); }

void DeviceObject::startDevice() { ++g_p_fake->m_startDevice; }

void DeviceObject::checkDeviceConnected() { ++g_p_fake->m_checkConnected; }

int DeviceObject::startCapture(DeviceCommandRequestStartCapture* i_request) {
  ++g_p_fake->m_starts;
  if (g_p_fake->m_startResult != 0) {
    return g_p_fake->m_startResult;
  }
  delete m_captureRequest.exchange(i_request);
  m_captureThread = 1;
  m_fingerFilteringRetried = g_p_fake->m_fingerFilteringRetried.load();
  return 0;
}

int DeviceObject::forceCapture() { return g_p_fake->m_forceResult; }

bool DeviceObject::stopCapture() {
  if (g_p_fake->m_stopResult) {
    m_captureThread = 0;
  }
  return g_p_fake->m_stopResult;
}

bool DeviceObject::waitFrame() { return m_captureThread != 0 && g_p_fake->m_frameReady; }

namespace {

BiometricSample* makeSample(bool i_withFeedback) {
  auto* l_sample = new BiometricSample();
  const std::vector<unsigned char>& l_record = g_p_fake->m_record;
  auto* l_data = static_cast<unsigned char*>(malloc(l_record.size()));
  memcpy(l_data, l_record.data(), l_record.size());
  l_sample->setData(l_data, static_cast<int>(l_record.size()));
  l_sample->setFormat(FORMAT_ISO_IEC_19794_4_2005);
  if (i_withFeedback) {
    BiometricQuality l_quality;
    l_quality.m_biometricPosition = POSITION_RIGHT_INDEX;
    l_quality.m_score = 77;
    l_sample->getQualities().push_back(l_quality);
  }
  return l_sample;
}

}  // namespace

BiometricSample* DeviceObject::getFrame() {
  return g_p_fake->m_hasFrame ? makeSample(true) : nullptr;
}

BiometricSample* DeviceObject::getSample() {
  return g_p_fake->m_hasSample ? makeSample(false) : nullptr;
}

void DeviceObject::sendDetectionEvents() { ++g_p_fake->m_detectionEvents; }

void DeviceObject::getVideoFormats(std::vector<VideoFormat>& o_formats) {
  o_formats = {{1, MODALITY_FINGERPRINT_SLAP, POSITION_RIGHT_SLAP, SIZE_400_375, "Gray8", "125",
                0}};
}

void DeviceObject::getSampleFormats(std::vector<SampleFormat>& o_formats) {
  o_formats = {{1, FORMAT_ISO_IEC_19794_4_2005, 1, SIZE_1500_1600, "500", 0}};
}

void DeviceObject::calibrateDevice(const DeviceCommandRequestCalibrateDevice*) {
  ++g_p_fake->m_calibrations;
}

int DeviceObject::setLedsState(const DeviceCommandRequestSetLedsState*) {
  return g_p_fake->m_ledsResult;
}

int DeviceObject::setBuzzer(const DeviceCommandRequestSetBuzzer*) {
  return g_p_fake->m_buzzerResult;
}

void DeviceObject::setCaptureParameters(const DeviceCommandRequestSetCaptureParameters*) {
  ++g_p_fake->m_capturesParameters;
}

void DeviceObject::subscribeEvents(const DeviceCommandRequestSubscribe*) {
  ++g_p_fake->m_subscriptions;
}
