// Golden outputs of the per-frame paths: every normalised, direct and detection image of a
// fixed set of emulated frames (the emulator's optics and scenes, seen through a sensor with
// vignetting, column-parity dark levels and noise) must keep the checksum it has, bit for bit.
// Any change to the flat field, the geometry correction, the sharpening or the presence
// detection that alters a single output pixel shows up here.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "BDS_IcsEntryPoints.h"
#include "DTPR.h"
#include "DefaultModel.h"
#include "FrameRenderer.h"
#include "GlobalUniformity.h"
#include "qmx_memory.h"

namespace {

using Bytes = std::vector<unsigned char>;
using dravik_emulator::SceneKind;
using dravik_emulator::SceneStep;

const int g_i_rawWidth = EMULATOR_RAW_WIDTH;
const int g_i_rawHeight = EMULATOR_RAW_HEIGHT;
const uint16_t g_a_rawArea[4] = {0, 0, g_i_rawWidth, g_i_rawHeight};
const uint16_t g_a_outputArea[4] = {0, 0, 1600, 1500};
const unsigned char g_u_glass = 235;

uint32_t noise(uint32_t i_x, uint32_t i_y, uint32_t i_seed) {
  uint32_t l_h = i_x * 0x9E3779B1u ^ i_y * 0x85EBCA77u ^ i_seed * 0xC2B2AE3Du;
  l_h ^= l_h >> 15;
  l_h *= 0x2C1B3C6Du;
  l_h ^= l_h >> 12;
  return l_h;
}

unsigned char level(int i_v) {
  return static_cast<unsigned char>(i_v < 0 ? 0 : (i_v > 255 ? 255 : i_v));
}

// The sensor: a white level falling from 236 in the middle to about 216 at the corners, a dark
// level of 8 whose odd columns read 2 higher, a few hot pixels, and noise.
struct Sensor {
  Bytes m_white;
  Bytes m_black;
  Sensor() : m_white(size_t(g_i_rawWidth) * g_i_rawHeight), m_black(m_white.size()) {
    for (int l_y = 0; l_y < g_i_rawHeight; ++l_y)
      for (int l_x = 0; l_x < g_i_rawWidth; ++l_x) {
        const double l_dx = (l_x - g_i_rawWidth / 2.0) / g_i_rawWidth;
        const double l_dy = (l_y - g_i_rawHeight / 2.0) / g_i_rawHeight;
        const size_t l_i = size_t(l_y) * g_i_rawWidth + l_x;
        m_white[l_i] =
            level(int(236 - 40 * (l_dx * l_dx + l_dy * l_dy)) + int(noise(l_x, l_y, 1) % 5) - 2);
        if (noise(l_x, l_y, 2) % 20000 == 0) m_white[l_i] = 255;
        m_black[l_i] = level(8 + 2 * (l_x & 1) + int(noise(l_x, l_y, 3) % 3) - 1);
      }
  }
  // What the sensor reads of a scene that the emulator rendered on glass of g_u_glass.
  Bytes read(const Bytes& i_scene, uint32_t i_frame) const {
    Bytes l_raw(i_scene.size());
    for (size_t l_i = 0; l_i < l_raw.size(); ++l_i) {
      const int l_b = m_black[l_i], l_w = m_white[l_i] < 255 ? m_white[l_i] : 236;
      const int l_noise =
          int(noise(uint32_t(l_i % g_i_rawWidth), uint32_t(l_i / g_i_rawWidth), 10 + i_frame) % 5) -
          2;
      l_raw[l_i] = level(l_b + i_scene[l_i] * (l_w - l_b) / g_u_glass + l_noise);
    }
    return l_raw;
  }
};

const Sensor& sensor() {
  static const Sensor* s_sensor = new Sensor;
  return *s_sensor;
}

Bytes render(SceneKind i_kind, int i_fingers) {
  SceneStep l_step;
  l_step.m_kind = i_kind;
  if (i_kind == SceneKind::Fingers) l_step.m_fingers = dravik_emulator::standardFingers(i_fingers);
  return dravik_emulator::FrameRenderer(dravik_emulator::DefaultModel())
      .render(l_step, g_a_rawArea, g_u_glass);
}

// FNV-1a over the bytes, the width and the height.
uint64_t checksum(const unsigned char* i_data, size_t i_size, uint32_t i_width, uint32_t i_height) {
  uint64_t l_h = 1469598103934665603ull;
  auto l_add = [&](unsigned char i_b) { l_h = (l_h ^ i_b) * 1099511628211ull; };
  for (size_t l_i = 0; l_i < i_size; ++l_i) l_add(i_data[l_i]);
  for (int l_s = 0; l_s < 32; l_s += 8) l_add(static_cast<unsigned char>(i_width >> l_s));
  for (int l_s = 0; l_s < 32; l_s += 8) l_add(static_cast<unsigned char>(i_height >> l_s));
  return l_h;
}

// The result's fields one by one (the record has padding).
uint64_t checksum(const BDS_PresenceDetectionResult& i_result, int i_fingers) {
  std::vector<int> l_fields = {i_result.m_state, i_fingers};
  l_fields.insert(l_fields.end(), i_result.m_fingerScore, i_result.m_fingerScore + 4);
  for (const auto& l_box : i_result.m_fingerBox) l_fields.insert(l_fields.end(), l_box, l_box + 4);
  l_fields.insert(l_fields.end(), i_result.m_indicators, i_result.m_indicators + 6);
  Bytes l_bytes;
  for (int l_v : l_fields)
    for (int l_s = 0; l_s < 32; l_s += 8)
      l_bytes.push_back(static_cast<unsigned char>(uint32_t(l_v) >> l_s));
  return checksum(l_bytes.data(), l_bytes.size(), 0, 0);
}

uint64_t checksum(const BDS_Image& i_image) {
  return checksum(i_image.m_imageData, size_t(i_image.m_width) * i_image.m_height, i_image.m_width,
                  i_image.m_height);
}

// The session of an emulated scanner with its flat field computed for one output type.
class GoldenOutputs : public testing::Test {
 protected:
  void calibrate(int i_outputType) {
    ASSERT_EQ(BDS_ICS_Open27(&m_session), 0);
    const Bytes l_block = dravik_emulator::CalibrationContainer(dravik_emulator::DefaultModel());
    BDS_Buffer l_buffer{static_cast<int>(l_block.size()),
                        const_cast<unsigned char*>(l_block.data())};
    ASSERT_EQ(BDS_ICS_OpenMode(&m_session, &l_buffer, g_a_rawArea, g_a_outputArea), 0);
    Bytes l_black = sensor().m_black;  // smoothed in place by the computation
    GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
    GlobalUniformity_Free();
    ASSERT_EQ(GlobalUniformity_Compute(sensor().m_white.data(), l_black.data(), g_i_rawWidth,
                                       g_i_rawHeight, i_outputType),
              0);
  }
  void TearDown() override {
    if (m_session.m_data) BDS_ICS_Close27(&m_session);
  }

