#pragma once

#include <cstdint>

#include "json/json.h"

// Arithmetic on the numbers of a value as they were read, for counting and sorting. A
// hand-edited file may hold any number, including integers beyond 64 bits (kept as their
// digits, see make_raw_number), so these never overflow and never lose a digit of a count.
namespace nimbrel {

// The value for comparing: numbers as they are (beyond 64 bits approximately), true as 1, and
// everything else, NaN included, as 0.
long double number_for_sort(const OrderedJson& value);

// The value as a whole number within 64 bits: a fraction is cut off, anything beyond the range
// is held at the nearer end.
std::int64_t clamped_int64(const OrderedJson& value);

// The count one higher: the next integer of any size (a raw number past 64 bits counts on in
// its digits), a floating-point count plus one, and for anything that is not a number, 1 (2
// for true).
OrderedJson plus_one(const OrderedJson& count);

}  // namespace nimbrel
