#include "configprint/print.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "configprint/print_layout.h"
#include "configprint/printer.h"
#include "console/diskdir.h"
#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/files.h"
#include "shared/text.h"
#include "store/celcoord.h"
#include "store/encode.h"
#include "store/range_answer.h"
#include "store/screenio.h"

namespace mox {

namespace {

// The questions, numbered as the answers in `cmd_params`.
enum Step : int16_t {
  q_range = 2,
  q_width = 3,
  q_length = 4,
  q_options = 5,
  q_pitch = 6,
  q_margin = 7,
  q_copies = 8,
  q_top = 9,
  q_head_top = 10,
  q_head_bottom = 11,
  q_foot_top = 12,
  q_foot_bottom = 13,
  q_dest = 14,
  q_file = 15,
  q_exists = 16,
  q_done = 17,
};

constexpr int16_t msg_file_name = 12;
constexpr int16_t msg_width = 15;
constexpr int16_t msg_length = 16;
constexpr int16_t msg_pitch = 18;
constexpr int16_t msg_margin = 46;
constexpr int16_t msg_dest = 57;
constexpr int16_t msg_copies = 64;
constexpr int16_t msg_top = 65;
constexpr int16_t msg_head_top = 66;
constexpr int16_t msg_head_bottom = 67;
constexpr int16_t msg_options = 68;
constexpr int16_t msg_foot_top = 70;
constexpr int16_t msg_foot_bottom = 71;
constexpr int16_t msg_range = 88;
constexpr std::string_view exists_question = "File exists. Overwrite or Backup?";
constexpr std::string_view option_letters = "DPCSBOMTHF";
constexpr int options_width = 10;
constexpr int file_name_width = 16;
constexpr size_t printer_name_shown = 15;

bool has(std::string_view options, char letter) {
  return options.find(letter) != std::string_view::npos;
}

// The value of a digits-only answer (its leading digits), 0 when empty.
int16_t digits_value(std::string_view s) {
  long v = 0;
  size_t i = s.find_first_not_of(' ');
  for (; i != std::string_view::npos && i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = std::min(v * 10 + (s[i] - '0'), 32767L);
  return static_cast<int16_t>(v);
}

bool drive_only(std::string_view name) {
  return name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

enum class Answer { accept, back, restart };

class Dialogue {
 public:
  explicit Dialogue(State& st) : st_(st) {}

  // Runs the questions; false when the user left the command.
  bool run(PrintJob& job) {
    int16_t q = q_range;
    for (;;) {
      switch (q) {
        case q_range:
          if (!ask_range(job)) return false;
          q = q_width;
          break;
        case q_done:
          job.double_space = has(st_.print_options, 'D');
          job.pause = has(st_.print_options, 'P');
          job.listing = has(st_.print_options, 'C');
          job.borders = has(st_.print_options, 'B');
          job.heading = has(st_.print_options, 'H');
          job.footing = has(st_.print_options, 'F');
          job.pitch_code = has(st_.print_options, 'S') ? pitch_ : std::string();
          return true;
        default: {
          const Answer a = ask(q);
          if (a == Answer::restart) {
            range_default_ = "ALL";
            q = q_range;
          } else if (a == Answer::back) {
            q = previous(q);
          } else {
            q = next(q);
          }
        }
      }
    }
  }

  char dest() const { return dest_; }
  const std::string& file() const { return file_; }
  bool backup() const { return backup_; }

 private:
  // The option question after `q` (or the destination).
  int16_t next_option(int16_t q) const {
    struct Opt {
      char letter;
      int16_t step;
    };
    static constexpr Opt order[] = {{'S', q_pitch}, {'O', q_margin},   {'M', q_copies},
                                    {'T', q_top},   {'H', q_head_top}, {'F', q_foot_top}};
    for (const Opt& o : order)
      if (o.step > q && has(st_.print_options, o.letter)) return o.step;
    return q_dest;
  }

  int16_t next(int16_t q) const {
    switch (q) {
      case q_width:
        return q_length;
      case q_length:
        return q_options;
      case q_head_top:
        return q_head_bottom;
      case q_foot_top:
        return q_foot_bottom;
      case q_dest:
        return dest_ == 'D' ? q_file : q_done;
      case q_file:
        return exists_ ? q_exists : q_done;
      case q_exists:
        return q_done;
      default:
        return next_option(q);
    }
  }

  static int16_t previous(int16_t q) {
    switch (q) {
      case q_width:
        return q_range;
      case q_length:
        return q_width;
      case q_options:
        return q_length;
      case q_file:
        return q_dest;
      case q_exists:
        return q_file;
      default:
        return q_options;
    }
  }

  // Shows the command path up to question q and makes q the one asked.
  void show_path(int16_t q) {
    for (size_t i = static_cast<size_t>(q); i < st_.cmd_params.size(); ++i)
      st_.cmd_params[i].clear();
    st_.cmd_param_next = q;
    POSPARM(st_);
  }

  // Opens a field of `width` at the end of the path, holding `text`;
  // returns its column.
  int16_t open_field(std::string_view text, int width) {
    std::string f(text.substr(0, static_cast<size_t>(width)));
    f.resize(static_cast<size_t>(width), ' ');
    const int16_t col = st_.edit_col;
    store_io::print_entry(st_, st_.entry_line, col, f);
    st_.input_buf = f;
    st_.out_col = col;
    return col;
  }

  // Asks question q in a field of `width` holding `text`, read by `edit`
  // (one of the line editor's entries, given the field's column); on
  // accept the answer is in `input_buf`.
  template <class Edit>
  Answer edit_field(int16_t q, int16_t msg, std::string_view text, int width, Edit edit) {
    show_path(q);
    st_.msg_no = msg;
    edit(open_field(text, width));
    if (st_.key_code == keys::cancel) return Answer::restart;
    if (st_.key_code == keys::backspace) return Answer::back;
    return Answer::accept;
  }

  // Puts the cursor at the answer's place for a one-key question.
  void key_place() { POSCURSR(st_, st_.entry_line, st_.edit_col); }

  bool ask_range(PrintJob& job) {
    st_.cmd_params[1] = "Print";
    show_path(q_range);
    st_.msg_no = msg_range;
    CELRANGE(st_, st_.edit_col, range_default_);
    if (st_.key_code == keys::cancel || st_.key_code == keys::backspace) return false;
    std::string typed = trim_blanks(st_.input_buf);
    const RangeAnswer a = decode_range_answer(st_.range_spec, st_.all_range);
    if (!a.found) return false;
    job.first_col = std::max<int16_t>(a.c1, 1);
    job.first_row = std::max<int16_t>(a.r1, 1);
    job.last_col = std::max<int16_t>(a.c2, 1);
    job.last_row = std::max<int16_t>(a.r2, 1);
    job.last_col = std::min<int16_t>(job.last_col, std::min<int16_t>(st_.max_cols, 255));
    job.last_row = std::min<int16_t>(job.last_row, st_.max_rows);
    if (typed.empty()) CELCOORD(st_, st_.cursor_col, st_.cursor_row, typed);
    range_default_ = typed;
    st_.cmd_params[q_range] = typed;
    return true;
  }

  Answer ask(int16_t q) {
    switch (q) {
      case q_width:
        // A width above 255 comes only from the profile (PRINTER WIDTH
        // allows up to 32000); given back unchanged it is kept.
        return ask_number(q, msg_width, 3, st_.print_width, [this](int16_t v) {
          return (v >= 1 && v <= 255) || (v > 255 && v == st_.print_width);
        });
      case q_length:
        return ask_number(q, msg_length, 3, st_.page_lines, [](int16_t) { return true; });
      case q_options:
        return ask_options();
      case q_pitch:
        return ask_pitch();
      case q_margin:
        return ask_number(q, msg_margin, 2, st_.left_margin, [](int16_t) { return true; });
      case q_copies:
        return ask_number(q, msg_copies, 2, st_.copies, [](int16_t) { return true; });
      case q_top:
        return ask_number(q, msg_top, 2, st_.top_margin, [](int16_t) { return true; });
      case q_head_top:
        return ask_number(q, msg_head_top, 2, st_.heading_top, [](int16_t v) { return v >= 1; });
      case q_head_bottom: {
        const int16_t top = st_.heading_top;
        return ask_number(q, msg_head_bottom, 2, st_.heading_bottom,
                          [top](int16_t v) { return v >= top; });
      }
      case q_foot_top:
        return ask_number(q, msg_foot_top, 2, st_.footing_top, [](int16_t v) { return v >= 1; });
      case q_foot_bottom: {
        const int16_t top = st_.footing_top;
        return ask_number(q, msg_foot_bottom, 2, st_.footing_bottom,
                          [top](int16_t v) { return v >= top; });
      }
      case q_dest:
        return ask_dest();
      case q_file:
        return ask_file();
      default:
        return ask_exists();
    }
  }

  // A digits-only field showing the setting; an answer `valid` refuses is
  // asked again with a beep and the text as typed. The profile allows
  // settings longer than the field (LINES PER PAGE 1000, PRINTER OFFSET
  // 100): the field is then as wide as the setting, so Enter never cuts it.
  template <class Valid>
  Answer ask_number(int16_t q, int16_t msg, int width, int16_t& setting, Valid valid) {
    std::string text = std::to_string(setting);
    width = std::max(width, static_cast<int>(text.size()));
    for (;;) {
      const Answer a = edit_field(q, msg, text, width, [this](int16_t col) {
        EDITFLD(st_, st_.entry_line, col, {.digits_only = true});
      });
      if (a != Answer::accept) return a;
      const std::string typed = trim_blanks(st_.input_buf);
      const int16_t v = digits_value(typed);
      if (!valid(v)) {
        beep(st_);
        text = typed;
        continue;
      }
      setting = v;
      st_.cmd_params[static_cast<size_t>(q)] = std::to_string(v);
      return Answer::accept;
    }
  }

  Answer ask_options() {
    std::string text = st_.print_options;
    for (;;) {
      const Answer a = edit_field(q_options, msg_options, text, options_width,
                                  [this](int16_t col) { KEYBOARD(st_, st_.entry_line, col); });
      if (a != Answer::accept) return a;
      std::string letters;
      bool bad = false;
      for (char c : st_.input_buf) {
        if (c == ' ') continue;
        if (!has(option_letters, c)) bad = true;
        letters += c;
      }
      if (bad) {
        beep(st_);
        text = trim_blanks(st_.input_buf);
        continue;
      }
      st_.print_options = letters;
      st_.cmd_params[q_options] = letters;
      return Answer::accept;
    }
  }

  // One key: A, B or C chooses the pitch, Enter none; other keys beep.
  Answer ask_pitch() {
    show_path(q_pitch);
    SHOWMSG(st_, msg_pitch);
    store_io::print_message_colour(
        st_, static_cast<int16_t>(st_.status_line + 1), 6,
        std::string_view(st_.printer_name)
            .substr(0, std::min(printer_name_shown, st_.printer_name.size())));
    for (;;) {
      key_place();
      GETKEYUP(st_);
      const int16_t k = st_.key_code;
      if (k == keys::cancel) return Answer::restart;
      if (k == keys::backspace) return Answer::back;
      if (k == keys::enter) {
        pitch_.clear();
        return Answer::accept;
      }
      if (k == 'A' || k == 'B' || k == 'C') {
        pitch_ = k == 'A' ? st_.pr_10cpi : k == 'B' ? st_.pr_12cpi : st_.pr_17cpi;
        st_.cmd_params[q_pitch] = std::string(1, static_cast<char>(k));
        return Answer::accept;
      }
      beep(st_);
    }
  }

  Answer ask_dest() {
    show_path(q_dest);
    st_.msg_no = msg_dest;
    for (;;) {
      key_place();
      GETKEYUP(st_);
      const int16_t k = st_.key_code;
      if (k == keys::cancel) return Answer::restart;
      if (k == keys::backspace) return Answer::back;
      if (k == 'P' || k == 'D' || k == keys::enter || k == ',') {
        dest_ = k == 'D' ? 'D' : 'P';
        st_.cmd_params[q_dest] = dest_ == 'D' ? "Disk" : "Printer";
        return Answer::accept;
      }
      beep(st_);
    }
  }

  // The file name; an empty name or a drive alone lists the directory.
  Answer ask_file() {
    std::string text = st_.print_file;
    for (;;) {
      const Answer a = edit_field(q_file, msg_file_name, text, file_name_width,
                                  [this](int16_t col) { EDITFLD(st_, st_.entry_line, col); });
      if (a != Answer::accept) return a;
      const std::string name = trim_blanks(st_.input_buf);
      text = name;
      if (name.empty() || drive_only(name)) {
        st_.input_buf = name;
        DISKDIR(st_);
        continue;
      }
      bool found = false;
      if (!trapped(st_, [&] { found = file_exists(st_.pc, name); })) continue;
      file_ = name;
      st_.print_file = name;
      exists_ = found;
      backup_ = false;
      st_.cmd_params[q_file] = name;
      return Answer::accept;
    }
  }

  Answer ask_exists() {
    show_path(q_exists);
    for (;;) {
      st_.msg_text = std::string(exists_question);
      key_place();
      GETKEYUP(st_);
      const int16_t k = st_.key_code;
      if (k == keys::cancel) return Answer::restart;
      if (k == 'N' || k == keys::backspace) return Answer::back;
      if (k == 'O' || k == 'B') {
        backup_ = k == 'B';
        st_.cmd_params[q_exists] = backup_ ? "Backup" : "Overwrite";
        return Answer::accept;
      }
      beep(st_);
    }
  }

  State& st_;
  std::string range_default_ = "ALL";
  std::string pitch_;
  char dest_ = 'P';
  std::string file_;
  bool exists_ = false;
  bool backup_ = false;
};

// The print settings a Save writes into the worksheet file. The dialogue
// stores its answers back into them; one it changes marks the worksheet
// changed when the command ends, however it ends, so Quit asks before the
// change is lost.
class PrintSettingsWatch {
 public:
  explicit PrintSettingsWatch(State& st) : st_(st), before_(settings()) {}
  ~PrintSettingsWatch() {
    if (settings() != before_) st_.sheet_changed = 1;
  }
  PrintSettingsWatch(const PrintSettingsWatch&) = delete;
  PrintSettingsWatch& operator=(const PrintSettingsWatch&) = delete;

 private:
  struct Settings {
    std::array<int16_t, 9> numbers;
    std::string options;
    bool operator==(const Settings&) const = default;
  };
  Settings settings() const {
    return {{st_.print_width, st_.page_lines, st_.left_margin, st_.top_margin, st_.copies,
             st_.heading_top, st_.heading_bottom, st_.footing_top, st_.footing_bottom},
            st_.print_options};
  }
  State& st_;
  Settings before_;
};

}  // namespace

void print(State& st) {
  const PrintSettingsWatch watch(st);
  // One Esc cancels in every question of the dialogue, whatever the
  // program before left in the switch.
  st.double_escape = 0;
  Dialogue dialogue(st);
  PrintJob job;
  if (!dialogue.run(job)) return;
  st.cmd_param_next = q_done;
  POSPARM(st);
  st.print_aborted = 0;
  st.print_dest = std::string(1, dialogue.dest());
  const bool to_disk = dialogue.dest() == 'D';
  if (to_disk) st.files.open_output(st.data_file, dialogue.file(), dialogue.backup());
  POSCURSR(st, static_cast<int16_t>(st.status_line - 1), 7);
  bool complete = false;
  try {
    complete = print_output(st, job);
  } catch (...) {
    if (!to_disk && st.pc->printer != nullptr) st.pc->printer->finish();
    throw;
  }
  if (!to_disk) {
    // A job the user cancelled at the printer is not asked about again.
    if (st.print_aborted == 1 && st.pc->printer != nullptr)
      st.pc->printer->finish();
    else
      finish_print_job(st);
    return;
  }
  // A printout stopped in the middle of a page keeps the previous file; one
  // stopped at the pause between sheets keeps the pages written.
  if (!complete) {
    st.files.discard(st.data_file);
    return;
  }
  st.files.close(st.data_file);
}

}  // namespace mox
