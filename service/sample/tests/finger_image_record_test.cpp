/*
 * Tests creating, writing and freeing finger image records: byte for byte, through a separate
 * reader, with refused inputs and with failing allocations. Inputs turns a list of ViewSpec into
 * the descriptions and pixel data a caller would own. RecordHolder and Written own the record and
 * the written buffer, so a test that stops early still releases both. createAndWrite serves the
 * tests that expect creation to succeed; the refusal and allocation tests call the library
 * directly because they check each step's result.
 */
#include "FingerImageRecord.h"

#include "FingerImageCodes.h"
#include "alloc_failure.h"
#include "iso_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The defaults describe an uncompressed 8-bit view at 500 pixels per inch, so a test sets only
// what it varies.
struct ViewSpec {
  uint16_t m_width = 0;
  uint16_t m_height = 0;
  uint16_t m_hres = 500;
  uint16_t m_vres = 500;
  uint8_t m_depth = 8;
  uint8_t m_compression = 0;
  uint32_t m_dataLength = 0;  // compressed views only
  uint8_t m_position = 2;
  uint8_t m_quality = 254;
  uint8_t m_impression = 0;
};

ViewSpec view(uint16_t i_width, uint16_t i_height, uint8_t i_position = 2) {
  ViewSpec l_spec;
  l_spec.m_width = i_width;
  l_spec.m_height = i_height;
  l_spec.m_position = i_position;
  return l_spec;
}

// Descriptions with their pixel data, as the caller owns them.
struct Inputs {
  std::vector<std::vector<unsigned char>> m_data;
  std::vector<FingerImageDescription> m_images;
  std::vector<FingerViewDescription> m_views;
  std::vector<const FingerImageDescription*> m_imagePtrs;
  std::vector<const FingerViewDescription*> m_viewPtrs;

  explicit Inputs(const std::vector<ViewSpec>& i_specs) {
    m_data.resize(i_specs.size());
    for (size_t l_i = 0; l_i < i_specs.size(); ++l_i) {
      const ViewSpec& l_s = i_specs[l_i];
      const size_t l_length = l_s.m_compression == 0 ? size_t(l_s.m_width) * l_s.m_height
                                                     : l_s.m_dataLength;
      // The bytes differ between views and do not repeat every 256 pixels, so swapped views or
      // shifted data show up. View 0 starts 0, 7, 14 and view 1 starts at 31; byte 256 of view 0
      // is 1792 + 1 = 1793, stored as 1, where without the last term it would be 0 again.
      for (size_t l_p = 0; l_p < l_length; ++l_p)
        m_data[l_i].push_back((unsigned char)(l_p * 7 + l_i * 31 + l_p / 251));
      FingerImageDescription l_image{};
      l_image.reserved[0] = 0;
      l_image.reserved[1] = 10;
      l_image.imageWidth = l_s.m_width;
      l_image.imageHeight = l_s.m_height;
      l_image.horizontalResolution = l_s.m_hres;
      l_image.verticalResolution = l_s.m_vres;
      l_image.pixelDepth = l_s.m_depth;
      l_image.compression = l_s.m_compression;
      l_image.imageDataLength = l_s.m_compression == 0 ? uint32_t(l_length) : l_s.m_dataLength;
      // An empty view has a null data pointer, which creation must accept when there are no bytes
      // to copy; the EmptyImage and Jpeg cases rely on it.
      l_image.imageData = l_length ? m_data[l_i].data() : nullptr;
      m_images.push_back(l_image);
      m_views.push_back(FingerViewDescription{l_s.m_position, l_s.m_quality, l_s.m_impression});
    }
    // Addresses are taken only once m_images and m_views are complete, because push_back may move
    // their elements and leave earlier pointers dangling.
    for (size_t l_i = 0; l_i < i_specs.size(); ++l_i) {
      m_imagePtrs.push_back(&m_images[l_i]);
      m_viewPtrs.push_back(&m_views[l_i]);
    }
  }
  int count() const { return int(m_images.size()); }
};

// A created record, freed at the end of the test whatever happened.
struct RecordHolder {
  FingerImageRecord m_record;
  RecordHolder() {
    memset(&m_record, 0xA5, sizeof m_record);
  }  // garbage, as an uninitialised caller's
  // Needs a record that createFingerImageRecord has cleared or the test has zeroed, otherwise the
  // release would work on the 0xA5 fill.
  ~RecordHolder() { freeFingerImageRecord(&m_record); }
};

