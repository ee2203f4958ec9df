// The captured image and the latest live frame as ISO/IEC 19794-4 records.
#include "DeviceFeedback.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "FingerImageRecord.h"
#include "SampleLut.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Single-finger window cut out of a full image.
constexpr int CUT_WIDTH = 800;
constexpr int CUT_HEIGHT = 750;
// One byte per pixel: 800 x 750 gives 600,000 bytes.
constexpr size_t CUT_SIZE = static_cast<size_t>(CUT_WIDTH) * CUT_HEIGHT;

int isoFingerPosition(int i_position) {
  bool l_kept = (i_position >= POSITION_RIGHT_THUMB && i_position <= POSITION_LEFT_LITTLE) ||
                i_position == POSITION_RIGHT_SLAP || i_position == POSITION_LEFT_SLAP ||
                i_position == POSITION_BOTH_THUMBS;
  // Any other position code is recorded as the left slap, so that the record carries one of the
  // positions tested above.
  return l_kept ? i_position : POSITION_LEFT_SLAP;
}

// The LUT and saturation step into o_output; its results are only logged.
void brighten(const unsigned char* i_pixels, unsigned char* o_output, int i_width, int i_height) {
  SampleLut l_table = nullptr;
  // The table is set up, used and closed with the same image sides. The steps run in this order
  // whatever they return, so o_output must already hold defined bytes.
  int l_result = init_lut_obg(&l_table, i_width, i_height);
  DO_LOG(1, "init_lut_obg returns with error code = %d \n", l_result);
  l_result = SaturOutsidePrintsDetected(i_pixels, o_output, i_width, i_height, l_table);
  DO_LOG(1, "SaturOutsidePrintsDetected returns with error code = %d \n", l_result);
  l_result = close_lut_obg(&l_table);
  DO_LOG(1, "close_lut_obg returns with error code = %d \n", l_result);
}

// Takes the buffer from convertToISO(); the callers neither free nor use it afterwards. A null
// record with length 0 is passed on as it is when the conversion failed.
BiometricSamplePtr makeSample(unsigned char* i_record, int i_length) {
  BiometricSamplePtr l_sample(new BiometricSample());
  l_sample->setFormat(FORMAT_ISO_IEC_19794_4_2005);
  l_sample->setData(i_record, i_length);
  return l_sample;
}

}  // namespace

// Describes the pixels as one finger view, builds a record from it and writes that into a new
// buffer. On failure the length is 0 and *io_buffer is left untouched, so callers must set it to
// null beforehand. The sides may need fewer bytes than i_size but not more: 800 x 750 with 599,999
// bytes is refused, while 0 x 0 with size 0 passes and gives the record for no image.
void DeviceObject::convertToISO(const unsigned char* i_pixels, size_t i_size, int i_width,
                                int i_height, int i_position, unsigned char** io_buffer,
                                int* o_length) {
  *o_length = 0;
  // The record's sides are 16-bit and its data must hold every row.
  if (i_width < 0 || i_height < 0 || i_width > UINT16_MAX || i_height > UINT16_MAX ||
      static_cast<uint64_t>(i_width) * static_cast<uint64_t>(i_height) > i_size ||
      i_size > UINT32_MAX) {
    DO_LOG(1, "ERROR : Creating ISO 19794 structure failed\n");
    return;
  }
  FingerImageDescription l_image;
  l_image.reserved[0] = 0;
  l_image.reserved[1] = 10;
  l_image.imageHeight = static_cast<uint16_t>(i_height);
  l_image.imageWidth = static_cast<uint16_t>(i_width);
  // Matches the 500ppi of the announced sample format.
  l_image.verticalResolution = 500;
  l_image.horizontalResolution = 500;
  l_image.compression = FIR_COMPRESSION_NONE;
  l_image.pixelDepth = 8;
  l_image.imageDataLength = static_cast<uint32_t>(i_size);
  l_image.imageData = i_pixels;
  FingerViewDescription l_view;
  l_view.fingerPosition = static_cast<uint8_t>(isoFingerPosition(i_position));
  l_view.fingerQuality = 254;
  l_view.impressionType = 0;
  // The library takes arrays of pointers, one entry for each view; the count of 1 below must match
  // both arrays.
  const FingerImageDescription* l_images[1] = {&l_image};
  const FingerViewDescription* l_views[1] = {&l_view};
  FingerImageRecord l_record;
  // Zeroed because the record is also freed when its creation fails, and the freeing must not meet
  // stray pointers.
  memset(&l_record, 0, sizeof(l_record));
  if (createFingerImageRecord(l_images, l_views, 1, &l_record) != FIR_OK) {
    DO_LOG(1, "ERROR : Creating ISO 19794 structure failed\n");
  } else {
    unsigned char* l_buffer = nullptr;
    size_t l_length = 0;
    // The length goes back as an int, so a record too long for one is dropped just like a failed
    // write. l_buffer starts as null, which free() accepts if nothing was written.
    if (writeFingerImageRecord(&l_record, FIR_TARGET_KEEP, &l_buffer, &l_length) != FIR_OK ||
        l_length > INT32_MAX) {
      DO_LOG(1, "ERROR : Writing ISO 19794 structure in iso buffer failed\n");
      free(l_buffer);
    } else {
      *io_buffer = l_buffer;
      *o_length = static_cast<int>(l_length);
    }
  }
  // Reached on both paths. The written buffer is separate from the record and stays with the
  // caller.
  freeFingerImageRecord(&l_record);
}

