// Samples of a capture, feedback lists in frames and as events, format tables.
#include <cstdlib>

#include "DeviceTestFixture.h"

namespace {

// Walks getSample through its outcomes: null before a capture, a record without pixels after a
// failed one, a cropped or full image after a good one, and null when the crop fails.
TEST_F(DeviceObjectTest, SampleOfEachKindOfCapture) {
  openDevice();
  EXPECT_EQ(m_object->getSample(), nullptr);  // no capture yet

  // A failed capture still gives a record: one view without image data.
  fake::queueResults("BDS_GetDetectedImage", {RC_END_ON_TIMEOUT});
  // startCapture is called directly because a queued result makes BDS_GetDetectedImage return at
  // once. start() waits for a detection that blocks, and this one does not, so its check would
  // fail.
  ASSERT_EQ(m_object->startCapture(request(POSITION_RIGHT_INDEX)), DeviceResult::Done);
  waitCaptureEnd();
  {
    BiometricSamplePtr l_sample = m_object->getSample();
    ASSERT_NE(l_sample, nullptr);
    IsoView l_view = readIsoView(l_sample->getData(), l_sample->getLength());
    EXPECT_TRUE(l_view.m_valid);
    // Zero data means the view block is 14 bytes, just its own header, so the whole record is 32 +
    // 14 = 46 bytes.
    EXPECT_EQ(l_view.m_dataLength, 0u);
  }

  // The fake delivers 1600 x 1500 for these captures; the single-finger positions come back at
  // half of that per side, 800 x 750. An unknown position is written to the record as the left
  // slap.
  const struct {
    int m_position;
    int m_width;
    int m_height;
    int m_isoPosition;
  } l_cases[] = {
      {POSITION_RIGHT_INDEX, 800, 750, POSITION_RIGHT_INDEX},  // the single-finger crop
      {POSITION_LEFT_THUMB, 800, 750, POSITION_LEFT_THUMB},
      {POSITION_RIGHT_SLAP, 1600, 1500, POSITION_RIGHT_SLAP},
      {POSITION_BOTH_THUMBS, 1600, 1500, POSITION_BOTH_THUMBS},
      {POSITION_UNKNOWN, 1600, 1500, POSITION_LEFT_SLAP},
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_position);
    start(l_case.m_position);
    fake::completeDetection(0, 1);
    waitCaptureEnd();
    for (int l_again = 0; l_again < 2; ++l_again) {  // the captured image stays as it was
      BiometricSamplePtr l_sample = m_object->getSample();
      ASSERT_NE(l_sample, nullptr);
      EXPECT_EQ(l_sample->getFormat(), 0);
      IsoView l_view = readIsoView(l_sample->getData(), l_sample->getLength());
      EXPECT_TRUE(l_view.m_valid);
      EXPECT_EQ(l_view.m_width, l_case.m_width);
      EXPECT_EQ(l_view.m_height, l_case.m_height);
      EXPECT_EQ(l_view.m_dataLength, static_cast<size_t>(l_case.m_width) * l_case.m_height);
      EXPECT_EQ(l_view.m_position, l_case.m_isoPosition);
    }
  }
  // The crop runs inside getSample: two single-finger cases read twice give 2 x 2 = 4 calls. The
  // slap, thumbs and unknown cases add none.
  EXPECT_EQ(fake::count("BDS_ProcessBitmap"), 4);

  // A failed crop gives no sample.
  start(POSITION_LEFT_RING);
  fake::completeDetection(0, 1);
  waitCaptureEnd();
  // Queued after the capture has ended, so the failure meets the crop call that getSample makes
  // and not the capture itself.
  fake::queueResults("BDS_ProcessBitmap", {-96001});
  EXPECT_EQ(m_object->getSample(), nullptr);
}

// Builds a detection result from scores given in slot order. Slot s gets the box values 100 * (s +
// 1) + 0 to 3, so slot 2 holds 300, 301, 302, 303. Boxes are filled even where the score is 0, and
// slots without a score stay zero. The list must fit the score array.
BDS_PresenceDetectionResult detection(std::initializer_list<int> i_scores) {
  BDS_PresenceDetectionResult l_result = {};
  int l_slot = 0;
  for (int l_score : i_scores) {
    l_result.m_fingerScore[l_slot] = l_score;
    for (int l_value = 0; l_value < 4; ++l_value) {
      l_result.m_fingerBox[l_slot][l_value] = static_cast<uint16_t>(100 * (l_slot + 1) + l_value);
    }
    ++l_slot;
  }
  return l_result;
}