// The initial -1 is none of the library's result codes, so a write that never ran cannot pass for
// an expected result.
struct Written {
  int m_rc = -1;
  unsigned char* m_buffer = nullptr;
  size_t m_length = 0;
  ~Written() { free(m_buffer); }
};

// ASSERT_EQ returns from this helper only, not from the calling test. If creation fails, m_rc
// stays -1 and the caller's own check of m_rc stops the test before it reads the buffer.
void createAndWrite(const Inputs& i_in, RecordHolder& io_rec, Written& o_out,
                    int i_target = FIR_TARGET_KEEP) {
  ASSERT_EQ(FIR_OK, createFingerImageRecord(i_in.m_imagePtrs.data(), i_in.m_viewPtrs.data(),
                                            i_in.count(), &io_rec.m_record));
  o_out.m_rc = writeFingerImageRecord(&io_rec.m_record, i_target, &o_out.m_buffer, &o_out.m_length);
}

TEST(FingerImageRecord, ServiceImageGivesTheDocumentedBytes) {
  const Inputs l_in({view(800, 750)});
  RecordHolder l_rec;
  Written l_out;
  createAndWrite(l_in, l_rec, l_out);
  ASSERT_EQ(FIR_OK, l_out.m_rc);
  ASSERT_EQ(600046u, l_out.m_length);
  // Multi-byte fields are big-endian. The record length at offset 8 takes 6 bytes, 00 00 00 09 27
  // EE = 32 + 14 + 800 x 750 = 600046; the view's block length 00 09 27 CE = 600014 includes its
  // own 14-byte header. 01 F4 is 500, 03 20 is 800 and 02 EE is 750.
  const unsigned char l_expected[] = {
      'F', 'I', 'R', 0, '0', '1', '0', 0, 0x00, 0x00, 0x00, 0x09, 0x27, 0xEE, 0x00, 0x00, 0x00,
      0x1F, 0x01, 0x01, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0xF4, 0x08, 0x00, 0x00, 0x00,
      // finger view header
      0x00, 0x09, 0x27, 0xCE, 0x02, 0x01, 0x01, 0xFE, 0x00, 0x03, 0x20, 0x02, 0xEE, 0x00};
  EXPECT_EQ(0, memcmp(l_expected, l_out.m_buffer, sizeof l_expected));
  EXPECT_EQ(0, memcmp(l_in.m_data[0].data(), l_out.m_buffer + 46, 600000));
}

// Layouts checked by the independent reader.
struct LayoutCase {
  const char* m_name;
  std::vector<ViewSpec> m_views;
  unsigned m_level;
  unsigned m_fingers;
  unsigned m_compression;  // written code
  // Needs one entry per view, as does m_numbers, because ReaderAgrees indexes both lists with the
  // position in m_views.
  std::vector<unsigned> m_counts;
  std::vector<unsigned> m_numbers;
};

ViewSpec withResolution(ViewSpec i_spec, uint16_t i_res, uint8_t i_depth) {
  i_spec.m_hres = i_res;
  i_spec.m_vres = i_res;
  i_spec.m_depth = i_depth;
  return i_spec;
}

ViewSpec compressed(uint8_t i_code, uint32_t i_length, uint8_t i_position) {
  ViewSpec l_spec = view(300, 200, i_position);
  l_spec.m_compression = i_code;
  l_spec.m_dataLength = i_length;
  return l_spec;
}

class FingerImageRecordLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FingerImageRecordLayout, ReaderAgrees) {
  const LayoutCase& l_case = GetParam();
  const Inputs l_in(l_case.m_views);
  RecordHolder l_rec;
  Written l_out;
  createAndWrite(l_in, l_rec, l_out);
  ASSERT_EQ(FIR_OK, l_out.m_rc);
  const IsoReading l_read = readIsoRecord(l_out.m_buffer, l_out.m_length);
  ASSERT_TRUE(l_read.m_ok) << l_read.m_error;