// Returns null when there is no request or when the single-finger processing fails; in the other
// cases the caller gets a sample, though its record may be empty.
BiometricSamplePtr DeviceObject::getSample() {
  const CaptureView l_view = m_session.view();
  if (!l_view.m_hasRequest) {
    DO_LOG(1, "=== ERROR Get Sample : no capture request \n");
    return nullptr;
  }
  const int l_position = l_view.m_settings.m_position;
  unsigned char* l_record = nullptr;
  int l_length = 0;
  if (!m_frames.isCaptured()) {
    // With nothing captured the answer is still a sample: a record of a 0 x 0 image that carries
    // the requested position.
    convertToISO(nullptr, 0, 0, 0, l_position, &l_record, &l_length);
    DO_LOG(1, "Get Sample, no detected image, Size ISO = %d \n", l_length);
    return makeSample(l_record, l_length);
  }
  const BDS_Image& l_image = m_frames.captured();
  // A single finger is first cut down to the fixed window; slaps and both thumbs keep the full
  // size of the image.
  if (l_position >= POSITION_RIGHT_THUMB && l_position <= POSITION_LEFT_LITTLE) {
    DO_LOG(1, " Image LUT Modification for one finger \n");
    unsigned char* l_cut = static_cast<unsigned char*>(calloc(CUT_SIZE, 1));
    if (l_cut == nullptr) {
      DO_LOG(1, "=== ERROR Memory allocation failed \n");
      return nullptr;
    }
    // The call is given no size for l_cut, so CUT_WIDTH and CUT_HEIGHT must agree with the window
    // that it writes.
    int l_result = BDS_ProcessBitmap(l_image.m_imageData, static_cast<int>(l_image.m_width),
                                     static_cast<int>(l_image.m_height), l_cut);
    if (l_result != 0) {
      DO_LOG(1, "=== ERROR Process raw image, ret = %d \n", l_result);
      free(l_cut);
      return nullptr;
    }
    // A second buffer, because brighten() reads l_cut while it writes its result; calloc leaves
    // zeros wherever nothing is written.
    unsigned char* l_output = static_cast<unsigned char*>(calloc(CUT_SIZE, 1));
    if (l_output == nullptr) {
      DO_LOG(1, "=== ERROR Memory allocation failed \n");
      free(l_cut);
      return nullptr;
    }
    brighten(l_cut, l_output, CUT_WIDTH, CUT_HEIGHT);
    convertToISO(l_output, CUT_SIZE, CUT_WIDTH, CUT_HEIGHT, l_position, &l_record, &l_length);
    // The record has its own buffer by now, so the pixels can go.
    free(l_output);
    BiometricSamplePtr l_sample = makeSample(l_record, l_length);
    DO_LOG(1, "Get Sample Size ISO = %d \n", l_length);
    free(l_cut);
    return l_sample;
  }
  DO_LOG(1, " Image LUT Modification, Slap Mode \n");
  // Computed in 64 bits and compared with SIZE_MAX before the allocation: where size_t has 32
  // bits, a larger product gives a null buffer and not one that is too small.
  uint64_t l_size = static_cast<uint64_t>(l_image.m_width) * l_image.m_height;
  unsigned char* l_output =
      l_size <= SIZE_MAX ? static_cast<unsigned char*>(calloc(static_cast<size_t>(l_size), 1))
                         : nullptr;
  // If a test fails, the record stays null with length 0, and the method still returns a sample,
  // unlike the single-finger path. The sides are checked because brighten() and convertToISO()
  // take them as int.
  if (l_output != nullptr && l_image.m_imageData != nullptr && l_image.m_width <= INT32_MAX &&
      l_image.m_height <= INT32_MAX) {
    int l_width = static_cast<int>(l_image.m_width);
    int l_height = static_cast<int>(l_image.m_height);
    brighten(l_image.m_imageData, l_output, l_width, l_height);
    convertToISO(l_output, static_cast<size_t>(l_size), l_width, l_height, l_position, &l_record,
                 &l_length);
  }
  // Also runs when the allocation failed; free() accepts null.
  free(l_output);
  DO_LOG(1, "Get Sample Size ISO = %d \n", l_length);
  return makeSample(l_record, l_length);
}

