// A device object over scripted results, without a scanner or Halcore.
#include "DeviceObjectInterface.h"
#include "fake_device.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocated during static initialisation, so a test can script results before a device object
// exists. Results are looked up through this pointer at the time of a call, so a reset also
// changes the answers of an object already made.
FakeDevice* g_p_fake = new FakeDevice();
// One callback and context for the whole process: the device object made last decides where
// fakeEmit delivers.
std::atomic<DeviceObjectEventCallback> g_p_callback{nullptr};
std::atomic<void*> g_p_context{nullptr};

// Copies the scripted record into a malloc block, so the sample does not point into m_record,
// which a test may reassign. Frames are made with a quality entry, final samples without one.
BiometricSamplePtr makeSample(bool i_withFeedback) {
  BiometricSamplePtr l_sample(new BiometricSample());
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

class FakeDeviceObject : public DeviceObjectInterface {
 public:
  FakeDeviceObject(DeviceObjectEventCallback i_callback, void* i_context) {
    g_p_callback = i_callback;
    g_p_context = i_context;
  }

  void startDevice() override { ++g_p_fake->m_startDevice; }
  void checkDeviceConnected() override { ++g_p_fake->m_checkConnected; }
  std::string getSerialNumber() const override { return "DRV100-FAKE"; }

  // A refused start is counted too, but it leaves m_running and the stored request as they were;
  // the refused request is destroyed on return.
  DeviceResult startCapture(std::unique_ptr<DeviceCommandRequestStartCapture> i_request) override {
    ++g_p_fake->m_starts;
    const DeviceResult l_result = g_p_fake->m_startResult;
    if (l_result != DeviceResult::Done) {
      return l_result;
    }
    m_request = std::move(i_request);
    m_running = true;
    // Taken over once per successful start: changing the fake's flag during a capture shows only
    // after the next start.
    m_fingerFilteringRetried = g_p_fake->m_fingerFilteringRetried.load();
    return DeviceResult::Done;
  }
  DeviceResult forceCapture() override { return g_p_fake->m_forceResult; }
  // A scripted false leaves the capture running, so isCaptureRunning stays true after a failed
  // stop.
  bool stopCapture() override {
    if (g_p_fake->m_stopResult) {
      m_running = false;
    }
    return g_p_fake->m_stopResult;
  }
  // Answers at once instead of blocking, and a ready frame counts only while a capture runs.
  bool waitFrame() override { return m_running && g_p_fake->m_frameReady; }
  bool isCaptureRunning() const override { return m_running; }
  bool isFingerFilteringRetried() const override { return m_fingerFilteringRetried; }

  BiometricSamplePtr getFrame() override {
    return g_p_fake->m_hasFrame ? makeSample(true) : nullptr;
  }
  BiometricSamplePtr getSample() override {
    return g_p_fake->m_hasSample ? makeSample(false) : nullptr;
  }
  void sendDetectionEvents() override { ++g_p_fake->m_detectionEvents; }
  void getVideoFormats(std::vector<VideoFormat>& o_formats) const override {
    o_formats = {
        {1, MODALITY_FINGERPRINT_SLAP, POSITION_RIGHT_SLAP, SIZE_400_375, "Gray8", "125", 0}};
  }
  void getSampleFormats(std::vector<SampleFormat>& o_formats) const override {
    o_formats = {{1, FORMAT_ISO_IEC_19794_4_2005, 1, SIZE_1500_1600, "500", 0}};
  }

  void calibrateDevice(const DeviceCommandRequestCalibrateDevice*) override {
    ++g_p_fake->m_calibrations;
  }
  DeviceResult setLedsState(const DeviceCommandRequestSetLedsState*) override {
    return g_p_fake->m_ledsResult;
  }
  DeviceResult setBuzzer(const DeviceCommandRequestSetBuzzer*) override {
    return g_p_fake->m_buzzerResult;
  }
  void setCaptureParameters(const DeviceCommandRequestSetCaptureParameters*) override {
    ++g_p_fake->m_capturesParameters;
  }
  void subscribeEvents(const DeviceCommandRequestSubscribe*) override {
    ++g_p_fake->m_subscriptions;
  }

 private:
  std::unique_ptr<DeviceCommandRequestStartCapture> m_request;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_fingerFilteringRetried{false};
};

}  // namespace

FakeDevice& fakeDevice() { return *g_p_fake; }

// References obtained earlier from fakeDevice() dangle after this, and no other thread may be
// using the fake meanwhile. The fixture calls it in SetUp, when the previous test's manager is
// already gone.
void resetFakeDevice() {
  delete g_p_fake;
  g_p_fake = new FakeDevice();
}

// Runs the callback on the caller's thread. A device object must have been made first, since the
// callback is null until then, and the owner of the context must still be alive, since both
// pointers stay set when the device object goes.
void fakeEmit(int i_event, XMLObject* i_message) {
  g_p_callback.load()(i_event, i_message, g_p_context.load());
}

std::unique_ptr<DeviceObjectInterface> createDeviceObject(DeviceObjectEventCallback i_callback,
                                                          void* i_context) {
  return std::unique_ptr<DeviceObjectInterface>(new FakeDeviceObject(i_callback, i_context));
}
