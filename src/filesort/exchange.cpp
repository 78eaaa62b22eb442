#include "filesort/exchange.h"

namespace mox {

bool exchange_kind_for(std::string_view, bool, ExchangeKind&) { return false; }
ExchangeEnd save_exchange(State&, ExchangeKind) { return ExchangeEnd::done; }
ExchangeEnd load_exchange(State&, ExchangeKind) { return ExchangeEnd::done; }

}  // namespace mox