  const ViewSpec& l_first = l_case.m_views[0];
  // Comparing whole maps also fails when the reader reports a field too many or too few.
  const std::map<std::string, unsigned long long> l_header = {{"length", l_out.m_length},
                                                              {"device", 0},
                                                              {"level", l_case.m_level},
                                                              {"fingers", l_case.m_fingers},
                                                              {"scale", 1},
                                                              {"hscan", l_first.m_hres},
                                                              {"vscan", l_first.m_vres},
                                                              {"himg", l_first.m_hres},
                                                              {"vimg", l_first.m_vres},
                                                              {"depth", l_first.m_depth},
                                                              {"compression", l_case.m_compression},
                                                              {"reserved", 0}};
  EXPECT_EQ(l_header, l_read.m_header);
  ASSERT_EQ(l_case.m_views.size(), l_read.m_views.size());
  // Adds up the expected size independently of the writer: for TwoViewsOfOneFinger 32 + (14 +
  // 1200) + (14 + 200) = 1460.
  size_t l_total = 32;
  for (size_t l_i = 0; l_i < l_case.m_views.size(); ++l_i) {
    const ViewSpec& l_s = l_case.m_views[l_i];
    const std::vector<unsigned char>& l_data = l_in.m_data[l_i];
    const std::map<std::string, unsigned long long> l_view = {
        {"position", l_s.m_position},
        {"count", l_case.m_counts[l_i]},
        {"number", l_case.m_numbers[l_i]},
        {"quality", l_s.m_quality},
        {"impression", l_s.m_impression},
        {"width", l_s.m_width},
        {"height", l_s.m_height},
        {"reserved", 0},
        {"datalen", l_data.size()},
        {"sum", byteSum(l_data.data(), l_data.size())},
        {"wsum", weightedSum(l_data.data(), l_data.size())}};
    EXPECT_EQ(l_view, l_read.m_views[l_i]) << "view " << l_i;
    l_total += 14 + l_data.size();
  }
  EXPECT_EQ(l_total, l_out.m_length);
}

ViewSpec qualityImpression(ViewSpec i_spec, uint8_t i_quality, uint8_t i_impression) {
  i_spec.m_quality = i_quality;
  i_spec.m_impression = i_impression;
  return i_spec;
}

// InterleavedViews has positions 2, 3, 2, 7: three fingers, with position 2 counted twice and
// numbered 1 and 2 although another finger lies between. The written compression code can differ
// from the description code: JPEG 4 is written as 3 and packed 3 as 1, while WSQ stays 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FingerImageRecordLayout,
    testing::Values(
        LayoutCase{"ServiceSample", {view(800, 750)}, 31, 1, 0, {1}, {1}},
        LayoutCase{"EmptyImage", {view(0, 0)}, 31, 1, 0, {1}, {1}},
        LayoutCase{
            "TwoViewsOfOneFinger", {view(40, 30, 2), view(20, 10, 2)}, 31, 1, 0, {2, 2}, {1, 2}},
        LayoutCase{"TwoFingers", {view(40, 30, 2), view(20, 10, 3)}, 31, 2, 0, {1, 1}, {1, 1}},
        LayoutCase{"InterleavedViews",
                   {view(8, 8, 2), view(9, 9, 3), view(7, 5, 2), view(3, 3, 7)},
                   31,
                   3,
                   0,
                   {2, 1, 2, 1},
                   {1, 1, 2, 1}},
        LayoutCase{"QualityAndImpressionAsGiven",
                   {qualityImpression(view(5, 4, 13), 17, 8)},
                   31,
                   1,
                   0,
                   {1},
                   {1}},
        LayoutCase{"Jpeg", {compressed(4, 123, 1), compressed(4, 0, 6)}, 31, 2, 3, {1, 1}, {1, 1}},
        LayoutCase{"Wsq", {compressed(2, 77, 1)}, 31, 1, 2, {1}, {1}},
        LayoutCase{"BitPacked", {compressed(3, 10, 1)}, 31, 1, 1, {1}, {1}},
        LayoutCase{"Jpeg2000", {compressed(5, 10, 1)}, 31, 1, 4, {1}, {1}},
        LayoutCase{"Png", {compressed(6, 10, 1)}, 31, 1, 5, {1}, {1}},
        LayoutCase{"Level41", {withResolution(view(10, 10), 1000, 8)}, 41, 1, 0, {1}, {1}},
        LayoutCase{"Level20", {withResolution(view(10, 10), 500, 4)}, 20, 1, 0, {1}, {1}},
        LayoutCase{"Level10", {withResolution(view(10, 10), 125, 1)}, 10, 1, 0, {1}, {1}},
        LayoutCase{"Level0", {withResolution(view(10, 10), 100, 8)}, 0, 1, 0, {1}, {1}}),
    [](const testing::TestParamInfo<LayoutCase>& i_info) {
      return std::string(i_info.param.m_name);
    });

