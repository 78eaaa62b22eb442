#include "filesort/recovery.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "filesort/save.h"
#include "platform/signals.h"
#include "shared/files.h"
#include "shared/trap.h"

namespace mox {

namespace {

constexpr std::string_view kUnnamed = "MOXTAB.SAV";

// The fields RETRIEVE and DECODE change, kept while the recovery text is
// read out between two keys of whatever the user is doing. Meanwhile the
// state has no platform: a damaged record is only recorded (the error
// report needs the platform), never reported with a wait for Enter, which
// could not end once the terminal is gone.
struct CurrentCell {
  explicit CurrentCell(State& st)
      : st_(st),
        pc(st.pc),
        err_code(st.err_code),
        err_line(st.err_line),
        slot(st.cell_slot),
        commas(st.cell_commas),
        dollar(st.cell_dollar),
        bargraph(st.cell_bargraph),
        hide(st.cell_hide),
        justify(st.cell_justify),
        parens(st.cell_parens),
        percent(st.cell_percent),
        protect(st.cell_protected),
        external(st.cell_is_external),
        zero_blank(st.cell_zero_blank),
        decimals(st.cell_decimals),
        nolf(st.cell_nolf),
        noprint(st.cell_noprint),
        type(st.cell_type),
        value_error(st.value_error),
        value(st.cell_value),
        code(st.cell_code),
        text(st.cell_text),
        xref(st.cell_xref),
        work_text(st.work_text) {
    st.pc = nullptr;
  }
  ~CurrentCell() {
    st_.pc = pc;
    st_.err_code = err_code;
    st_.err_line = err_line;
    st_.cell_slot = slot;
    st_.cell_commas = commas;
    st_.cell_dollar = dollar;
    st_.cell_bargraph = bargraph;
    st_.cell_hide = hide;
    st_.cell_justify = justify;
    st_.cell_parens = parens;
    st_.cell_percent = percent;
    st_.cell_protected = protect;
    st_.cell_is_external = external;
    st_.cell_zero_blank = zero_blank;
    st_.cell_decimals = decimals;
    st_.cell_nolf = nolf;
    st_.cell_noprint = noprint;
    st_.cell_type = type;
    st_.value_error = value_error;
    st_.cell_value = value;
    st_.cell_code = std::move(code);
    st_.cell_text = std::move(text);
    st_.cell_xref = std::move(xref);
    st_.work_text = std::move(work_text);
  }
  CurrentCell(const CurrentCell&) = delete;
  CurrentCell& operator=(const CurrentCell&) = delete;

  State& st_;
  pc::Platform* pc;
  int16_t err_code;
  Decimal4 err_line;
  int32_t slot;
  int16_t commas, dollar, bargraph, hide, justify, parens, percent, protect, external, zero_blank,
      decimals, nolf, noprint, type, value_error;
  Decimal value;
  std::string code, text, xref, work_text;
};

bool has_cells(const State& st) {
  return !st.cell_index.empty() && !st.pool.empty();
}

// When the image was last built, and how long that took, by the platform
// clock; one worksheet runs per process.
struct ImageClock {
  int64_t built_ms = 0;
  int64_t took_ms = 0;
  bool published = false;
  bool building = false;
};
ImageClock g_image;

int64_t now_ms(const State& st) {
  return st.pc != nullptr && st.pc->clock != nullptr ? st.pc->clock->monotonic_ms() : 0;
}

}  // namespace

std::string recovery_name(std::string_view sheet_file) {
  if (sheet_file.empty()) return std::string(kUnnamed);
  const size_t cut = sheet_file.find_last_of("/\\:");
  const size_t head = cut == std::string_view::npos ? 0 : cut + 1;
  const size_t dot = sheet_file.find('.', head);
  std::string name(sheet_file.substr(0, dot));
  if (name.size() == head) return std::string(sheet_file) + ".SAV";
  name += ".SAV";
  if (same_file_name(name, sheet_file)) return std::string(sheet_file) + ".SAV";
  return name;
}

std::string recovery_text(State& st) {
  CurrentCell keep(st);
  std::string text;
  worksheet_text(
      st, [&](const std::string& piece) { text += piece; }, false);
  return text;
}

bool write_recovery_file(State& st) {
  if (st.sheet_changed == 0 || !has_cells(st)) return false;
  const std::string text = recovery_text(st);
  FileTable out;
  out.set_platform(st.pc);
  try {
    out.open_output(1, recovery_name(st.sheet_file));
    out.write(1, text);
    out.close(1);
  } catch (const Trap&) {
    return false;
  }
  return true;
}

void remove_recovery_file(State& st, std::string_view sheet_file) {
  const std::string name = recovery_name(sheet_file);
  try {
    if (file_exists(st.pc, name)) delete_file(st.pc, name);
  } catch (const Trap&) {
    // A recovery file that cannot be removed is named at the next start.
  }
}

int refresh_recovery_image(State& st, bool force) {
  if (st.sheet_changed == 0 || !has_cells(st)) {
    if (g_image.published) pc::withdraw_recovery_image();
    g_image.published = false;
    return -1;
  }
  // A build that itself waits for a key (an error report while a cell is
  // read) does not start another.
  if (g_image.building) return -1;
  const int64_t now = now_ms(st);
  const int64_t interval = std::max<int64_t>(1000, 20 * g_image.took_ms);
  const int64_t age = now - g_image.built_ms;
  if (!force && g_image.published && age >= 0 && age < interval)
    return static_cast<int>(interval - age);
  std::string path;
  try {
    path = host_path(st.pc, recovery_name(st.sheet_file));
  } catch (const Trap&) {
    return -1;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temp = dir + "." + leaf + "." + std::to_string(::getpid());
  g_image.building = true;
  std::string text;
  try {
    text = recovery_text(st);
  } catch (...) {
    g_image.building = false;
    throw;
  }
  g_image.building = false;
  pc::publish_recovery_image(path, temp, std::move(text));
  g_image.published = true;
  g_image.took_ms = now_ms(st) - now;
  g_image.built_ms = now_ms(st);
  return -1;
}

void install_recovery(State& st) {
  st.pc->before_wait = [&st] { return refresh_recovery_image(st, false); };
  pc::set_stop_action([&st] { write_recovery_file(st); });
}

}  // namespace mox
