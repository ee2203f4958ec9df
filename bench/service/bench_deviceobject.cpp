// The device object's per-frame work: the live callback's copy of a frame, and a GetFrame's
// record of the latest one, on a capture over the fake Halcore.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "DeviceObject.h"
#include "FakeHalcore.h"

namespace {

// Times two per-frame paths of a DeviceObject while a manual capture runs: taking in a live frame
// fired through the fake, and handing out a record of the frame last fired. Each benchmark holds
// its own ManualCapture, whose constructor resets the fake's shared state before creating the
// object. Event messages belong to the callback, which therefore deletes them.
void ignoreEvent(int, XMLObject* i_message, void*) { delete i_message; }

struct ManualCapture {
  ManualCapture() {
    fake::reset();
    m_object = DeviceObject::createInstance(&ignoreEvent, nullptr);
    m_object->startDevice();
    // startDevice can return before this call has been counted, so the capture request waits for
    // it.
    while (fake::count("BDS_IsFingerFilteringActivated") == 0) {
      std::this_thread::yield();
    }
    auto l_request = std::make_unique<DeviceCommandRequestStartCapture>();
    l_request->setBiometricPosition(POSITION_RIGHT_SLAP);
    l_request->setCaptureMode(MODE_MANUAL);
    m_object->startCapture(std::move(l_request));
  }
  // The capture is stopped while the object still exists, and only then is the object deleted.
  ~ManualCapture() {
    m_object->stopCapture();
    delete m_object;
  }
  DeviceObject* m_object;
};

// A uniform frame of the benchmark's width and height (its two arguments) over o_pixels.
BDS_Image greyFrame(const benchmark::State& i_state, std::vector<unsigned char>* o_pixels) {
  BDS_Image l_frame = {};
  l_frame.m_width = static_cast<uint32_t>(i_state.range(0));
  l_frame.m_height = static_cast<uint32_t>(i_state.range(1));
  o_pixels->assign(static_cast<size_t>(l_frame.m_width) * l_frame.m_height, 120);
  // The frame only borrows the pixels: the vector must outlive it and must not be resized
  // afterwards.
  l_frame.m_imageData = o_pixels->data();
  return l_frame;
}

void BM_LiveCallbackCopy(benchmark::State& io_state) {
  ManualCapture l_capture;
  std::vector<unsigned char> l_pixels;
  BDS_Image l_frame = greyFrame(io_state, &l_pixels);
  for (auto l_ : io_state) {
    benchmark::DoNotOptimize(fake::fireLive(&l_frame, nullptr));
  }
  io_state.SetBytesProcessed(static_cast<int64_t>(io_state.iterations()) *
                             static_cast<int64_t>(l_pixels.size()));
}
BENCHMARK(BM_LiveCallbackCopy)->Args({400, 375})->Args({800, 750})->Args({1600, 1500});

void BM_GetFrameRecord(benchmark::State& io_state) {
  ManualCapture l_capture;
  std::vector<unsigned char> l_pixels;
  BDS_Image l_frame = greyFrame(io_state, &l_pixels);
  // Fired once, before timing, so that every getFrame finds the same frame.
  fake::fireLive(&l_frame, nullptr);
  for (auto l_ : io_state) {
    BiometricSamplePtr l_sample = l_capture.m_object->getFrame();
    benchmark::DoNotOptimize(l_sample.get());
  }
}
BENCHMARK(BM_GetFrameRecord)->Args({400, 375})->Args({1600, 1500});

}  // namespace

BENCHMARK_MAIN();
