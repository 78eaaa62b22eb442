// Exchange of a block of cells with other programs: DIF files and
// mail-merge files, read and written, and MOX-DEX databases, read. The Load
// and Save dialogues hand over here once the file is named (and, for Save,
// the overwrite or backup question is answered; for Load the file is open
// for reading as the data file). Values and texts only: no formats, widths
// or settings travel.
#pragma once

#include "shared/state.h"

namespace mox {

enum class ExchangeKind { dif, mailmerge, database };

// How the block dialogue ended: the transfer ran (or stopped early), the
// user cancelled (the command starts again from its file-name question with
// a fresh dialogue), or the user went back to the file-name question with
// the name kept.
enum class ExchangeEnd { done, restart, back_to_name };

// The form a file name asks for by its extension: "DIF", "WS" and (for Load
// only) "HDR"; anything else is the worksheet format (false).
bool exchange_kind_for(std::string_view file_name, bool loading, ExchangeKind& kind);

// Save a block as DIF or mail-merge; `sheet_changed` is not touched.
ExchangeEnd save_exchange(State& st, ExchangeKind kind);
// Load a block from DIF, mail-merge or a database, then the end of Load
// (window placed again, `sheet_file`, redraw).
ExchangeEnd load_exchange(State& st, ExchangeKind kind);

}  // namespace mox
