// The rate of RATE(principal, payment, periods): the r with
// principal * r / (1 - (1 + r)^-periods) = payment.
//
// The rate is found by halving the interval from 0 to payment / principal,
// as far as 14-digit numbers can halve it: the search ends when the midpoint
// of the two ends is one of them, and the result is whichever end lies
// nearer the root. Each step decides on which side of the root the midpoint
// lies from the payment formula rearranged so that no digits cancel, worked
// in the wider binary floating point of the machine, with
// payment * periods - principal formed exactly; so the result is the root to
// the 14th digit also for rates near 0, where the payment hardly depends on
// the rate.
#pragma once

#include "shared/decimal.h"

namespace mox {

// The caller has checked that all three are above 0 and that
// payment * periods is not below principal. A payment that is exactly
// principal / periods gives 0. Never loops for ever: the number of halvings
// is bounded, and a search cut short gives its last midpoint.
Decimal rate_by_halving(const Decimal& principal, const Decimal& payment, const Decimal& periods);

}  // namespace mox
