// .slp and raw image files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BDS_ImageCounters.h"
#include "BDS_ImageFile.h"
#include "BDS_ReturnCodes.h"
#include "test_env.h"

namespace {

std::string pathOf(const std::string& i_name) { return dravik_test::processDir() + "/" + i_name; }

// A file that cannot be opened yields an empty vector, which the callers' size or content checks
// then catch.
std::vector<unsigned char> readBytes(const std::string& i_path) {
  std::ifstream l_file(i_path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(l_file), {});
}

void writeBytes(const std::string& i_path, const std::vector<unsigned char>& i_bytes) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a reader opens it. Opening also truncates, so cases can reuse one path.
  std::ofstream(i_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(i_bytes.data()), (std::streamsize)i_bytes.size());
}

// Overwrites four bytes in place, lowest first; the vector must already reach i_at + 4.
void putWord(std::vector<unsigned char>& io_bytes, size_t i_at, uint32_t i_value) {
  for (int l_i = 0; l_i < 4; ++l_i) io_bytes[i_at + l_i] = (unsigned char)(i_value >> (8 * l_i));
}

// A header alone with the given size, followed by i_pixelBytes bytes.
std::vector<unsigned char> slpBytes(uint32_t i_width, uint32_t i_height, size_t i_pixelBytes) {
  // Fields not set below keep the 0x42 filler, the checksum included. That is enough for the
  // reader, which looks only at the dimensions.
  std::vector<unsigned char> l_bytes(60 + i_pixelBytes, 0x42);
  putWord(l_bytes, 0, BDS_IMAGE_MAGIC);
  putWord(l_bytes, 4, 1);
  putWord(l_bytes, 8, i_width);
  putWord(l_bytes, 12, i_height);
  return l_bytes;
}

// Checks each test for leaked pixel buffers. The counters are process-wide, so they are reset
// before a test and must balance after it; a test that reads an image successfully in this process
// has to release its pixels.
class SlpFile : public ::testing::Test {
 protected:
  void SetUp() override { BDS_imageResetCounters(); }
  void TearDown() override {
    BDS_ImageCounters l_counters;
    BDS_imageGetCounters(&l_counters);
    EXPECT_EQ(l_counters.m_allocated, l_counters.m_released);
  }
  // Reads a file that must be refused; the record must end without pixels.
  void expectRefused(const std::string& i_path) {
    BDS_Image l_image{};
    // Starting from a non-null pointer proves that the reader clears the field itself.
    unsigned char l_stale = 0;
    l_image.m_imageData = &l_stale;
    EXPECT_EQ(RC_INVALID_IMAGE_FILE, BDS_ReadFileImage(i_path.c_str(), &l_image));
    EXPECT_EQ(nullptr, l_image.m_imageData);
  }
};

TEST_F(SlpFile, RoundTripKeepsHeaderAndPixels) {
  std::vector<unsigned char> l_pixels(13 * 7);
  // 37 is odd, so the 91 products differ modulo 256 and a shifted or swapped row cannot go
  // unnoticed.
  for (size_t l_i = 0; l_i < l_pixels.size(); ++l_i) l_pixels[l_i] = (unsigned char)(l_i * 37);
  BDS_Image l_image{BDS_IMAGE_MAGIC, 1,    13,         7, BDS_PF_DIRECT,
                    l_pixels.data(), 4711, 0x12345678, {}};
  for (size_t l_i = 0; l_i < sizeof l_image.m_reserved; ++l_i)
    l_image.m_reserved[l_i] = (unsigned char)l_i;
  const std::string l_path = pathOf("round.slp");
  ASSERT_EQ(RC_OK, BDS_WriteFileImage(l_path.c_str(), &l_image));

  const std::vector<unsigned char> l_bytes = readBytes(l_path);
  // 60 header bytes and 91 pixels make 151, with no padding between rows.
  ASSERT_EQ(60u + 13 * 7, l_bytes.size());
  // Spelled out byte by byte, so that an error shared by encoder and decoder cannot hide. Image
  // number 4711 is 0x1267, hence 67 12 at offset 24; the four bytes before it are 0 although the
  // record holds a pointer.
  const unsigned char l_header[32] = {0xBE, 0xBA, 0xEF, 0xBE, 1, 0, 0,    0,    13,   0,   0,
                                      0,    7,    0,    0,    0, 2, 0,    0,    0,    0,   0,
                                      0,    0,    0x67, 0x12, 0, 0, 0x78, 0x56, 0x34, 0x12};
  EXPECT_TRUE(std::equal(l_header, l_header + 32, l_bytes.begin()));
  EXPECT_TRUE(std::equal(l_pixels.begin(), l_pixels.end(), l_bytes.begin() + 60));

  BDS_Image l_read{};
  ASSERT_EQ(RC_OK, BDS_ReadFileImage(l_path.c_str(), &l_read));
  ASSERT_NE(nullptr, l_read.m_imageData);
  // The reader must supply a buffer of its own.
  EXPECT_NE(l_pixels.data(), l_read.m_imageData);
  EXPECT_EQ(BDS_IMAGE_MAGIC, l_read.m_magic);
  EXPECT_EQ(1u, l_read.m_version);
  EXPECT_EQ(13u, l_read.m_width);
  EXPECT_EQ(7u, l_read.m_height);
  EXPECT_EQ(BDS_PF_DIRECT, l_read.m_processingFlags);
  EXPECT_EQ(4711u, l_read.m_imageNumber);
  EXPECT_EQ(0x12345678u, l_read.m_checksum);
  EXPECT_EQ(0, memcmp(l_image.m_reserved, l_read.m_reserved, sizeof l_read.m_reserved));
  EXPECT_EQ(0, memcmp(l_pixels.data(), l_read.m_imageData, l_pixels.size()));
  // The reader does not judge the record; BDS_VerifyImage does.
  EXPECT_EQ(RC_INVALID_IMAGE_CHECKSUM, BDS_VerifyImage(&l_read));
  BDS_imageRelease(l_read.m_imageData);
}