// Box k of a detection() result, or zeros for -1.
BiometricBoundingBox expectedBox(int i_position, int i_box) {
  if (i_box < 0) {
    return {i_position, 0, 0, 0, 0};
  }
  // Box 1 gives 200, 201, 202, 203: four different numbers, so swapped fields or a wrong slot fail
  // the comparison.
  int l_base = 100 * (i_box + 1);
  return {i_position, l_base, l_base + 1, l_base + 2, l_base + 3};
}

// Sends one live detection per case and reads its qualities and boxes back from the frame. Scores
// belong to slots, while boxes are packed: the first non-zero score owns box 0, the next one box
// 1. For the left slap with 9, 0, 7, 5 the little finger takes box 0, the ring finger none, the
// middle finger box 1 and the index finger box 2.
TEST_F(DeviceObjectTest, QualitiesAndBoxesFollowThePosition) {
  struct Case {
    int m_position;
    std::initializer_list<int> m_scores;
    std::vector<BiometricQuality> m_qualities;
    std::vector<std::pair<int, int>> m_boxes;  // position, box index (-1 zeros)
  };
  // Slap qualities run from the index finger to the little finger on both hands. Boxes follow the
  // slots, which on the left hand start at the little finger. With two thumbs the slot alone does
  // not fix the side: 2, 0, 3, 0 gives 2 to the left and 3 to the right, yet 2, 0, 3, 4 gives 3 to
  // the left and 4 to the right. An unknown position yields empty lists.
  const Case l_cases[] = {
      {POSITION_LEFT_SLAP,
       {9, 0, 7, 5},
       {{POSITION_LEFT_INDEX, 5},
        {POSITION_LEFT_MIDDLE, 7},
        {POSITION_LEFT_RING, 0},
        {POSITION_LEFT_LITTLE, 9}},
       {{POSITION_LEFT_LITTLE, 0},
        {POSITION_LEFT_RING, -1},
        {POSITION_LEFT_MIDDLE, 1},
        {POSITION_LEFT_INDEX, 2}}},
      {POSITION_RIGHT_SLAP,
       {0, 3, 4, 0},
       {{POSITION_RIGHT_INDEX, 0},
        {POSITION_RIGHT_MIDDLE, 3},
        {POSITION_RIGHT_RING, 4},
        {POSITION_RIGHT_LITTLE, 0}},
       {{POSITION_RIGHT_INDEX, -1},
        {POSITION_RIGHT_MIDDLE, 0},
        {POSITION_RIGHT_RING, 1},
        {POSITION_RIGHT_LITTLE, -1}}},
      {POSITION_BOTH_THUMBS,
       {0, 0, 0, 8},
       {{POSITION_LEFT_THUMB, 0}, {POSITION_RIGHT_THUMB, 8}},
       {{POSITION_LEFT_THUMB, -1}, {POSITION_RIGHT_THUMB, 0}}},
      {POSITION_BOTH_THUMBS,
       {6, 0, 0, 0},
       {{POSITION_LEFT_THUMB, 6}, {POSITION_RIGHT_THUMB, 0}},
       {{POSITION_LEFT_THUMB, 0}, {POSITION_RIGHT_THUMB, -1}}},
      {POSITION_BOTH_THUMBS,
       {2, 0, 3, 4},
       {{POSITION_LEFT_THUMB, 3}, {POSITION_RIGHT_THUMB, 4}},
       {{POSITION_LEFT_THUMB, 0}, {POSITION_RIGHT_THUMB, 1}}},
      {POSITION_BOTH_THUMBS,
       {2, 0, 3, 0},
       {{POSITION_LEFT_THUMB, 2}, {POSITION_RIGHT_THUMB, 3}},
       {{POSITION_LEFT_THUMB, 0}, {POSITION_RIGHT_THUMB, 1}}},
      {POSITION_BOTH_THUMBS,
       {0, 0, 0, 0},
       {{POSITION_LEFT_THUMB, 0}, {POSITION_RIGHT_THUMB, 0}},
       {{POSITION_LEFT_THUMB, -1}, {POSITION_RIGHT_THUMB, -1}}},
      {POSITION_RIGHT_MIDDLE,
       {0, 0, 6, 2},
       {{POSITION_RIGHT_MIDDLE, 6}},
       {{POSITION_RIGHT_MIDDLE, 0}}},
      {POSITION_UNKNOWN, {1, 2, 3, 4}, {}, {}},
  };
  openDevice();
  DeviceCommandRequestSubscribe l_subscribe;
  // Both flags are set for a category: the first subscribes to it, the Embedded one puts it into
  // the frame instead of an event of its own.
  l_subscribe.setQuality(true);
  l_subscribe.setQualityEmbedded(true);
  l_subscribe.setBioBoundingBoxes(true);
  l_subscribe.setBioBoundingBoxesEmbedded(true);
  m_object->subscribeEvents(&l_subscribe);
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(testing::Message() << l_case.m_position << " " << l_case.m_scores.begin()[0]
                                    << l_case.m_scores.begin()[1] << l_case.m_scores.begin()[2]
                                    << l_case.m_scores.begin()[3]);
    start(l_case.m_position);
    BDS_PresenceDetectionResult l_detection = detection(l_case.m_scores);
    live(40, 30, &l_detection);
    BiometricSamplePtr l_frame = m_object->getFrame();
    ASSERT_NE(l_frame, nullptr);
    const std::vector<BiometricQuality>& l_qualities = l_frame->getQualities();
    ASSERT_EQ(l_qualities.size(), l_case.m_qualities.size());
    for (size_t l_i = 0; l_i < l_qualities.size(); ++l_i) {
      EXPECT_EQ(l_qualities[l_i].m_biometricPosition, l_case.m_qualities[l_i].m_biometricPosition);
      EXPECT_EQ(l_qualities[l_i].m_score, l_case.m_qualities[l_i].m_score) << l_i;
    }
    const std::vector<BiometricBoundingBox>& l_boxes = l_frame->getBoundingBoxes();
    ASSERT_EQ(l_boxes.size(), l_case.m_boxes.size());
    for (size_t l_i = 0; l_i < l_boxes.size(); ++l_i) {
      BiometricBoundingBox l_want =
          expectedBox(l_case.m_boxes[l_i].first, l_case.m_boxes[l_i].second);
      EXPECT_EQ(l_boxes[l_i].m_biometricPosition, l_want.m_biometricPosition) << l_i;
      EXPECT_EQ(l_boxes[l_i].m_startingColumn, l_want.m_startingColumn) << l_i;
      EXPECT_EQ(l_boxes[l_i].m_startingLine, l_want.m_startingLine) << l_i;
      EXPECT_EQ(l_boxes[l_i].m_width, l_want.m_width) << l_i;
      EXPECT_EQ(l_boxes[l_i].m_height, l_want.m_height) << l_i;
    }
    EXPECT_TRUE(l_frame->getMessages().empty());  // not subscribed
    fake::completeDetection(0, 4);
    waitCaptureEnd();
  }
}

