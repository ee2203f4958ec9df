// dravik_embed: the bytes of a file generated at build time, linked into a library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

const unsigned char* embeddedProbe(size_t* o_size);

namespace {

TEST(Embed, TheLibraryCarriesTheGeneratedFileByteForByte) {
  size_t l_size = 0;
  const unsigned char* l_bytes = embeddedProbe(&l_size);
  ASSERT_EQ(l_size, 70001u);
  EXPECT_EQ(std::memcmp(l_bytes, "EMBED", 5), 0);
  for (size_t l_i = 5; l_i < l_size; ++l_i) {
    ASSERT_EQ(l_bytes[l_i], static_cast<unsigned char>((l_i * 7) % 256)) << l_i;
  }
  EXPECT_EQ(l_bytes[l_size], 0) << "a zero byte follows, so a text resource reads as a C string";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(l_bytes) % 16, 0u);
}

}  // namespace
