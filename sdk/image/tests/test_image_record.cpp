// Checksum, seal and verification of the image record.
#include <gtest/gtest.h>

#include <vector>

#include "BDS_ImageFile.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKImage.h"

namespace {

// The record borrows the vector's storage, so the vector must outlive it and not be resized.
// Magic, version and checksum stay 0, which leaves the record unsealed.
BDS_Image imageOf(std::vector<unsigned char>& io_pixels, uint32_t i_width, uint32_t i_height) {
  BDS_Image l_image{};
  l_image.m_width = i_width;
  l_image.m_height = i_height;
  l_image.m_imageData = io_pixels.data();
  return l_image;
}

TEST(ImageChecksum, WholeLittleEndianWordsOnly) {
  // The cases share this buffer; their dimensions decide how much of it counts. For 7 x 2, 14 / 4
  // gives three words, so 0x99 and 0x88 take no part.
  std::vector<unsigned char> l_pixels = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30,
                                         0x40, 0xAA, 0xBB, 0xCC, 0xDD, 0x99, 0x88};
  const struct {
    uint32_t m_width, m_height, m_expected;
  } l_cases[] = {
      {3, 1, 0},                                        // fewer than four bytes
      {5, 1, 0x04030201u},                              // the fifth byte takes no part
      {4, 2, 0x04030201u ^ 0x40302010u},                // two words
      {2, 6, 0x04030201u ^ 0x40302010u ^ 0xDDCCBBAAu},  // an odd number of words
      {7, 2, 0x04030201u ^ 0x40302010u ^ 0xDDCCBBAAu},  // 14 bytes: three words
      {0, 9, 0},
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(testing::Message() << l_case.m_width << "x" << l_case.m_height);
    const BDS_Image l_image = imageOf(l_pixels, l_case.m_width, l_case.m_height);
    EXPECT_EQ(l_case.m_expected, BDS_ComputeImageChecksum(&l_image));
  }
  // A size without pixels must give 0 rather than a read through the null pointer.
  BDS_Image l_none{};
  l_none.m_width = 100;
  l_none.m_height = 100;
  EXPECT_EQ(0u, BDS_ComputeImageChecksum(&l_none));
}

TEST(ImageChecksum, LargeImageMatchesWordByWordXor) {
  // The three extra bytes lie beyond the image and belong to no word of it.
  std::vector<unsigned char> l_pixels(2208 * 3000 + 3);
  for (size_t l_i = 0; l_i < l_pixels.size(); ++l_i) l_pixels[l_i] = (unsigned char)(l_i * 131 + 7);
  const BDS_Image l_image = imageOf(l_pixels, 2208, 3000);
  uint32_t l_expected = 0;
  // The expected value is built from single bytes, one 32-bit word at a time, so it relies neither
  // on the host's byte order nor on the 64-bit folding under test.
  for (size_t l_i = 0; l_i + 4 <= 2208u * 3000u; l_i += 4)
    l_expected ^= (uint32_t)l_pixels[l_i] | (uint32_t)l_pixels[l_i + 1] << 8 |
                  (uint32_t)l_pixels[l_i + 2] << 16 | (uint32_t)l_pixels[l_i + 3] << 24;
  EXPECT_EQ(l_expected, BDS_ComputeImageChecksum(&l_image));
}