BiometricSamplePtr DeviceObject::getFrame() {
  const CaptureView l_view = m_session.view();
  // A live frame is given only while the capture waits for its image; getSample() needs just the
  // request.
  if (!l_view.m_hasRequest || !l_view.m_state.waitsForImage()) {
    DO_LOG(1,
           "Get Frame : no capture process is running : capture request = %d capture state = %d "
           "capture mode = %d GetDetectedImage is running = %d  \n",
           l_view.m_hasRequest, l_view.m_state.waitsForImage(), l_view.m_settings.m_captureMode,
           l_view.m_state.detecting());
    return nullptr;
  }
  const int l_position = l_view.m_settings.m_position;
  // Held until the return, so that the live callback cannot replace the pixels or the detection
  // while they are being read.
  tessel::Hold l_video(m_frames.videoMutex());
  if (!m_frames.hasFrame()) {
    // No frame of this capture yet: a GetFrame is never answered with an empty view.
    l_video.release();
    DO_LOG(1, "Get Frame : no live frame of this capture \n");
    return nullptr;
  }
  unsigned char* l_record = nullptr;
  int l_length = 0;
  const BDS_Image& l_frame = m_frames.frame();
  // The live callback keeps no frame above DEVICE_FRAME_BUFFER_SIZE, which bounds this product.
  size_t l_size = static_cast<size_t>(l_frame.m_width) * l_frame.m_height;
  // The frame goes in whole and unbrightened, for a single finger too; only getSample() cuts and
  // brightens.
  convertToISO(l_frame.m_imageData, l_size, static_cast<int>(l_frame.m_width),
               static_cast<int>(l_frame.m_height), l_position, &l_record, &l_length);
  BiometricSamplePtr l_sample = makeSample(l_record, l_length);
  // The callback stores a detection only in this mode, so in other modes the sample's lists are
  // not filled.
  if (l_view.m_settings.m_captureMode == MODE_AUTO) {
    tessel::Hold l_subscription(m_subscriptionMutex);
    const BDS_PresenceDetectionResult& l_detection = m_frames.detection();
    // The embedded flag picks the route: when it is set the list travels in this sample, otherwise
    // sendDetectionEvents() sends it as a separate event, so a subscribed list does not go out
    // both ways.
    if (m_subscription.getUserFeedback() && m_subscription.getUserFeedbackEmbedded()) {
      buildUserFeedback(l_detection, l_sample->getMessages());
    }
    if (m_subscription.getQuality() && m_subscription.getQualityEmbedded()) {
      buildQualities(l_detection, l_position, l_sample->getQualities());
    }
    if (m_subscription.getBioBoundingBoxes() && m_subscription.getBioBoundingBoxesEmbedded()) {
      buildBoundingBoxes(l_detection, l_position, l_sample->getBoundingBoxes());
    }
  }
  DO_LOG(2, "Get Frame Size ISO = %d \n", l_length);
  return l_sample;
}