  // A raw frame record over its own copy of i_raw (the processing changes it).
  struct Frame {
    Bytes m_pixels;
    BDS_Image m_image{};
    explicit Frame(const Bytes& i_raw) : m_pixels(i_raw) {
      m_image.m_width = g_i_rawWidth;
      m_image.m_height = g_i_rawHeight;
      m_image.m_imageNumber = 7;
      m_image.m_imageData = m_pixels.data();
    }
  };

  // A live frame (the output record's header is the raw frame's, as Halcore passes its live
  // image) or a direct image (an output record of the output area).
  void normalize(const std::string& i_name, const Bytes& i_raw, int i_factor, bool i_direct) {
    Frame l_frame(i_raw);
    Bytes l_pixels(i_raw.size(), 0);
    BDS_Image l_out = l_frame.m_image;
    if (i_direct) {
      l_out.m_width = g_a_outputArea[2];
      l_out.m_height = g_a_outputArea[3];
    }
    l_out.m_imageData = l_pixels.data();
    ASSERT_EQ(BDS_ICS_NormalizeImage(&m_session, &l_frame.m_image, i_factor, &l_out), 0) << i_name;
    m_found[i_name] = checksum(l_out);
  }

  void expect(const std::map<std::string, uint64_t>& i_golden) {
    std::string l_table;
    for (const auto& l_entry : m_found) {
      char l_line[128];
      snprintf(l_line, sizeof l_line, "      {\"%s\", 0x%016llxull},\n", l_entry.first.c_str(),
               static_cast<unsigned long long>(l_entry.second));
      l_table += l_line;
    }
    EXPECT_EQ(m_found, i_golden) << "outputs found:\n" << l_table;
  }