TEST_F(DeviceObjectTest, EachCategoryGoesEmbeddedOrAsItsOwnEvent) {
  openDevice();
  BDS_PresenceDetectionResult l_detection = detection({5, 6, 7, 8});
  l_detection.m_indicators[0] = 1;  // MoveRight
  l_detection.m_indicators[2] = 1;  // MoveDown
  DeviceCommandRequestSubscribe l_subscribe;
  l_subscribe.setDetection(true);  // never sent
  l_subscribe.setUserFeedback(true);
  l_subscribe.setQuality(true);
  l_subscribe.setQualityEmbedded(true);
  l_subscribe.setBioBoundingBoxes(true);
  m_object->subscribeEvents(&l_subscribe);
  start(POSITION_RIGHT_SLAP);
  live(40, 30, &l_detection);
  clearEvents();
  {
    BiometricSamplePtr l_frame = m_object->getFrame();
    ASSERT_NE(l_frame, nullptr);
    EXPECT_TRUE(l_frame->getMessages().empty());
    EXPECT_EQ(l_frame->getQualities().size(), 4u);
    EXPECT_TRUE(l_frame->getBoundingBoxes().empty());
  }
  m_object->sendDetectionEvents();
  std::vector<RecordedEvent> l_events = events();
  // Two events from four subscriptions: detection sends none, and quality already travels in the
  // frame. Feedback has 2 items for the two indicators set, boxes have 4 for the four non-zero
  // scores.
  ASSERT_EQ(l_events.size(), 2u);
  EXPECT_EQ(l_events[0].m_event, DEVICE_EVENT_FEEDBACK);
  EXPECT_EQ(l_events[0].m_type, XML_TYPE_EVENT_REQUEST_USER_FEEDBACK);
  EXPECT_EQ(l_events[0].m_items, 2u);
  EXPECT_EQ(l_events[1].m_type, XML_TYPE_EVENT_REQUEST_BIO_BOUNDING_BOXES);
  EXPECT_EQ(l_events[1].m_items, 4u);

  // Embedding the feedback too: its actions in order MoveDown then MoveRight.
  l_subscribe.setUserFeedbackEmbedded(true);
  // Subscribing again takes effect during the running capture. No new live frame is sent, so
  // getFrame builds its messages from the detection already held.
  m_object->subscribeEvents(&l_subscribe);
  BiometricSamplePtr l_frame = m_object->getFrame();
  ASSERT_EQ(l_frame->getMessages().size(), 2u);
  EXPECT_EQ(l_frame->getMessages()[0].m_action, ACTION_MOVE_DOWN);
  EXPECT_EQ(l_frame->getMessages()[1].m_action, ACTION_MOVE_RIGHT);
  EXPECT_EQ(l_frame->getMessages()[1].m_biometricPosition, POSITION_UNKNOWN);
}

