/*
 * Resolves `show_justify` in order of precedence, ending in a default by cell type.
 */
#include "formula/detjust.h"

#include "shared/state.h"

namespace mox {

namespace {
constexpr int16_t kCentre = 1;
constexpr int16_t kRight = 2;
constexpr int16_t kLeft = 3;
constexpr int16_t kTypeText = 3;

// Negative codes and those above 3 count as unset too.
bool is_set(int16_t justify) {
  return justify >= kCentre && justify <= kLeft;
}
}  // namespace

void DETJUST(State& st) {
  if (is_set(st.cell_justify)) {
    st.show_justify = st.cell_justify;
  } else if (is_set(st.glob_justify)) {
    st.show_justify = st.glob_justify;
  } else {
    // Reads `cell_type`, so callers must set it first, as marker_text does.
    st.show_justify = st.cell_type == kTypeText ? kLeft : kRight;
  }
}

}  // namespace mox
