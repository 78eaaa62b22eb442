// Date, time and page keywords in text cells.
//
// A text cell that begins with "KEYWORD(" (in any case) shows a picture
// filled in from the clock (`pc->clock`) and the running page number:
// `KEYWORD` replaces `cell_text` with the picture, the text after
// "KEYWORD(" less one closing ")" at its end, rewritten in three rounds,
// each replacing every occurrence before the next begins:
//   1. TODAY and DATE become "Month Da, Year", TIME becomes "HO:MI:SE PM"
//      (any case);
//   2. the markers AM, am, A.M., a.m. and their P forms select the 12-hour
//      clock and each becomes the marker of the current half of the day, in
//      its own style;
//   3. the placeholders SE, MONTH, MONT, MON, MO, MZ, MI, MN, DA, DZ, YEAR,
//      YE, YR, HO, HZ and # (any case, in this order) become the seconds,
//      the month's name or its first four or three letters (in capitals when
//      the placeholder is written in capitals, else as in `month_names`),
//      the month number, plain and with two digits, the minutes, the day,
//      plain and with two digits, the four-digit year, the two-digit year,
//      the hour, plain and with two digits (1 to 12 with a marker, else 0 to
//      23), and `page_number` (taken as 1, and set to 1, when it is 0).
// A cell whose text does not begin with "KEYWORD(" is left alone. Without
// a clock the date and time are those of the platform's default.
#pragma once

namespace mox {

struct State;

void KEYWORD(State& st);

}  // namespace mox
