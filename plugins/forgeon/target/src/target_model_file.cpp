// The target model read from a text file, as scanf would read its five forms.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <vector>

#include "CalibrationTarget.h"
#include "target_model_store.h"

namespace {

const int kRead = -1;
const int kMalformed = -2;

bool isBlank(char i_c) {
  return i_c == ' ' || i_c == '\t' || i_c == '\n' || i_c == '\v' || i_c == '\f' || i_c == '\r';
}

// Reads up to CALIBRATION_MODEL_FILE_MAX + 1 bytes of a regular file.
int readFile(const char* i_path, std::vector<char>* o_text) {
  // O_NONBLOCK: a FIFO at the path must not wait for a writer before the type check.
  const int l_fd = open(i_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (l_fd < 0) return kRead;
  struct stat l_st;
  if (fstat(l_fd, &l_st) != 0 || !S_ISREG(l_st.st_mode)) {
    close(l_fd);
    return kRead;
  }
  o_text->resize(CALIBRATION_MODEL_FILE_MAX + 1);
  size_t l_size = 0;
  while (l_size < o_text->size()) {
    const ssize_t l_n = read(l_fd, o_text->data() + l_size, o_text->size() - l_size);
    if (l_n < 0 && errno == EINTR) continue;
    if (l_n < 0) {
      close(l_fd);
      return kRead;
    }
    if (l_n == 0) break;
    l_size += (size_t)l_n;
  }
  close(l_fd);
  o_text->resize(l_size);
  return l_size > CALIBRATION_MODEL_FILE_MAX ? kMalformed : 0;
}

// The text from m_at to m_end, matched form by form.
struct Reader {
  const char* m_at;
  const char* m_end;

  void skipBlanks() {
    while (m_at < m_end && isBlank(*m_at)) ++m_at;
  }

  // Blanks, an optional sign and a finite decimal number.
  bool number(float* o_value) {
    skipBlanks();
    const char* l_start = m_at;
    if (l_start < m_end && *l_start == '+' && l_start + 1 < m_end && l_start[1] != '-') ++l_start;
    const std::from_chars_result l_r = std::from_chars(l_start, m_end, *o_value);
    if (l_r.ec != std::errc() || !isfinite(*o_value)) return false;
    m_at = l_r.ptr;
    return true;
  }

  // One form: a blank matches any white space, "%f" a number, any other character itself.
  bool form(const char* i_form, float* o_values) {
    for (const char* l_f = i_form; *l_f; ++l_f) {
      if (isBlank(*l_f)) {
        skipBlanks();
      } else if (l_f[0] == '%' && l_f[1] == 'f') {
        if (!number(o_values++)) return false;
        ++l_f;
      } else {
        if (m_at == m_end || *m_at != *l_f) return false;
        ++m_at;
      }
    }
    return true;
  }
};

bool allFinite(const float* i_values, int i_count) {
  for (int l_i = 0; l_i < i_count; ++l_i)
    if (!isfinite(i_values[l_i])) return false;
  return true;
}

}  // namespace

int Calibration_LoadTargetModel(const char* i_path, float i_pixelsPerMm) {
  if (i_path == nullptr) return kRead;
  std::vector<char> l_text;
  const int l_read = readFile(i_path, &l_text);
  if (l_read != 0) return l_read;
  Reader l_reader = {l_text.data(), l_text.data() + l_text.size()};
  float l_centre[2], l_big[3], l_small[3], l_crosses[CALIBRATION_TARGET_POINTS][2];
  if (!l_reader.form("Centre x=%f y=%f\n", l_centre) ||
      !l_reader.form("Grand carre: x=%f y=%f cote=%f\n", l_big) ||
      !l_reader.form("Petit carre: x=%f y=%f cote=%f\n", l_small))
    return kMalformed;
  for (int l_i = 0; l_i < CALIBRATION_TARGET_POINTS; ++l_i)
    if (!l_reader.form("Croix: x=%f y=%f\n", l_crosses[l_i])) return kMalformed;

  const float l_cx = l_centre[0] * i_pixelsPerMm, l_cy = l_centre[1] * i_pixelsPerMm;
  float l_squares[6], l_points[CALIBRATION_TARGET_POINTS][2];
  const float* const l_found[2] = {l_big, l_small};
  for (int l_s = 0; l_s < 2; ++l_s) {
    l_squares[3 * l_s] = l_found[l_s][0] * i_pixelsPerMm - l_cx;
    l_squares[3 * l_s + 1] = l_found[l_s][1] * i_pixelsPerMm - l_cy;
    l_squares[3 * l_s + 2] = l_found[l_s][2] * i_pixelsPerMm;
  }
  for (int l_i = 0; l_i < CALIBRATION_TARGET_POINTS; ++l_i) {
    l_points[l_i][0] = l_crosses[l_i][0] * i_pixelsPerMm - l_cx;
    l_points[l_i][1] = l_crosses[l_i][1] * i_pixelsPerMm - l_cy;
  }
  // A scale or values that overflow single precision are no model.
  if (!allFinite(l_squares, 6) || !allFinite(&l_points[0][0], 2 * CALIBRATION_TARGET_POINTS))
    return kMalformed;
  Calibration_StoreTargetModel(l_squares, l_points);
  return 0;
}
