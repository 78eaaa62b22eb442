#include "configprint/printer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"

namespace mox {

namespace {

constexpr int16_t msg_not_ready = 56;
constexpr int16_t msg_printing = 48;
constexpr int xlat_entries = 50;

struct Translator {
  State& st;
  size_t limit;
  int entries = 0;
  std::array<std::optional<std::string>, xlat_entries + 1> expanded{};
  std::vector<int> chain;

  // The entry's text with its codes expanded, worked out once per call.
  const std::string& text_of(int i) {
    if (!expanded[static_cast<size_t>(i)]) {
      std::string t = st.xlat_text[static_cast<size_t>(i)];
      STRING(st, t);
      expanded[static_cast<size_t>(i)] = std::move(t);
    }
    return *expanded[static_cast<size_t>(i)];
  }

  // The first entry for `c`, 0 when there is none or when that entry is
  // one the character came through.
  int entry_for(unsigned char c) const {
    for (int i = 1; i <= entries; ++i) {
      if (st.xlat_code[static_cast<size_t>(i)] != c) continue;
      for (int used : chain)
        if (used == i) return 0;
      return i;
    }
    return 0;
  }

  void run(std::string_view text, std::string& out) {
    for (char c : text) {
      const int i = out.size() < limit ? entry_for(static_cast<unsigned char>(c)) : 0;
      if (i == 0) {
        out += c;
        continue;
      }
      const std::string replacement = text_of(i);
      if (replacement.empty()) continue;
      out += replacement[0];
      chain.push_back(i);
      run(std::string_view(replacement).substr(1), out);
      chain.pop_back();
    }
  }
};

int table_length(const State& st) {
  int n = 0;
  while (n < xlat_entries && st.xlat_code[static_cast<size_t>(n + 1)] != 0) ++n;
  return n;
}

// Sends one byte, asking the user while the printer is not ready. False
// when the user cancelled.
bool send_byte(State& st, uint8_t byte) {
  for (;;) {
    if (st.pc->printer != nullptr && st.pc->printer->send(byte)) return true;
    st.msg_no = msg_not_ready;
    GETKEY(st);
    if (st.key_code == keys::cancel) {
      st.print_aborted = 1;
      return false;
    }
    SHOWMSG(st, msg_printing);
  }
}

// Shows the not-ready message with the printer's own words under it, and
// reads the answer. False when the user cancelled.
bool ask_after_failed_job(State& st, const std::string& said) {
  SHOWMSG(st, msg_not_ready);
  if (!said.empty()) {
    const int16_t line = st.out_line, col = st.out_col, attr = st.out_attr;
    st.out_line = static_cast<int16_t>(st.status_line + 1);
    st.out_col = 6;
    st.out_attr = st.message_color;
    const size_t room = static_cast<size_t>(std::max(st.screen_width - 6, 1));
    st.out_text = said.substr(0, room);
    PRTATTR(st);
    st.out_attr = attr;
    POSCURSR(st, line, col);
  }
  GETKEY(st);
  if (st.key_code == keys::cancel) {
    st.print_aborted = 1;
    return false;
  }
  SHOWMSG(st, msg_printing);
  return true;
}

}  // namespace

void finish_print_job(State& st) {
  pc::PrinterPort* printer = st.pc->printer;
  if (printer == nullptr) return;
  bool printed = printer->finish();
  while (!printed) {
    if (!ask_after_failed_job(st, printer->failure())) return;
    printed = printer->resend() && printer->finish();
  }
}

std::string translate_print(State& st, std::string_view text) {
  Translator t{st, text.size() + xlat_budget};
  t.entries = table_length(st);
  if (t.entries == 0) return std::string(text);
  std::string out;
  out.reserve(text.size());
  t.run(text, out);
  return out;
}

void PRINTER(State& st) {
  const std::string bytes = translate_print(st, st.out_buffer);
  if (st.print_dest == "D") {
    st.files.write(st.data_file, bytes);
    return;
  }
  for (char c : bytes)
    if (!send_byte(st, static_cast<uint8_t>(c))) return;
}

}  // namespace mox