TEST_F(DeviceObjectTest, FeedbackNeedsAnAutoCaptureAndANonEmptyList) {
  openDevice();
  DeviceCommandRequestSubscribe l_subscribe;
  l_subscribe.setUserFeedback(true);
  l_subscribe.setQuality(true);
  m_object->subscribeEvents(&l_subscribe);
  start(POSITION_UNKNOWN);  // no quality records, no indicators: nothing to send
  live();
  clearEvents();
  m_object->sendDetectionEvents();
  EXPECT_TRUE(events().empty());
  fake::completeDetection(0, 4);
  waitCaptureEnd();
  clearEvents();
  start(POSITION_RIGHT_SLAP, MODE_MANUAL);
  // Four non-zero scores would fill the quality list of the right slap, so the manual mode is what
  // keeps the event back.
  BDS_PresenceDetectionResult l_detection = detection({1, 1, 1, 1});
  live(40, 30, &l_detection);
  m_object->sendDetectionEvents();
  EXPECT_TRUE(events().empty());
}

TEST_F(DeviceObjectTest, FormatTables) {
  // Starts with two entries and must end with three, so the table replaces the content of the
  // vector and is not appended to it.
  std::vector<VideoFormat> l_video(2);
  m_object->getVideoFormats(l_video);
  ASSERT_EQ(l_video.size(), 3u);
  // Resolution and sampling go together: 500 / 4 = 125 and 500 / 2 = 250. The sizes shrink alike,
  // 1600 / 4 = 400 and 1500 / 4 = 375.
  const struct {
    int m_size;
    const char* m_resolution;
    int m_sampling;
  } l_rows[] = {
      {SIZE_400_375, "125ppi", 4}, {SIZE_800_750, "250ppi", 2}, {SIZE_1500_1600, "500ppi", 1}};
  for (int l_i = 0; l_i < 3; ++l_i) {
    EXPECT_EQ(l_video[l_i].m_videoFormatId, l_i + 1);
    EXPECT_EQ(l_video[l_i].m_modality, MODALITY_FINGERPRINT_SLAP);
    EXPECT_EQ(l_video[l_i].m_biometricPosition, POSITION_UNKNOWN);
    EXPECT_EQ(l_video[l_i].m_size, l_rows[l_i].m_size);
    EXPECT_EQ(l_video[l_i].m_pixelFormat, "Gray8");
    EXPECT_EQ(l_video[l_i].m_pixelResolution, l_rows[l_i].m_resolution);
    EXPECT_EQ(l_video[l_i].m_samplingMode, l_rows[l_i].m_sampling);
  }
  std::vector<SampleFormat> l_sample;
  m_object->getSampleFormats(l_sample);
  ASSERT_EQ(l_sample.size(), 1u);
  EXPECT_EQ(l_sample[0].m_formatId, 1);
  EXPECT_EQ(l_sample[0].m_sampleFormatId, FORMAT_ISO_IEC_19794_4_2005);
  EXPECT_EQ(l_sample[0].m_views, 1);
  EXPECT_EQ(l_sample[0].m_size, SIZE_1500_1600);
  EXPECT_EQ(l_sample[0].m_pixelResolution, "500ppi");
  EXPECT_EQ(l_sample[0].m_samplingMode, 1);
}

TEST(DeviceObjectIso, RefusesSizesTheRecordCannotHold) {
  std::vector<unsigned char> l_pixels(70000, 1);
  // The size must equal width times height: 99 is refused for 10 x 10. 70000 matches its size but
  // not the two-byte width of the record, which ends at 65535. Width -1 with height 0 also
  // multiplies to 0, so the sign needs its own check. A 0 x 0 image is accepted and gives a record
  // without pixels.
  const struct {
    size_t m_size;
    int m_width;
    int m_height;
    bool m_made;
  } l_cases[] = {{100, 10, 10, true},
                 {99, 10, 10, false},
                 {70000, 70000, 1, false},
                 {0, -1, 0, false},
                 {0, 0, 0, true}};
  for (const auto& l_case : l_cases) {
    unsigned char* l_record = nullptr;
    int l_length = -1;
    DeviceObject::convertToISO(l_pixels.data(), l_case.m_size, l_case.m_width, l_case.m_height,
                               POSITION_RIGHT_SLAP, &l_record, &l_length);
    EXPECT_EQ(l_record != nullptr, l_case.m_made) << l_case.m_width << "x" << l_case.m_height;
    EXPECT_EQ(l_length > 0, l_case.m_made);
    // The record belongs to the caller and is released with free; after a refusal the pointer is
    // null and free does nothing.
    free(l_record);
  }
}

}  // namespace
