// The uniformity reference, the embedded artificial image and the raw crops.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <vector>

#include "BDS_ImageCounters.h"
#include "BDS_ImageFile.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCalibration.h"
#include "BDS_SDKImage.h"

namespace {
// Every field not given stays zero. Without i_pixels the record is an empty destination such as
// the crops require.
BDS_Image record(uint32_t i_width, uint32_t i_height, unsigned char* i_pixels = nullptr) {
  BDS_Image l_image;
  memset(&l_image, 0, sizeof l_image);
  l_image.m_width = i_width;
  l_image.m_height = i_height;
  l_image.m_imageData = i_pixels;
  return l_image;
}

// The file is shared by the tests below, so they remove it first where their outcome depends on
// its absence.
std::string referencePath() {
  char l_path[512];
  EXPECT_EQ(BDS_imageTempPath("UniformityReference", l_path, sizeof l_path), 0);
  return l_path;
}

TEST(RawCrop, WindowsOutsideTheSourceOrBadRecordsAreRefused) {
  std::vector<unsigned char> l_pixels(10 * 8);
  // The 80 values are all different, so a pixel taken from the wrong row or column shows up.
  for (size_t i = 0; i < l_pixels.size(); i++) l_pixels[i] = static_cast<unsigned char>(i);
  const BDS_Image l_source = record(10, 8, l_pixels.data());
  unsigned char l_taken = 0;
  // The first window ends exactly at the bottom right corner (5 + 3 = 8 rows, 6 + 4 = 10 columns);
  // one row or column further is refused. Top 0x7FFFFFFF would overflow a 32-bit signed sum, and
  // the product of the last case's sides, 2^62, would be 0 in 32 bits.
  struct Case {
    uint32_t m_width, m_height;
    int m_top, m_left;
    int m_result;
  } l_cases[] = {
      {4, 3, 5, 6, 0},
      {10, 8, 0, 0, 0},
      {0, 3, 0, 0, -4},
      {4, 0, 0, 0, -4},
      {4, 3, 6, 0, -4},
      {4, 3, 0, 7, -4},
      {4, 3, -1, 0, -4},
      {4, 3, 0, -1, -4},
      {11, 1, 0, 0, -4},
      {4, 3, 0x7FFFFFFF, 0, -4},
      {0x80000000u, 0x80000000u, 0, 0, -4},
  };
  for (const Case& l_case : l_cases) {
    BDS_Image l_window = record(l_case.m_width, l_case.m_height);
    EXPECT_EQ(CropRawImage(&l_source, &l_window, l_case.m_top, l_case.m_left), l_case.m_result)
        << l_case.m_width << "x" << l_case.m_height << " at " << l_case.m_top << ","
        << l_case.m_left;
    if (l_case.m_result != 0) {
      // A refused crop must leave the destination without pixels, so there is nothing to release.
      EXPECT_EQ(l_window.m_imageData, nullptr);
      continue;
    }
    for (uint32_t y = 0; y < l_case.m_height; y++)
      for (uint32_t x = 0; x < l_case.m_width; x++)
        ASSERT_EQ(l_window.m_imageData[y * l_case.m_width + x],
                  l_pixels[(l_case.m_top + y) * 10 + l_case.m_left + x]);
    BDS_imageRelease(l_window.m_imageData);
  }
  BDS_Image l_window = record(2, 2);
  const BDS_Image l_noPixels = record(10, 8);
  EXPECT_EQ(CropRawImage(nullptr, &l_window, 0, 0), -1);
  EXPECT_EQ(CropRawImage(&l_noPixels, &l_window, 0, 0), -1);
  EXPECT_EQ(CropRawImage(&l_source, nullptr, 0, 0), -1);
  // A destination that already has pixels is refused, and l_taken only provides a non-null address
  // for that.
  BDS_Image l_filled = record(2, 2, &l_taken);
  EXPECT_EQ(CropRawImage(&l_source, &l_filled, 0, 0), -1);
  // The left corner would be (10 - 12) / 2 = -1.
  BDS_Image l_larger = record(12, 2);
  EXPECT_EQ(CenterCropRawImage(&l_larger, &l_source), -4);
}

// Neighbours in a row may differ by one grey level at most, so the field has no visible edge along
// its rows.
TEST(ArtificialImage, IsASmoothBrightFieldThatCentreCropsToTheOutputWindow) {
  BDS_Image l_resource;
  ASSERT_EQ(BDS_LoadUniformityResource(&l_resource), 0);
  ASSERT_EQ(l_resource.m_width, 2000u);
  ASSERT_EQ(l_resource.m_height, 3000u);
  EXPECT_EQ(l_resource.m_magic, BDS_IMAGE_MAGIC);
  int l_lowest = 255, l_highest = 0, l_step = 0;
  for (uint32_t y = 0; y < 3000; y++)
    for (uint32_t x = 0; x < 2000; x++) {
      const int l_value = l_resource.m_imageData[y * 2000 + x];
      l_lowest = std::min(l_lowest, l_value);
      l_highest = std::max(l_highest, l_value);
      if (x > 0) l_step = std::max(l_step, abs(l_value - l_resource.m_imageData[y * 2000 + x - 1]));
    }
  EXPECT_GE(l_lowest, 200);
  EXPECT_LE(l_step, 1);
  // The centred window starts at row (3000 - 1500) / 2 = 750 and column (2000 - 1600) / 2 = 200,
  // the offsets used in the comparison below. The odd strides 7 and 5 sample the window instead of
  // checking all 2.4 million pixels.
  BDS_Image l_window = record(1600, 1500);
  ASSERT_EQ(CenterCropRawImage(&l_window, &l_resource), 0);
  for (uint32_t y = 0; y < 1500; y += 7)
    for (uint32_t x = 0; x < 1600; x += 5)
      ASSERT_EQ(l_window.m_imageData[y * 1600 + x],
                l_resource.m_imageData[(750 + y) * 2000 + 200 + x]);
  BDS_imageRelease(l_window.m_imageData);
}

TEST(ArtificialImage, ResourceShorterThanItsHeaderSaysIsRefused) {
  BDS_Image l_resource;
  ASSERT_EQ(BDS_LoadUniformityResource(&l_resource), 0);
  // Room for a 60-byte header and 16 pixels, far fewer than the 6,000,000 that the copied header
  // announces.
  std::vector<unsigned char> l_bytes(60 + 16);
  // The decoded pixel pointer lies just behind the header inside the resource, so 60 bytes back is
  // the header's start.
  memcpy(l_bytes.data(), l_resource.m_imageData - 60, 60);  // the 2000 x 3000 header
  BDS_Image l_image;
  EXPECT_EQ(BDS_DecodeUniformityResource(l_bytes.data(), l_bytes.size(), &l_image), -5);
  // One byte less than a header is refused before any field is decoded.
  EXPECT_EQ(BDS_DecodeUniformityResource(l_bytes.data(), 59, &l_image), -5);
  EXPECT_EQ(BDS_DecodeUniformityResource(l_bytes.data(), l_bytes.size(), nullptr), -1);
  // A 4 x 4 header fits.
  l_bytes[8] = 4;
  // Each dimension takes four bytes, lowest first, so clearing the upper three leaves 4. The 4 x 4
  // pixels then fill the 16 bytes exactly, the largest size that passes.
  l_bytes[9] = l_bytes[10] = l_bytes[11] = 0;
  l_bytes[12] = 4;
  l_bytes[13] = l_bytes[14] = l_bytes[15] = 0;
  EXPECT_EQ(BDS_DecodeUniformityResource(l_bytes.data(), l_bytes.size(), &l_image), 0);
  // The pixels are not copied: the image points into l_bytes, must not outlive it and is not
  // released.
  EXPECT_EQ(l_image.m_imageData, l_bytes.data() + 60);
}

TEST(UniformityReference, FileIsFoundOnlyAtTheAskedSize) {
  // A file left by an earlier test would turn the expected -1 into another result.
  unlink(referencePath().c_str());
  BDS_Image l_reference = record(0, 0);
  EXPECT_EQ(GetUniformityReferenceImage(64, 48, &l_reference), -1);
  EXPECT_EQ(GetUniformityReferenceImage(0, 48, &l_reference), -4);
  EXPECT_EQ(GetUniformityReferenceImage(64, 48, nullptr), -4);

  // The artificial image, cropped, becomes the reference file.
  ASSERT_EQ(LoadUniformityImage(64, 48, &l_reference), 0);
  ASSERT_NE(l_reference.m_imageData, nullptr);
  EXPECT_EQ(l_reference.m_width, 64u);
  struct stat l_file;
  ASSERT_EQ(stat(referencePath().c_str(), &l_file), 0);
  EXPECT_EQ(l_file.st_size, 60 + 64 * 48);

  BDS_Image l_read = record(0, 0);
  EXPECT_EQ(GetUniformityReferenceImage(64, 40, &l_read), -2);
  // The record is assigned only on success, so a file of another size leaves it empty.
  EXPECT_EQ(l_read.m_imageData, nullptr);
  ASSERT_EQ(GetUniformityReferenceImage(64, 48, &l_read), 0);
  // What comes back from the file is the cropped image, in a buffer separate from l_reference's;
  // both are released at the end.
  EXPECT_EQ(memcmp(l_read.m_imageData, l_reference.m_imageData, 64 * 48), 0);

  // An update of the same size keeps the record, with the source's pixels and checksum.
  std::vector<unsigned char> l_bright(64 * 48, 240);
  BDS_Image l_same = record(64, 48, l_bright.data());
  // Gives the source a checksum that fits its pixels, which the update copies along with them.
  BDS_FinalizeImage(&l_same, 0);
  // At an equal size the update overwrites the existing buffer, so the pointer must stay the same.
  unsigned char* l_kept = l_read.m_imageData;
  EXPECT_EQ(UpdateUniformityReference(&l_read, &l_same), 0);
  EXPECT_EQ(l_read.m_imageData, l_kept);
  // Verification would fail had the record kept the checksum of its former pixels.
  EXPECT_EQ(BDS_VerifyImage(&l_read), RC_OK);

  // An update of another size replaces the record and the file.
  std::vector<unsigned char> l_grey(32 * 16, 200);
  const BDS_Image l_source = record(32, 16, l_grey.data());
  // The sizes differ, so the update releases the old buffer and l_kept is no longer valid from
  // here on.
  EXPECT_EQ(UpdateUniformityReference(&l_read, &l_source), 0);
  EXPECT_EQ(l_read.m_width, 32u);
  BDS_imageRelease(l_read.m_imageData);
  // Starting from an empty record makes the next checks see the file's content, not what the
  // update left in memory.
  l_read = record(0, 0);
  ASSERT_EQ(GetUniformityReferenceImage(32, 16, &l_read), 0);
  EXPECT_EQ(l_read.m_imageData[100], 200);
  // A null source is refused before the record is touched, so l_read still owns its pixels for the
  // release below.
  EXPECT_EQ(UpdateUniformityReference(&l_read, nullptr), -1);
  BDS_imageRelease(l_read.m_imageData);
  BDS_imageRelease(l_reference.m_imageData);
}

// Writing the reference must replace a symbolic link found at its path, not write through it into
// the link's target.
TEST(UniformityReference, ReferenceLinkPlantedInTheTemporaryFolderIsNotFollowed) {
  const std::string l_path = referencePath();
  const std::string l_target = l_path + ".target";
  // symlink fails when the path already exists, so an earlier reference file has to go first.
  unlink(l_path.c_str());
  {
    FILE* l_file = fopen(l_target.c_str(), "w");
    ASSERT_NE(l_file, nullptr);
    fputs("keep", l_file);
    fclose(l_file);
  }
  ASSERT_EQ(symlink(l_target.c_str(), l_path.c_str()), 0);
  BDS_Image l_reference = record(0, 0);
  ASSERT_EQ(LoadUniformityImage(16, 8, &l_reference), 0);
  struct stat l_stat;
  // lstat describes the path itself, where stat would follow a link and hide that it was still
  // there.
  ASSERT_EQ(lstat(l_path.c_str(), &l_stat), 0);
  EXPECT_FALSE(S_ISLNK(l_stat.st_mode));
  ASSERT_EQ(stat(l_target.c_str(), &l_stat), 0);
  // The target still has the four bytes of "keep"; a reference written through the link would have
  // made it 60 + 16 * 8 = 188 bytes.
  EXPECT_EQ(l_stat.st_size, 4);
  BDS_imageRelease(l_reference.m_imageData);
}
}  // namespace
