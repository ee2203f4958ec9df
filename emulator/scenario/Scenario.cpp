/*
 * Turns scenario text into a list of scanner configurations with their timelines. LoadScenario
 * reads a file of limited size and hands the text to ParseScenario, which strips comments and
 * blanks, opens an entry at each [scanner] line and passes every key and value to applyKey for the
 * latest entry. Scene values go on to parseScene, which appends a timeline step. One bad line
 * fails the whole text: the list is emptied, the line is reported on stderr and -1 is returned.
 */
#include "Scenario.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

namespace dravik_emulator {

namespace {

const size_t kMaxScenarioBytes = 1 << 20;

// Text made only of blanks gives an empty string, which ParseScenario relies on to skip such
// lines.
std::string trim(const std::string& i_text) {
  const size_t l_begin = i_text.find_first_not_of(" \t\r\n");
  if (l_begin == std::string::npos) return std::string();
  const size_t l_end = i_text.find_last_not_of(" \t\r\n");
  return i_text.substr(l_begin, l_end - l_begin + 1);
}

// Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 010 means 8. A leading
// minus is refused beforehand because strtoul would wrap it to a large positive number. On failure
// *o_value is left as it was.
bool toNumber(const std::string& i_text, unsigned long i_max, unsigned long* o_value) {
  if (i_text.empty() || i_text[0] == '-') return false;
  // strtoul reports overflow through errno but does not clear it on success, so an old error would
  // otherwise look like a new one.
  errno = 0;
  char* l_end = nullptr;
  const unsigned long l_value = strtoul(i_text.c_str(), &l_end, 0);
  if (errno != 0 || *l_end != '\0' || l_value > i_max) return false;
  *o_value = l_value;
  return true;
}

// Accepts "empty 10", "smudge 10" or "fingers 2 10", the last number being the frames. The step is
// appended only once everything has been checked.
bool parseScene(const std::string& i_value, std::vector<SceneStep>& io_steps) {
  std::istringstream l_in(i_value);
  std::string l_kind;
  std::string l_first;
  std::string l_second;
  std::string l_extra;
  // Words that are absent leave their strings empty, which toNumber refuses; a fourth word is
  // caught by l_extra.
  l_in >> l_kind >> l_first >> l_second >> l_extra;
  if (!l_extra.empty()) return false;
  unsigned long l_frames = 0;
  SceneStep l_step;
  if (l_kind == "empty" || l_kind == "smudge") {
    if (!l_second.empty() || !toNumber(l_first, 1000000, &l_frames) || l_frames == 0) return false;
    l_step.m_kind = l_kind == "empty" ? SceneKind::Empty : SceneKind::Smudge;
  } else if (l_kind == "fingers") {
    unsigned long l_count = 0;
    if (!toNumber(l_first, 4, &l_count) || l_count == 0 ||
        !toNumber(l_second, 1000000, &l_frames) || l_frames == 0)
      return false;
    l_step.m_kind = SceneKind::Fingers;
    l_step.m_fingers = standardFingers((int)l_count);
  } else {
    return false;
  }
  l_step.m_frames = (uint32_t)l_frames;
  io_steps.push_back(l_step);
  return true;
}

// Returns false for an unknown key or a bad value. Repeating a key overwrites the earlier value,
// except for scene, where each line adds a step in file order.
bool applyKey(const std::string& i_key, const std::string& i_value, ScenarioScanner& io_entry) {
  ScannerConfig& l_config = io_entry.m_config;
  unsigned long l_number = 0;
  if (i_key == "serial" || i_key == "manufacturer" || i_key == "product") {
    if (i_value.size() > 255) return false;
    (i_key == "serial"         ? l_config.m_serial
     : i_key == "manufacturer" ? l_config.m_manufacturer
                               : l_config.m_product) = i_value;
    return true;
  }
  if (i_key == "scene") return parseScene(i_value, io_entry.m_timeline);
  if (i_key == "command_record") {
    if (i_value.empty() || i_value.size() > 4096) return false;
    l_config.m_commandRecord = i_value;
    return true;
  }
  if (i_key == "fps") {
    char* l_end = nullptr;
    const double l_fps = strtod(i_value.c_str(), &l_end);
    // The empty test is needed because strtod stops at the terminator of an empty string as if all
    // had been read. Writing the range as a negated condition also refuses "nan", which fails both
    // comparisons.
    if (i_value.empty() || *l_end != '\0' || !(l_fps >= 0.0 && l_fps <= 1000.0)) return false;
    l_config.m_framesPerSecond = l_fps;
    return true;
  }
  struct NumericKey {
    const char* m_name;
    unsigned long m_max;
  };
  // Each limit fits the field that its key is stored in, so the casts below lose nothing.
  static const NumericKey kKeys[] = {
      {"sensor", 255},     {"layout", 255},      {"firmware", 0xFFFFFF},   {"blank", 1},
      {"alt_settings", 8}, {"autotest", 0xFFFF}, {"calibration_block", 1}, {"loop", 1}};
  // A new numeric key needs both a table entry and an assignment in this loop; with the entry
  // alone, it would be accepted and have no effect.
  for (const NumericKey& l_k : kKeys) {
    if (i_key != l_k.m_name) continue;
    if (!toNumber(i_value, l_k.m_max, &l_number)) return false;
    if (i_key == "sensor") l_config.m_sensorId = (unsigned char)l_number;
    if (i_key == "layout") l_config.m_layout = (unsigned char)l_number;
    if (i_key == "firmware") l_config.m_firmwareVersion = (uint32_t)l_number;
    if (i_key == "blank") l_config.m_blank = l_number != 0;
    if (i_key == "alt_settings") l_config.m_altSettings = (int)l_number;
    if (i_key == "autotest") l_config.m_autotestReport = (uint16_t)l_number;
    if (i_key == "calibration_block") l_config.m_calibrationBlock = l_number != 0;
    if (i_key == "loop") io_entry.m_loop = l_number != 0;
    return true;
  }
  return false;
}

}  // namespace

// Text without any entries is valid: it returns 0 with an empty list.
int ParseScenario(const char* i_text, std::vector<ScenarioScanner>& o_scanners) {
  o_scanners.clear();
  if (!i_text) return -1;
  std::istringstream l_in(i_text);
  std::string l_line;
  int l_number = 0;
  while (std::getline(l_in, l_line)) {
    ++l_number;
    // A # starts a comment anywhere in the line, even inside a value: "serial = A#1" sets the
    // serial to "A".
    const std::string l_text = trim(l_line.substr(0, l_line.find('#')));
    if (l_text.empty()) continue;
    if (l_text == "[scanner]") {
      o_scanners.emplace_back();
      continue;
    }
    const size_t l_equal = l_text.find('=');
    // Keys before the first [scanner] line describe an implicit scanner; a [scanner] line after
    // them opens a second one.
    if (o_scanners.empty()) o_scanners.emplace_back();
    if (l_equal == std::string::npos ||
        !applyKey(trim(l_text.substr(0, l_equal)), trim(l_text.substr(l_equal + 1)),
                  o_scanners.back())) {
      fprintf(stderr, "emulator scenario: line %d not understood: %s\n", l_number, l_text.c_str());
      o_scanners.clear();
      return -1;
    }
  }
  return 0;
}

int LoadScenario(const char* i_path, std::vector<ScenarioScanner>& o_scanners) {
  o_scanners.clear();
  std::ifstream l_file(i_path, std::ios::binary);
  if (!l_file) {
    fprintf(stderr, "emulator scenario: cannot read %s\n", i_path);
    return -1;
  }
  // One byte more than the limit, so that a file which is too large shows itself by filling the
  // buffer.
  std::string l_text(kMaxScenarioBytes + 1, '\0');
  l_file.read(&l_text[0], (std::streamsize)l_text.size());
  // A shorter file ends the read early and sets the stream's fail state, so the byte count is used
  // instead of the stream's state.
  const size_t l_read = (size_t)l_file.gcount();
  if (l_read > kMaxScenarioBytes) {
    fprintf(stderr, "emulator scenario: %s is too large\n", i_path);
    return -1;
  }
  l_text.resize(l_read);
  // Passed on as a C string, so parsing ends at the first zero byte in the file.
  return ParseScenario(l_text.c_str(), o_scanners);
}

}  // namespace dravik_emulator