TEST(FingerImageRecord, AcquisitionLevelRows) {
  struct Row {
    int m_units;
    uint16_t m_h, m_v;
    uint8_t m_depth;
    uint16_t m_level;
  };
  // The rows sit on and just below the limits. The lower resolution decides, and a level needs its
  // depth as well: 1000 x 999 at 8 bits drops from 41 to 31, and 1000 x 1000 at 7 bits falls past
  // 31, which also wants 8 bits, to 20. With m_units 2 the limits are smaller numbers, such as 394
  // in place of 1000.
  const Row l_rows[] = {{1, 1000, 1000, 8, 41}, {1, 1000, 999, 8, 31}, {1, 1000, 1000, 7, 20},
                        {1, 500, 500, 8, 31},   {1, 500, 500, 4, 20},  {1, 250, 250, 3, 20},
                        {1, 250, 250, 2, 10},   {1, 125, 125, 1, 10},  {1, 125, 124, 8, 0},
                        {1, 125, 125, 0, 0},    {1, 100, 100, 8, 0},   {2, 394, 394, 8, 41},
                        {2, 393, 394, 8, 31},   {2, 197, 197, 8, 31},  {2, 98, 98, 3, 20},
                        {2, 49, 49, 1, 10},     {2, 48, 49, 1, 0}};
  for (const Row& l_r : l_rows)
    EXPECT_EQ(l_r.m_level, imageAcquisitionLevel(l_r.m_units, l_r.m_h, l_r.m_v, l_r.m_depth))
        << "units " << l_r.m_units << " " << l_r.m_h << "x" << l_r.m_v << " depth "
        << int(l_r.m_depth);
}

TEST(FingerImageRecord, TargetCompressionCodes) {
  struct Row {
    bool m_compressedRecord;  // WSQ views, else uncompressed
    int m_target;
    int m_rc;
    int m_byte;  // header compression byte when written
  };
  // Targets are description codes, so 1, 8 and -1 are refused. A compressed record refuses even
  // its own code 2, since an explicit target needs an uncompressed record; 7 keeps the code.
  const Row l_rows[] = {{false, 7, FIR_OK, 0},
                        {false, 0, FIR_OK, 0},
                        {false, 2, FIR_OK, 2},
                        {false, 3, FIR_OK, 1},
                        {false, 4, FIR_OK, 3},
                        {false, 5, FIR_OK, 4},
                        {false, 6, FIR_OK, 5},
                        {false, 1, FIR_ERR_UNSUPPORTED, 0},
                        {false, 8, FIR_ERR_UNSUPPORTED, 0},
                        {false, -1, FIR_ERR_UNSUPPORTED, 0},
                        {true, 7, FIR_OK, 2},
                        {true, 0, FIR_ERR_UNSUPPORTED, 0},
                        {true, 2, FIR_ERR_UNSUPPORTED, 0}};
  for (const Row& l_r : l_rows) {
    SCOPED_TRACE(testing::Message()
                 << "compressed " << l_r.m_compressedRecord << " target " << l_r.m_target);
    const Inputs l_in({l_r.m_compressedRecord ? compressed(2, 50, 1) : view(6, 5)});
    RecordHolder l_rec;
    Written l_out;
    createAndWrite(l_in, l_rec, l_out, l_r.m_target);
    ASSERT_EQ(l_r.m_rc, l_out.m_rc);
    if (l_r.m_rc != FIR_OK) {
      EXPECT_EQ(nullptr, l_out.m_buffer);
      EXPECT_EQ(0u, l_out.m_length);
      continue;
    }
    EXPECT_EQ(l_r.m_byte, l_out.m_buffer[29]);
    // The data stay as they are: only the header byte follows the target.
    ASSERT_EQ(32u + 14u + l_in.m_data[0].size(), l_out.m_length);
    EXPECT_EQ(0, memcmp(l_in.m_data[0].data(), l_out.m_buffer + 46, l_in.m_data[0].size()));
  }
}

const int g_i_allViews = INT_MIN;