TEST_F(SlpFile, ReadOnlyFileIsAnImage) {
  // Root may write any file, so the read runs as an unprivileged user then.
  char l_folder[] = "/tmp/slp_readonly_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(l_folder));
  // mkdtemp creates the folder for its owner alone; the child's other user must be able to enter
  // it.
  ASSERT_EQ(0, chmod(l_folder, 0755));
  const std::string l_path = std::string(l_folder) + "/readonly.slp";
  writeBytes(l_path, slpBytes(4, 2, 8));
  ASSERT_EQ(0, chmod(l_path.c_str(), 0444));
  // Giving up root cannot be undone in the process, so a child does it and the test process keeps
  // its rights.
  const pid_t l_child = fork();
  ASSERT_GE(l_child, 0);
  if (l_child == 0) {
    // Exit code 2 tells a failed change of user from a failed read, which gives 1.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    BDS_Image l_image{};
    // _exit skips the exit handlers and stream buffers inherited from the test process. The
    // child's allocation counts only in its own copy of the counters, so the balance check is not
    // disturbed.
    _exit(BDS_ReadFileImage(l_path.c_str(), &l_image) == RC_OK && l_image.m_imageData ? 0 : 1);
  }
  int l_status = 0;
  ASSERT_EQ(l_child, waitpid(l_child, &l_status, 0));
  // Cleaned up before the checks, since a failing ASSERT leaves the test at once.
  unlink(l_path.c_str());
  rmdir(l_folder);
  // The exit status means something only after a normal exit, not after a signal.
  ASSERT_TRUE(WIFEXITED(l_status));
  EXPECT_EQ(0, WEXITSTATUS(l_status));
}

TEST_F(SlpFile, SizeLimits) {
  // The limits are inclusive: 2208 x 3000 passes and one more in either direction fails. The huge
  // values would show a size check done in signed arithmetic.
  const struct {
    uint32_t m_width, m_height;
    bool m_accepted;
  } l_cases[] = {
      {2208, 3000, true},      {2209, 3000, false},     {2208, 3001, false},
      {0xFFFFFFFFu, 1, false}, {1, 0x80000000u, false}, {0, 0, true},
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(testing::Message() << l_case.m_width << "x" << l_case.m_height);
    const std::string l_path = pathOf("limits.slp");
    // Refused sizes need only 16 filler bytes, because the reader turns them down before it reads
    // a pixel.
    const size_t l_pixels = l_case.m_accepted ? (size_t)l_case.m_width * l_case.m_height : 16;
    writeBytes(l_path, slpBytes(l_case.m_width, l_case.m_height, l_pixels));
    if (l_case.m_accepted) {
      BDS_Image l_image{};
      EXPECT_EQ(RC_OK, BDS_ReadFileImage(l_path.c_str(), &l_image));
      // This covers 0 x 0 too: an empty image still has a distinct buffer, which must be released.
      EXPECT_NE(nullptr, l_image.m_imageData);
      BDS_imageRelease(l_image.m_imageData);
    } else {
      expectRefused(l_path);
    }
  }
}

