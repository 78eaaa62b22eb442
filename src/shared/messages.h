// Names of the message numbers more than one module shows, or that a
// module would otherwise show as a bare number.
//
// Messages are shown by number: a routine sets `msg_no` (or passes the
// number to SHOWMSG) and the key reader shows the message file's text for
// it. Number 0 is no message; number 1 is not in the file and clears both
// message lines. A module whose messages are its own names them beside its
// code; the numbers here are the ones shared or used outside their module.
#pragma once

#include <cstdint>

namespace mox::msgs {

inline constexpr int16_t clear_lines = 1;
inline constexpr int16_t command_menu = 3;
inline constexpr int16_t returning = 14;
inline constexpr int16_t memory_full = 17;
inline constexpr int16_t not_a_range = 19;
inline constexpr int16_t reversed_range = 20;
inline constexpr int16_t zap_question = 29;
inline constexpr int16_t global_menu = 31;
inline constexpr int16_t erasing = 32;
inline constexpr int16_t title_question = 84;
inline constexpr int16_t blank_which_range = 86;
inline constexpr int16_t edit_which_cell = 87;

}  // namespace mox::msgs