TEST(ImageSeal, FinalizeSetsOnlyTheSealFields) {
  std::vector<unsigned char> l_pixels(64, 0x5A);
  // Sixteen equal words would cancel to 0. This byte turns the checksum into 0x5A ^ 0x01 = 0x5B,
  // which a field left at 0 cannot match.
  l_pixels[0] = 1;
  for (int l_noChecksum : {0, 1}) {
    BDS_Image l_image = imageOf(l_pixels, 8, 8);
    l_image.m_processingFlags = BDS_PF_DETECTED | BDS_PF_NORMALIZED;
    l_image.m_imageNumber = 321;
    // A non-zero fill shows that sealing really clears the reserved bytes.
    for (unsigned char& l_byte : l_image.m_reserved) l_byte = 0xEE;
    EXPECT_EQ(0, BDS_FinalizeImage(&l_image, l_noChecksum));
    EXPECT_EQ(BDS_IMAGE_MAGIC, l_image.m_magic);
    EXPECT_EQ(BDS_IMAGE_VERSION, l_image.m_version);
    EXPECT_EQ(l_noChecksum ? BDS_IMAGE_NO_CHECKSUM : BDS_ComputeImageChecksum(&l_image),
              l_image.m_checksum);
    EXPECT_EQ(8u, l_image.m_width);
    EXPECT_EQ(8u, l_image.m_height);
    EXPECT_EQ(BDS_PF_DETECTED | BDS_PF_NORMALIZED, l_image.m_processingFlags);
    EXPECT_EQ(321u, l_image.m_imageNumber);
    EXPECT_EQ(l_pixels.data(), l_image.m_imageData);
    for (unsigned char l_byte : l_image.m_reserved) EXPECT_EQ(0, l_byte);
  }
}

TEST(ImageSeal, VerifyReportsTheFirstFailingCheck) {
  std::vector<unsigned char> l_pixels(40, 0x33);
  // Ten equal words would cancel to 0; the changed byte 5 leaves 0x33 ^ 0x77 = 0x44 in the second
  // byte, so the checksum is 0x4400.
  l_pixels[5] = 0x77;
  BDS_Image l_sealed = imageOf(l_pixels, 10, 4);
  BDS_FinalizeImage(&l_sealed, 0);
  const uint32_t l_good = l_sealed.m_checksum;
  // Several rows break more than one field at once, so the expected code shows which check comes
  // first: version 2 with a wrong checksum must report the version.
  const struct {
    const char* m_name;
    uint32_t m_magic, m_version, m_checksum;
    bool m_pixels;
    int m_expected;
  } l_cases[] = {
      {"sealed", BDS_IMAGE_MAGIC, 1, l_good, true, RC_OK},
      {"no checksum", BDS_IMAGE_MAGIC, 1, BDS_IMAGE_NO_CHECKSUM, true, RC_OK},
      {"wrong checksum", BDS_IMAGE_MAGIC, 1, l_good ^ 1, true, RC_INVALID_IMAGE_CHECKSUM},
      {"version 2, checksum wrong too", BDS_IMAGE_MAGIC, 2, l_good ^ 1, true,
       RC_INVALID_IMAGE_VERSION},
      {"magic first", 0xBEEFBABF, 2, l_good ^ 1, true, RC_INVALID_IMAGE_MAGIC},
      {"unsealed", 0, 0, 0, true, RC_INVALID_IMAGE_MAGIC},
      {"no pixels", BDS_IMAGE_MAGIC, 1, BDS_IMAGE_NO_CHECKSUM, false, RC_INVALID_IMAGE_CHECKSUM},
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_name);
    // A fresh copy for each row keeps one row's damage out of the next. The copy is shallow and
    // shares the pixels.
    BDS_Image l_image = l_sealed;
    l_image.m_magic = l_case.m_magic;
    l_image.m_version = l_case.m_version;
    l_image.m_checksum = l_case.m_checksum;
    if (!l_case.m_pixels) l_image.m_imageData = nullptr;
    EXPECT_EQ(l_case.m_expected, BDS_VerifyImage(&l_image));
  }
  EXPECT_EQ(RC_INVALID_IMAGE_MAGIC, BDS_VerifyImage(nullptr));
  // A frame sealed without checksum passes whatever its pixels become.
  BDS_Image l_live = imageOf(l_pixels, 10, 4);
  BDS_FinalizeImage(&l_live, 1);
  // l_live and l_sealed borrow the same vector, so this one change reaches both. The sum moves
  // from 0x4400 to 0x44FF: the frame without checksum still passes, the sealed one no longer does.
  l_pixels[0] ^= 0xFF;
  EXPECT_EQ(RC_OK, BDS_VerifyImage(&l_live));
  EXPECT_EQ(RC_INVALID_IMAGE_CHECKSUM, BDS_VerifyImage(&l_sealed));
}

}  // namespace
