// The XML codec: compiling its twelve schemas, reading a command (one parse, two validations, a
// few look-ups), refusing one with its error answer, and writing the scanner's description.
#include "DeviceManagerEventRequest.h"
#include "XMLMessages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Times the XML codec in both directions. One sample command serves both reading benchmarks: as it
// stands, and with its position made invalid so that it is refused; both go through readMessage.
// Writing is timed on an arrival event filled in once before the loop. Except where construction
// is itself measured, the codec is built ahead of the loop, which keeps schema compilation out of
// the figures.
const std::string kStartCapture =
    "<DeviceCommandRequest requestId=\"0123abcd-0000-4000-8000-0123456789ab\"><StartCapture "
    "biometricPosition=\"RightSlap\" allowManualCapture=\"true\" videoFormatId=\"2\" "
    "captureTimeout=\"10000\"><MissingBiometrics><MissingBiometric "
    "biometricPosition=\"RightLittle\"/>"
    "</MissingBiometrics></StartCapture></DeviceCommandRequest>";

void readMessage(benchmark::State& io_state, const std::string& i_text) {
  XMLMessages l_codec;
  for (auto _ : io_state) {
    // Reset for each pass, so that delete is harmless when no message comes back.
    XMLObject* l_message = nullptr;
    benchmark::DoNotOptimize(l_codec.deserialize(i_text.data(), int(i_text.size()), &l_message));
    delete l_message;
  }
}

void BM_CompileSchemas(benchmark::State& io_state) {
  for (auto _ : io_state) {
    // Construction and destruction both fall inside the timed loop.
    XMLMessages l_codec;
    benchmark::DoNotOptimize(&l_codec);
  }
}
BENCHMARK(BM_CompileSchemas)->Unit(benchmark::kMillisecond);

void BM_ReadStartCapture(benchmark::State& io_state) { readMessage(io_state, kStartCapture); }
BENCHMARK(BM_ReadStartCapture)->Unit(benchmark::kMicrosecond);

void BM_RefuseCommand(benchmark::State& io_state) {
  std::string l_text = kStartCapture;
  // Only the attribute's value changes, so the text stays well-formed XML and the refusal comes
  // from its content, not from a parse error.
  l_text.replace(l_text.find("RightSlap"), 9, "Nowhere");
  readMessage(io_state, l_text);
}
BENCHMARK(BM_RefuseCommand)->Unit(benchmark::kMicrosecond);

void BM_WriteArrival(benchmark::State& io_state) {
  XMLMessages l_codec;
  DeviceManagerEventRequestArrival l_arrival;
  l_arrival.setRequestId("0123abcd-0000-4000-8000-0123456789ab");
  l_arrival.setVideoFormats({{1, 3, 0, 6, "Gray8", "125ppi", 0},
                             {2, 3, 0, 2, "Gray8", "250ppi", 0},
                             {3, 3, 0, 0, "Gray8", "500ppi", 0}});
  l_arrival.setSampleFormats({{1, 0, 1, 0, "500ppi", 0}});
  for (auto _ : io_state) {
    char* l_text = nullptr;
    int l_length = 0;
    benchmark::DoNotOptimize(l_codec.serialize(&l_arrival, &l_text, &l_length));
    // The serialized text belongs to the caller and is released with free, not delete.
    std::free(l_text);
  }
}
BENCHMARK(BM_WriteArrival)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