TEST_F(SlpFile, DamagedFilesAreRefused) {
  // Each entry stops the reader at another point. 59 bytes are one short of a header; 25 pixel
  // bytes fill two rows of 10 and leave 5 for the third; 39 leave 9 for the fourth.
  const struct {
    const char* m_name;
    std::vector<unsigned char> m_bytes;
  } l_cases[] = {
      {"empty", {}},
      {"short header", std::vector<unsigned char>(59, 0)},
      {"cut in the middle of a row", slpBytes(10, 4, 25)},
      {"last row one byte short", slpBytes(10, 4, 39)},
      {"header only", slpBytes(10, 4, 0)},
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_name);
    const std::string l_path = pathOf("damaged.slp");
    writeBytes(l_path, l_case.m_bytes);
    expectRefused(l_path);
  }
  expectRefused(pathOf("missing.slp"));
  // On Linux, fopen can open a folder for reading, and it is the header read that fails.
  expectRefused(dravik_test::processDir());  // a folder
  BDS_Image l_image{};
  EXPECT_EQ(RC_INVALID_IMAGE_FILE, BDS_ReadFileImage(nullptr, &l_image));
  // Without a record there is nothing to clear, so only the result code can be checked.
  EXPECT_EQ(RC_INVALID_IMAGE_FILE, BDS_ReadFileImage(pathOf("missing.slp").c_str(), nullptr));
}

void* refuseAllocation(size_t) { return nullptr; }

TEST_F(SlpFile, AllocationFailureIsCounted) {
  const std::string l_path = pathOf("alloc.slp");
  // The file itself is valid, so the refused allocation is the only cause of failure.
  writeBytes(l_path, slpBytes(4, 4, 16));
  BDS_imageSetAllocatorHook(refuseAllocation);
  expectRefused(l_path);
  // The hook is global, so it has to go before another test allocates.
  BDS_imageSetAllocatorHook(nullptr);
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  // The failure is counted apart from allocations and releases, which leaves their balance intact.
  EXPECT_EQ(1u, l_counters.m_failed);
}

TEST_F(SlpFile, RawWriterWritesPixelsOnly) {
  std::vector<unsigned char> l_pixels(100 * 20);
  for (size_t l_i = 0; l_i < l_pixels.size(); ++l_i) l_pixels[l_i] = (unsigned char)(l_i ^ 0x5C);
  BDS_Image l_image{};
  l_image.m_width = 100;
  l_image.m_height = 20;
  l_image.m_imageData = l_pixels.data();
  const std::string l_path = pathOf("raw.bin");
  ASSERT_EQ(RC_OK, BDS_WriteRawFileImage(l_path.c_str(), &l_image));
  // Comparing the whole file also proves that there is no header: it must be exactly 2000 bytes
  // long.
  EXPECT_EQ(l_pixels, readBytes(l_path));
}

TEST_F(SlpFile, WritersRefuseWhatTheyCannotWrite) {
  using Writer = int (*)(const char*, const BDS_Image*);
  std::vector<unsigned char> l_pixels(16, 1);
  BDS_Image l_image{};
  l_image.m_width = 4;
  l_image.m_height = 4;
  l_image.m_imageData = l_pixels.data();
  BDS_Image l_noPixels = l_image;
  l_noPixels.m_imageData = nullptr;
  const std::string l_kept = pathOf("kept.slp");
  for (Writer l_writer : {BDS_WriteFileImage, BDS_WriteRawFileImage}) {
    // Written anew for each writer, so both start from an existing file of three bytes.
    writeBytes(l_kept, {1, 2, 3});
    // A record without pixels is refused before the file is touched.
    EXPECT_EQ(RC_INVALID_IMAGE_FILE, l_writer(l_kept.c_str(), &l_noPixels));
    // Still three bytes: the file was not opened for writing, which would have emptied it.
    EXPECT_EQ(3u, readBytes(l_kept).size());
    EXPECT_EQ(RC_INVALID_IMAGE_FILE, l_writer(l_kept.c_str(), nullptr));
    // The folder does not exist, so the open fails although the record is valid.
    EXPECT_EQ(RC_INVALID_IMAGE_FILE, l_writer(pathOf("no/such/folder.slp").c_str(), &l_image));
    EXPECT_EQ(RC_INVALID_IMAGE_FILE, l_writer(nullptr, &l_image));
    // A full device fails when the buffered bytes are flushed: still a failure.
    EXPECT_EQ(RC_INVALID_IMAGE_FILE, l_writer("/dev/full", &l_image));
  }
}

}  // namespace