// Each refused input: the code, and the record left empty for freeFingerImageRecord.
TEST(FingerImageRecord, CreateRefusals) {
  struct Row {
    const char* m_name;
    std::vector<ViewSpec> m_views;
    // Runs after Inputs has set up its pointers, so a row can null a pointer or falsify a length
    // that ViewSpec cannot express.
    void (*m_mutate)(Inputs&);
    int m_count;  // g_i_allViews: the number of views
    bool m_nullRecord;
    int m_rc;
  };
  auto l_none = [](Inputs&) {};
  const ViewSpec l_v = view(4, 3);
  ViewSpec l_hres = l_v, l_vres = l_v, l_depth = l_v, l_jpeg = compressed(4, 10, 2), l_packed = l_v,
           l_unknown = l_v;
  l_hres.m_hres = 1000;
  l_vres.m_vres = 1000;
  l_depth.m_depth = 4;
  // 1 is the code written for bit-packed data, whose description code is 3; 7 is FIR_TARGET_KEEP,
  // which has a meaning only for the writer. Both specs have length 0 and a null data pointer, so
  // the code is the only reason for refusal.
  l_packed.m_compression = 1;
  l_unknown.m_compression = 7;
  // One finger's view count is a uint8_t, so 255 is the largest and 256 views of one position
  // overflow it. Empty images keep the case small.
  const std::vector<ViewSpec> l_sameFinger(256, view(0, 0));
  // ViewsCheckedInOrder expects the second view's resolution error, not the third view's
  // unsupported mix, so views must be checked one after another. BlockLengthOverflow claims
  // 0xFFFFFFFF bytes, and 14 more do not fit m_blockLength; only 10 bytes exist, so the refusal
  // has to come before any copy.
  const Row l_rows[] = {
      {"NullImageArray",
       {l_v},
       [](Inputs& io) { io.m_imagePtrs.clear(); },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"NullViewArray",
       {l_v},
       [](Inputs& io) { io.m_viewPtrs.clear(); },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"NullRecord", {l_v}, l_none, g_i_allViews, true, FIR_ERR_NULL},
      {"NullFirstImage",
       {l_v},
       [](Inputs& io) { io.m_imagePtrs[0] = nullptr; },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"NullFirstView",
       {l_v},
       [](Inputs& io) { io.m_viewPtrs[0] = nullptr; },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"NoView", {l_v}, l_none, 0, false, FIR_ERR_NULL},
      {"NegativeCount", {l_v}, l_none, -3, false, FIR_ERR_NULL},
      {"NullLaterImage",
       {l_v, l_v},
       [](Inputs& io) { io.m_imagePtrs[1] = nullptr; },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"NullLaterView",
       {l_v, l_v},
       [](Inputs& io) { io.m_viewPtrs[1] = nullptr; },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"NullPixels",
       {l_v},
       [](Inputs& io) { io.m_images[0].imageData = nullptr; },
       g_i_allViews,
       false,
       FIR_ERR_NULL},
      {"BitPackedCode", {l_packed}, l_none, g_i_allViews, false, FIR_ERR_UNSUPPORTED},
      {"UnknownCode", {l_unknown}, l_none, g_i_allViews, false, FIR_ERR_UNSUPPORTED},
      {"MixedCompression", {l_v, l_jpeg}, l_none, g_i_allViews, false, FIR_ERR_UNSUPPORTED},
      {"ViewsCheckedInOrder",
       {l_v, l_hres, l_jpeg},
       l_none,
       g_i_allViews,
       false,
       FIR_ERR_INCONSISTENT},
      {"HorizontalResolution", {l_v, l_hres}, l_none, g_i_allViews, false, FIR_ERR_INCONSISTENT},
      {"VerticalResolution", {l_v, l_vres}, l_none, g_i_allViews, false, FIR_ERR_INCONSISTENT},
      {"PixelDepth", {l_v, l_depth}, l_none, g_i_allViews, false, FIR_ERR_INCONSISTENT},
      {"BlockLengthOverflow",
       {l_jpeg},
       [](Inputs& io) { io.m_images[0].imageDataLength = 0xFFFFFFFFu; },
       g_i_allViews,
       false,
       FIR_ERR_UNSUPPORTED},
      {"ViewCountOverflow", l_sameFinger, l_none, g_i_allViews, false, FIR_ERR_UNSUPPORTED},
  };
  for (const Row& l_r : l_rows) {
    SCOPED_TRACE(l_r.m_name);
    Inputs l_in(l_r.m_views);
    l_r.m_mutate(l_in);
    RecordHolder l_rec;
    const int l_count = l_r.m_count == g_i_allViews ? int(l_r.m_views.size()) : l_r.m_count;
    // After clear() a vector's data() may still be non-null, so cleared arrays are turned into
    // null pointers explicitly.
    const FingerImageDescription* const* l_images =
        l_in.m_imagePtrs.empty() ? nullptr : l_in.m_imagePtrs.data();
    const FingerViewDescription* const* l_views = l_in.m_viewPtrs.empty() ? nullptr
                                                                          : l_in.m_viewPtrs.data();
    EXPECT_EQ(l_r.m_rc, createFingerImageRecord(l_images, l_views, l_count,
                                                l_r.m_nullRecord ? nullptr : &l_rec.m_record));
    // Creation was given no record and could not clear the holder's, which still has the 0xA5
    // fill; zeroing it gives the release below a valid record.
    if (l_r.m_nullRecord) memset(&l_rec.m_record, 0, sizeof l_rec.m_record);
    alloc_failure::arm(-1);
    EXPECT_EQ(FIR_OK, freeFingerImageRecord(&l_rec.m_record));
    alloc_failure::disarm();
    const FingerImageRecord l_empty{};
    // memcmp covers padding too, so the record must be cleared as one block: clearing member by
    // member would leave 0xA5 bytes in the gaps.
    EXPECT_EQ(0, memcmp(&l_empty, &l_rec.m_record, sizeof l_empty));
  }
}

