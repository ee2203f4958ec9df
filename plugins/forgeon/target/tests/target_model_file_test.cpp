// The target model read from a text file.
#include "CalibrationTarget.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "test_env.h"

namespace {

// Checks the file reader by writing small model files and comparing the stored model before and
// after each load. The built-in model serves both as the source of the text and as the expected
// result, so a correct file must reproduce it exactly. The store is shared by the whole process,
// so each test sets the state it relies on.
struct Model {
  float m_squares[6];
  float m_points[CALIBRATION_TARGET_POINTS][2];
};

Model current() {
  Model l_m;
  EXPECT_EQ(Calibration_GetSquares(l_m.m_squares), 0);
  EXPECT_EQ(Calibration_GetTargetPoints(l_m.m_points), 0);
  return l_m;
}

// Compares bytes, not values within a tolerance. The struct holds only floats, so there is no
// padding to differ.
bool same(const Model& i_a, const Model& i_b) { return memcmp(&i_a, &i_b, sizeof(Model)) == 0; }

// The built-in model written out in millimetres (the model at scale 1 lies about (35, 35)),
// each line through i_line, which may rewrite it.
std::string builtInText(std::string (*i_line)(int, std::string) = nullptr) {
  // Overwrites the shared model, so a caller that needs another scale must take its copy
  // beforehand.
  Calibration_BuildTargetModel(1.0f);
  const Model l_mm = current();
  char l_buf[128];
  std::string l_text;
  // Index -3 is the centre, -2 the big square, -1 the small one, and 0 to 31 are the crosses.
  auto add = [&](int i_index, const char* i_s) {
    l_text += i_line ? i_line(i_index, i_s) : std::string(i_s);
  };
  add(-3, "Centre x=35 y=35\n");
  snprintf(l_buf, sizeof l_buf, "Grand carre: x=%g y=%g cote=%g\n", l_mm.m_squares[0] + 35,
           l_mm.m_squares[1] + 35, l_mm.m_squares[2]);
  add(-2, l_buf);
  snprintf(l_buf, sizeof l_buf, "Petit carre: x=%g y=%g cote=%g\n", l_mm.m_squares[3] + 35,
           l_mm.m_squares[4] + 35, l_mm.m_squares[5]);
  add(-1, l_buf);
  for (int l_i = 0; l_i < CALIBRATION_TARGET_POINTS; ++l_i) {
    snprintf(l_buf, sizeof l_buf, "Croix: x=%g y=%g\n", l_mm.m_points[l_i][0] + 35,
             l_mm.m_points[l_i][1] + 35);
    add(l_i, l_buf);
  }
  return l_text;
}

std::string writeFile(const std::string& i_text) {
  const std::string l_path = dravik_test::processDir() + "/target_model.txt";
  // One path is reused and truncated, so each text must be loaded before the next is written. The
  // temporary stream closes at the end of the statement, which flushes the text.
  std::ofstream(l_path, std::ios::binary | std::ios::trunc) << i_text;
  return l_path;
}

TEST(CalibrationTargetFile, ReadsTheModelAsScanfWould) {
  ASSERT_EQ(Calibration_BuildTargetModel(CALIBRATION_PIXELS_PER_MM), 0);
  // Taken before builtInText() switches the store to scale 1.
  const Model l_builtIn = current();
  const std::string l_text = builtInText();
  struct Case {
    const char* m_name;
    std::string m_text;
    int m_result;
  } const kCases[] = {
      {"the built-in model", l_text, 0},
      {"CRLF, tabs, no blank after the colon, text after the last cross",
       builtInText([](int i, std::string s) {
         // The centre line has no colon and only gets the new line end.
         const size_t l_colon = s.find(": ");
         if (l_colon != std::string::npos) s.replace(l_colon, 2, i % 2 ? ":" : ":\t\t");
         s.replace(s.size() - 1, 1, "\r\n");
         return s;
       }) + "end\n",
       0},
      {"signs and exponents", builtInText([](int i, std::string s) {
         // Also drops the line end: a blank in the form accepts no white space at all, so the next
         // line may follow directly.
         return i == -3 ? std::string("Centre x=+3.5e1 y=350E-1") : s;
       }),
       0},
      {"no line end at the end", l_text.substr(0, l_text.size() - 1), 0},
      {"31 crosses", l_text.substr(0, l_text.rfind("Croix")), -2},
      {"empty", "", -2},
      {"a blank before '='", builtInText([](int i, std::string s) {
         // The values are those of cross 4, so only the blank can cause the refusal.
         return i == 4 ? std::string("Croix: x =70 y=0\n") : s;
       }),
       -2},
      {"the squares swapped", builtInText([](int i, std::string s) {
         return i == -2   ? std::string("Petit carre: x=5 y=60 cote=5\n")
                : i == -1 ? std::string("Grand carre: x=47 y=15 cote=8\n")
                          : s;
       }),
       -2},
      {"an accent", builtInText([](int i, std::string s) {
         return i == -2 ? std::string("Grand carr\xc3\xa9: x=47 y=15 cote=8\n") : s;
       }),
       -2},
      {"nan", builtInText([](int i, std::string s) {
         // The number parser accepts "nan" and "inf" as text; the finite check after it refuses
         // them.
         return i == 7 ? std::string("Croix: x=nan y=13\n") : s;
       }),
       -2},
      {"inf", builtInText([](int i, std::string s) {
         return i == -3 ? std::string("Centre x=inf y=35\n") : s;
       }),
       -2},
      {"beyond single precision", builtInText([](int i, std::string s) {
         // Above the largest float, about 3.4e38, so parsing itself fails.
         return i == 0 ? std::string("Croix: x=1e39 y=0\n") : s;
       }),
       -2},
      {"a value scaled beyond single precision", builtInText([](int i, std::string s) {
         // Fits a float, but times 19.7 it becomes infinite and is caught by the check after
         // scaling.
         return i == 0 ? std::string("Croix: x=3e38 y=0\n") : s;
       }),
       -2},
      {"a missing number", builtInText([](int i, std::string s) {
         // The parser skips the blank and meets "y" where a number must start.
         return i == 31 ? std::string("Croix: x= y=70\n") : s;
       }),
       -2},
      {"a zero byte", builtInText([](int i, std::string s) {
         // The length of 18 is given because a plain C string would end at the zero byte.
         return i == 9 ? std::string("Croix: x=57\0 y=13\n", 18) : s;
       }),
       -2},
      {"longer than the limit", l_text + std::string(CALIBRATION_MODEL_FILE_MAX, ' '), -2},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    // Scale 1 differs from the scale loaded below, so a load that stored nothing and a failure
    // that stored something both show.
    ASSERT_EQ(Calibration_BuildTargetModel(1.0f), 0);  // something else in the store
    const Model l_before = current();
    EXPECT_EQ(Calibration_LoadTargetModel(writeFile(k.m_text).c_str(), CALIBRATION_PIXELS_PER_MM),
              k.m_result);
    EXPECT_TRUE(same(current(), k.m_result == 0 ? l_builtIn : l_before));
  }
}

// Uses a centre with unequal coordinates, so mixing up x and y would show.
TEST(CalibrationTargetFile, ScalesAboutTheCentreOfTheFile) {
  std::string l_text =
      "Centre x=10 y=20\nGrand carre: x=12 y=22 cote=4\n"
      "Petit carre: x=8 y=16 cote=2\n";
  for (int l_i = 0; l_i < CALIBRATION_TARGET_POINTS; ++l_i)
    l_text += "Croix: x=" + std::to_string(l_i) + " y=" + std::to_string(2 * l_i) + "\n";
  ASSERT_EQ(Calibration_LoadTargetModel(writeFile(l_text).c_str(), 2.0f), 0);
  const Model l_m = current();
  // The big square's x is (12 - 10) * 2 = 4, the small one's y is (16 - 20) * 2 = -8, and the
  // sides only double.
  const float l_squares[6] = {4.0f, 4.0f, 8.0f, -4.0f, -8.0f, 4.0f};
  for (int l_i = 0; l_i < 6; ++l_i) EXPECT_EQ(l_m.m_squares[l_i], l_squares[l_i]) << l_i;
  for (int l_i = 0; l_i < CALIBRATION_TARGET_POINTS; ++l_i) {
    EXPECT_EQ(l_m.m_points[l_i][0], 2.0f * l_i - 20.0f);
    EXPECT_EQ(l_m.m_points[l_i][1], 4.0f * l_i - 40.0f);
  }
  // Leaves the built-in model in the store for whatever runs next in this process.
  ASSERT_EQ(Calibration_BuildTargetModel(CALIBRATION_PIXELS_PER_MM), 0);
}

// The absent file fails to open, while the directory and the FIFO are refused by the file type
// check.
TEST(CalibrationTargetFile, OnlyARegularFileIsRead) {
  const std::string l_dir = dravik_test::processDir();
  const std::string l_fifo = l_dir + "/model.fifo";
  ASSERT_EQ(mkfifo(l_fifo.c_str(), 0600), 0);
  // The FIFO has no writer: refused at once instead of waiting for one.
  for (const std::string& l_path : {l_dir + "/absent.txt", l_dir, l_fifo})
    EXPECT_EQ(Calibration_LoadTargetModel(l_path.c_str(), CALIBRATION_PIXELS_PER_MM), -1) << l_path;
  EXPECT_EQ(Calibration_LoadTargetModel(nullptr, CALIBRATION_PIXELS_PER_MM), -1);
  // mkfifo fails on an existing path, so a leftover would break a repeated run in the same
  // directory.
  remove(l_fifo.c_str());
}

}  // namespace
