// The one .ini line parser; every reader of .ini-shaped files goes through it.
#include "BDS_OSIni.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The carriage return counts as blank, so lines ending in CRLF parse like those ending in LF. The
// line feed is absent because the text is split at it before trimming.
bool isBlank(char i_c) {
  return i_c == ' ' || i_c == '\t' || i_c == '\r' || i_c == '\v' || i_c == '\f';
}

std::string trim(const std::string& i_text) {
  size_t l_begin = 0;
  size_t l_end = i_text.size();
  while (l_begin < l_end && isBlank(i_text[l_begin])) ++l_begin;
  while (l_end > l_begin && isBlank(i_text[l_end - 1])) --l_end;
  return i_text.substr(l_begin, l_end - l_begin);
}

// State of one parse. The section of the last complete header applies to the entries below it
// until another header replaces it. The texts given to m_onEntry live only for the duration of the
// call, so a callback must copy what it wants to keep.
struct Parser {
  BDS_OS_IniEntry m_onEntry;
  BDS_OS_IniBadLine m_onBadLine;
  void* m_context;
  std::string m_section;

  void bad(int i_line, const char* i_reason) const {
    if (m_onBadLine) m_onBadLine(m_context, i_line, i_reason);
  }

  void line(int i_number, const std::string& i_raw) {
    const std::string l_line = trim(i_raw);
    if (l_line.empty() || l_line[0] == ';' || l_line[0] == '#') return;
    // Entries are passed on as C strings, where a zero byte would silently cut the key or value.
    // Comment lines have returned before this test, so a zero byte inside one is not reported.
    if (l_line.find('\0') != std::string::npos) return bad(i_number, "zero byte in line");
    if (l_line[0] == '[') {
      const size_t l_close = l_line.find(']');
      if (l_close == std::string::npos) return bad(i_number, "unclosed section header");
      // Whatever follows the first ']' is ignored: "[ a ] x" selects section "a".
      m_section = trim(l_line.substr(1, l_close - 1));
      return;
    }
    // The first '=' splits the line, so "a=b=c" has key "a" and value "b=c". A value may be empty,
    // a key may not.
    const size_t l_equals = l_line.find('=');
    if (l_equals == std::string::npos) return bad(i_number, "no '=' in line");
    const std::string l_key = trim(l_line.substr(0, l_equals));
    if (l_key.empty()) return bad(i_number, "empty key");
    m_onEntry(m_context, m_section.c_str(), l_key.c_str(),
              trim(l_line.substr(l_equals + 1)).c_str());
  }
};

// On failure o_text may already hold part of the file, so the caller must go by the result before
// using it.
int readWhole(const char* i_path, std::string* o_text) {
  const int l_fd = open(i_path, O_RDONLY | O_CLOEXEC);
  if (l_fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? BDS_OS_INI_MISSING : BDS_OS_INI_UNREADABLE;
  struct stat l_st;
  int l_result = BDS_OS_INI_OK;
  // A folder can be opened for reading too; the type test turns it away here.
  if (fstat(l_fd, &l_st) != 0 || !S_ISREG(l_st.st_mode) || l_st.st_size > BDS_OS_INI_MAX_FILE) {
    l_result = BDS_OS_INI_UNREADABLE;
  } else {
    char l_chunk[4096];
    for (;;) {
      const ssize_t l_got = read(l_fd, l_chunk, sizeof l_chunk);
      if (l_got < 0 && errno == EINTR) continue;
      if (l_got < 0) {
        l_result = BDS_OS_INI_UNREADABLE;
        break;
      }
      if (l_got == 0) break;
      if (o_text->size() + static_cast<size_t>(l_got) > BDS_OS_INI_MAX_FILE) {
        l_result = BDS_OS_INI_UNREADABLE;  // grew since fstat
        break;
      }
      o_text->append(l_chunk, static_cast<size_t>(l_got));
    }
  }
  close(l_fd);
  return l_result;
}

}  // namespace

// Splits the text at line feeds; the last line needs none. In "a=1\nb=2" the first line spans 0 to
// 3, the next starts at 4 and ends at the length, 7, which moves l_start to 8 and ends the loop.
extern "C" void BDS_OS_ParseIniText(const char* i_text, size_t i_length, BDS_OS_IniEntry i_onEntry,
                                    BDS_OS_IniBadLine i_onBadLine, void* io_context) {
  if (!i_text || !i_onEntry) return;
  Parser l_parser{i_onEntry, i_onBadLine, io_context, std::string()};
  size_t l_start = 0;
  int l_number = 0;
  while (l_start < i_length) {
    const void* l_newline = memchr(i_text + l_start, '\n', i_length - l_start);
    const size_t l_end =
        l_newline ? static_cast<size_t>(static_cast<const char*>(l_newline) - i_text) : i_length;
    if (l_number < INT_MAX) ++l_number;
    // The limit applies to the raw line, before trimming, so blanks and a carriage return count. A
    // line that is too long still advances the line number.
    if (l_end - l_start > BDS_OS_INI_MAX_LINE) {
      l_parser.bad(l_number, "line too long");
    } else {
      l_parser.line(l_number, std::string(i_text + l_start, l_end - l_start));
    }
    l_start = l_end + 1;
  }
}

extern "C" int BDS_OS_ParseIniFile(const char* i_path, BDS_OS_IniEntry i_onEntry,
                                   BDS_OS_IniBadLine i_onBadLine, void* io_context) {
  if (!i_path || !i_onEntry) return BDS_OS_INI_MISSING;
  std::string l_text;
  const int l_read = readWhole(i_path, &l_text);
  if (l_read != BDS_OS_INI_OK) return l_read;
  // The file is read whole before the first callback, so an unreadable or oversized file delivers
  // no entries at all.
  BDS_OS_ParseIniText(l_text.data(), l_text.size(), i_onEntry, i_onBadLine, io_context);
  return BDS_OS_INI_OK;
}