TEST(FingerImageRecord, WriteAndFreeRefusals) {
  const Inputs l_in({view(4, 3)});
  RecordHolder l_rec;
  ASSERT_EQ(FIR_OK, createFingerImageRecord(l_in.m_imagePtrs.data(), l_in.m_viewPtrs.data(), 1,
                                            &l_rec.m_record));
  unsigned char* l_buffer = nullptr;
  size_t l_length = 0;
  EXPECT_EQ(FIR_ERR_NULL, writeFingerImageRecord(nullptr, FIR_TARGET_KEEP, &l_buffer, &l_length));
  EXPECT_EQ(FIR_ERR_NULL,
            writeFingerImageRecord(&l_rec.m_record, FIR_TARGET_KEEP, nullptr, &l_length));
  EXPECT_EQ(FIR_ERR_NULL,
            writeFingerImageRecord(&l_rec.m_record, FIR_TARGET_KEEP, &l_buffer, nullptr));
  EXPECT_EQ(nullptr, l_buffer);

  EXPECT_EQ(FIR_ERR_NULL, freeFingerImageRecord(nullptr));
  EXPECT_EQ(FIR_OK, freeFingerImageRecord(&l_rec.m_record));
  EXPECT_EQ(FIR_OK, freeFingerImageRecord(&l_rec.m_record));  // a freed record is empty
  // A freed record has no view, which the writer reports as FIR_ERR_NULL instead of writing a bare
  // header.
  EXPECT_EQ(FIR_ERR_NULL,
            writeFingerImageRecord(&l_rec.m_record, FIR_TARGET_KEEP, &l_buffer, &l_length));
  EXPECT_EQ(nullptr, l_buffer);
}

TEST(FingerImageRecord, EveryAllocationFailureIsReportedAndReleased) {
  const Inputs l_in({view(10, 10, 2), view(0, 0, 3), view(5, 7, 2)});
  // Fails allocation 0, then 1, and so on, until the index is past the last allocation. With N
  // allocations, runs 0 to N - 1 must fail and run N must succeed, which ends the loop.
  for (int l_fail = 0;; ++l_fail) {
    SCOPED_TRACE(testing::Message() << "failing allocation " << l_fail);
    RecordHolder l_rec;
    unsigned char* l_buffer = nullptr;
    size_t l_length = 0;
    alloc_failure::arm(l_fail);
    int l_rc = createFingerImageRecord(l_in.m_imagePtrs.data(), l_in.m_viewPtrs.data(),
                                       l_in.count(), &l_rec.m_record);
    if (l_rc == FIR_OK)
      l_rc = writeFingerImageRecord(&l_rec.m_record, FIR_TARGET_KEEP, &l_buffer, &l_length);
    // The failing call is counted too, so a run whose allocation i failed has a count of at least
    // i + 1 and cannot be mistaken for the last run.
    const int l_allocations = alloc_failure::count();
    EXPECT_EQ(FIR_OK, freeFingerImageRecord(&l_rec.m_record));
    free(l_buffer);
    // Both releases must come first, because disarm() counts the blocks still live.
    EXPECT_EQ(0u, alloc_failure::disarm());
    if (l_fail >= l_allocations) {
      EXPECT_EQ(FIR_OK, l_rc);
      // Shows that heap calls are really intercepted: without the linker wrapping the count would
      // stay 0 and the first run would end the loop as a success.
      EXPECT_GT(l_fail, 0);
      break;
    }
    EXPECT_EQ(FIR_ERR_ALLOC, l_rc);
    EXPECT_EQ(nullptr, l_buffer);
    EXPECT_EQ(0u, l_length);
  }
}

}  // namespace