  BDS_IcsSession m_session{};
  std::map<std::string, uint64_t> m_found;
};

// Live frames at the reduction factors of the sampling modes, and a direct image, with the
// tone curve that Halcore asks for by default.
TEST_F(GoldenOutputs, LiveAndDirectImages) {
  calibrate(GU_OUTPUT_TONE_CURVE);
  const Bytes l_hand = sensor().read(render(SceneKind::Fingers, 4), 1);
  for (int l_factor : {1, 2, 3, 4, 8})
    normalize("live" + std::to_string(l_factor), l_hand, l_factor, false);
  normalize("direct", l_hand, 1, true);
  // The image primitives on several threads give the same image.
  const uint64_t l_oneThread = m_found["direct"];
  ippSetNumThreads(3);
  normalize("direct", l_hand, 1, true);
  ippSetNumThreads(1);
  EXPECT_EQ(m_found["direct"], l_oneThread) << "on three threads";
  const Bytes l_smudge = sensor().read(render(SceneKind::Smudge, 0), 2);
  normalize("smudge.direct", l_smudge, 1, true);
  normalize("smudge.live4", l_smudge, 4, false);
  expect({
      {"direct", 0xb9b978e00d925f2cull},
      {"live1", 0xb9b978e00d925f2cull},
      {"live2", 0xec9661fe16d3e2edull},
      {"live3", 0xaf28a04d781938d9ull},
      {"live4", 0xd5980b206b95f6eeull},
      {"live8", 0xb8acd25346ccf7d8ull},
      {"smudge.direct", 0x375c26532d6b94d4ull},
      {"smudge.live4", 0xc6b7b7501c67679full},
  });
}

// The other output curves change which values the sharpening takes.
TEST_F(GoldenOutputs, OtherOutputCurves) {
  const Bytes l_hand = sensor().read(render(SceneKind::Fingers, 4), 3);
  for (int l_type : {GU_OUTPUT_STRETCH, GU_OUTPUT_NONE}) {
    calibrate(l_type);
    const std::string l_prefix = "type" + std::to_string(l_type) + ".";
    normalize(l_prefix + "direct", l_hand, 1, true);
    normalize(l_prefix + "live2", l_hand, 2, false);
    normalize(l_prefix + "live4", l_hand, 4, false);
    BDS_ICS_Close27(&m_session);
  }
  expect({
      {"type0.direct", 0xce7134a07bf3e469ull},
      {"type0.live2", 0x2f9083b84758423bull},
      {"type0.live4", 0x03eb39afa3e1bf7eull},
      {"type1.direct", 0x192e63f6efc91d0bull},
      {"type1.live2", 0xcd55b407c2405595ull},
      {"type1.live4", 0x8115888bf14f4425ull},
  });
}

// A detected capture: empty glass, then the hand held still until it is captured; every frame's
// reduced image and result, then the final image of the close.
TEST_F(GoldenOutputs, DetectedCapture) {
  calibrate(GU_OUTPUT_TONE_CURVE);
  const Bytes l_scene = render(SceneKind::Fingers, 4);
  const Bytes l_empty(l_scene.size(), g_u_glass);
  ASSERT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session, 1, 4, 0, 0, 0), 0);
  BDS_PresenceDetectionResult l_result{};
  l_result.m_state = DTPR_STATE_OPENED;
  for (uint32_t l_n = 0; l_n < 10 && l_result.m_state != DTPR_STATE_CAPTURED; ++l_n) {
    Frame l_frame(sensor().read(l_n < 2 ? l_empty : l_scene, 20 + l_n));
    Bytes l_live(l_frame.m_pixels.size(), 0);
    BDS_Image l_out = l_frame.m_image;  // the live image's header: the frame's
    l_out.m_imageData = l_live.data();
    l_result = {};
    ASSERT_EQ(BDS_ICS_ProcessImageForPresenceDetection(&m_session, &l_frame.m_image, 4, &l_out,
                                                       &l_result),
              0);
    int l_fingers = -1;
    BDS_ICS_GetNbFingerDetected(&m_session, &l_fingers);
    const std::string l_name = "frame" + std::to_string(l_n);
    m_found[l_name] = checksum(l_out);
    m_found[l_name + ".result"] = checksum(l_result, l_fingers);
  }
  EXPECT_EQ(l_result.m_state, DTPR_STATE_CAPTURED) << "the hand was not captured";
  Bytes l_final(size_t(g_a_outputArea[2]) * g_a_outputArea[3], 0);
  BDS_Image l_image{};
  l_image.m_width = g_a_outputArea[2];
  l_image.m_height = g_a_outputArea[3];
  l_image.m_imageData = l_final.data();
  ASSERT_EQ(BDS_ICS_ClosePresenceDetectionProcess(&m_session, &l_image, &l_result), 0);
  m_found["final"] = checksum(l_image);
  m_found["final.state"] = static_cast<uint64_t>(l_result.m_state);
  expect({
      {"final", 0xa505bf1b2614ecc0ull},
      {"final.state", 0x0000000000000000ull},
      {"frame0", 0x628af7c26b750647ull},
      {"frame0.result", 0x1e4446021a288b42ull},
      {"frame1", 0xaab1bc2ae4690840ull},
      {"frame1.result", 0x1e4446021a288b42ull},
      {"frame2", 0xb637aa731385f0beull},
      {"frame2.result", 0x9e31c16286cfc6d2ull},
      {"frame3", 0x0c2ae158e3a7c9f4ull},
      {"frame3.result", 0x9e31c16286cfc6d2ull},
      {"frame4", 0x0fa20c7705b28581ull},
      {"frame4.result", 0x9e31c16286cfc6d2ull},
      {"frame5", 0x5e5b0fb32980d193ull},
      {"frame5.result", 0xc194fd2fe1d5be8cull},
  });
}

}  // namespace
