/*
 * Converts code page 437 lines to terminal text and typed bytes back again, using direct read and
 * write calls. Output goes through for_terminal and then write_all. Input is gathered byte by byte
 * in read_line, which shares g_interrupted with its signal handler, and is converted by
 * from_terminal once the line is complete. The scripted console answers from a queue and keeps
 * counts instead of touching the terminal.
 */
#include "platform/lineconsole.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/cp437.h"

namespace mox::pc {

namespace {

volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) {
  g_interrupted = 1;
}

// The locale has to be taken from the environment first, because until then nl_langinfo describes
// the plain C locale. The answer is worked out once and kept for the process.
bool utf8_terminal() {
  static const bool utf8 = [] {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

// Handles code points up to U+FFFF, which need at most three bytes: U+00E9 becomes C3 A9 and
// U+2592 becomes E2 96 92.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The terminal form of a line of code page 437 bytes.
std::string for_terminal(std::string_view text) {
  std::string out;
  const bool utf8 = utf8_terminal();
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0 || byte == ' ') {
      out += ' ';
    } else if (utf8) {
      append_utf8(out, cp437_to_unicode(byte));
    } else {
      out += (byte > 32 && byte < 127) ? c : '?';
    }
  }
  return out;
}

// Typed bytes back to code page 437: UTF-8 sequences to their glyph's byte
// on a UTF-8 terminal, anything without a byte to "?".
std::string from_terminal(const std::string& bytes) {
  if (!utf8_terminal()) return bytes;
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      out += bytes[i++];
      continue;
    }
    // The number of continuation bytes the lead byte calls for: C3 gives 1, E2 gives 2. A stray
    // continuation byte (80 to BF) or F8 and above gives -1 and is treated as malformed.
    const int more = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    bool whole = more > 0 && i + static_cast<size_t>(more) < bytes.size();
    char32_t cp = more == 3 ? (b & 0x07) : more == 2 ? (b & 0x0F) : (b & 0x1F);
    for (int k = 1; whole && k <= more; ++k) {
      const auto c = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      whole = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!whole) {
      out += '?';
      // Skips one byte, not the length the lead byte announced, so what follows is looked at
      // afresh: E2 41 becomes "?A".
      ++i;
      continue;
    }
    const int byte = typed_cp437(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += static_cast<size_t>(more) + 1;
  }
  return out;
}

void write_all(std::string_view s) {
  // A write may take just part of the text, so the loop goes on with the rest. An error other than
  // EINTR drops what is left without telling the caller.
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void StdioLineConsole::print_line(std::string_view text) {
  write_all(for_terminal(text) + "\n");
}

void StdioLineConsole::bell() {
  write_all("\a");
}

bool StdioLineConsole::read_line(std::string& line) {
  line.clear();
  // Ctrl-C interrupts the read instead of ending the process: the handler
  // only notes it, and without SA_RESTART the read returns at once.
  struct sigaction sa {};
  struct sigaction old {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_interrupt;
  sa.sa_flags = 0;
  g_interrupted = 0;
  sigaction(SIGINT, &sa, &old);
  std::string bytes;
  bool interrupted = false;
  for (;;) {
    char c = 0;
    // Reading one byte at a time leaves everything after the newline unread, for the next
    // read_line or for discard_pending.
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (g_interrupted) {
      interrupted = true;
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (c == 3) {
      interrupted = true;
      break;
    }
    // Bytes past the limit are still read but dropped, so the tail of an overlong line does not
    // turn up as the next answer.
    if (bytes.size() < 4096) bytes += c;
  }
  sigaction(SIGINT, &old, nullptr);
  if (interrupted) {
    write_all("\n");
    return false;
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = from_terminal(bytes);
  return true;
}

void StdioLineConsole::discard_pending(int count) {
  // Only keys on a terminal are typed ahead; lines from a pipe are answers
  // still to come.
  termios saved{};
  if (count <= 0 || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios t = saved;
  // In canonical mode a read yields nothing until a line is complete. With ICANON off and VMIN and
  // VTIME at 0, keys come singly and an empty queue returns 0 at once, which ends the loop.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
  for (int i = 0; i < count; ++i) {
    char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1) break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

bool ScriptedLineConsole::read_line(std::string& line) {
  ++reads;
  line.clear();
  if (answers.empty()) return true;
  std::optional<std::string> a = std::move(answers.front());
  answers.pop_front();
  if (!a) return false;
  line = std::move(*a);
  return true;
}

void ScriptedLineConsole::discard_pending(int count) {
  // Takes no more than is pending: with 3 pending, a count of 5 leaves pending at 0 and adds 3 to
  // discarded.
  const int n = count < pending ? count : pending;
  if (n > 0) {
    pending -= n;
    discarded += n;
  }
}

}  // namespace mox::pc
