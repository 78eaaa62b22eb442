// Prints the cost of the decimal operations the evaluator uses most, in
// nanoseconds per operation, measured over arrays of mixed operands.
#include "shared/decimal.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_util.h"

namespace {

using mox::Decimal;
using mox::bench::Clock;

template <typename F>
double ns_per_op(size_t ops, F&& body) {
  body();  // warm up
  const auto t0 = Clock::now();
  body();
  const auto t1 = Clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(ops);
}

}  // namespace

int main() {
  constexpr size_t n = 4096;
  constexpr int rounds = 500;
  std::vector<Decimal> a(n), b(n), out(n);
  mox::DecimalRandom rnd;
  rnd.seed(42);
  const char* samples[] = {"1",    "2.5",       "-3.75",          "100",
                           "0.01", "12345.678", "99999999999999", "-0.333",
                           "7",    "1E10",      "4.2E-3",         "250000"};
  for (size_t i = 0; i < n; ++i) {
    a[i] = Decimal::parse(samples[i % 12]) * rnd.next();
    b[i] = Decimal::parse(samples[(i * 7 + 3) % 12]) + Decimal::from_int(static_cast<int32_t>(i));
  }
  Decimal sink;
  const size_t ops = n * rounds;

  // A plain copy of the same arrays: the cost of the loop and memory traffic
  // alone, to read the other figures against.
  const double copy = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) out[i] = a[(i + r) % n];
    sink += out[n / 4];
  });
  const double add = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) out[i] = a[i] + b[i];
    sink += out[n / 2];
  });
  const double mul = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) out[i] = a[i] * b[i];
    sink += out[n / 3];
  });
  const double div = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) out[i] = a[i] / b[i];
    sink += out[n / 5];
  });
  // Divisors with a short reciprocal (2, 4, 5, 8 and their multiples by
  // powers of ten), as in averages and halves.
  std::vector<Decimal> exact(n);
  const char* divisors[] = {"2", "4", "5", "8", "0.5", "20", "100", "1.25"};
  for (size_t i = 0; i < n; ++i) exact[i] = Decimal::parse(divisors[i % 8]);
  const double div_exact = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) out[i] = a[i] / exact[i];
    sink += out[n / 6];
  });
  const double round2 = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) {
        Decimal x = a[i];
        ROUND(x, 2);
        out[i] = x;
      }
    sink += out[n / 8];
  });
  // A recalculation's dependent step, a cell from its neighbour:
  // x = ROUND((x + y) / 2, 2), each step waiting for the one before, with
  // y between 1 and 10 in steps of .01, so that x stays in that range too.
  const Decimal two = Decimal::from_int(2);
  std::vector<Decimal> y(n);
  for (size_t i = 0; i < n; ++i) {
    y[i] = Decimal::from_int(1) + Decimal::from_int(9) * rnd.next();
    ROUND(y[i], 2);
  }
  const double chain = ns_per_op(ops, [&] {
    Decimal x = Decimal::from_int(1);
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) {
        x = (x + y[i]) / two;
        ROUND(x, 2);
      }
    sink += x;
  });
  // The same step by 3, which takes the long division.
  const Decimal three = Decimal::from_int(3);
  const double chain3 = ns_per_op(ops, [&] {
    Decimal x = Decimal::from_int(1);
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) {
        x = (x + y[i]) / three;
        ROUND(x, 2);
      }
    sink += x;
  });
  const double cmp = ns_per_op(ops, [&] {
    size_t less = 0;
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) less += a[i] < b[i] ? 1 : 0;
    sink += Decimal::from_int(static_cast<int32_t>(less & 0xffff));
  });
  std::vector<uint8_t> images(n * 8);
  const double image = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r) {
      for (size_t i = 0; i < n; ++i) a[i].to_image(&images[i * 8]);
      for (size_t i = 0; i < n; ++i) out[i] = Decimal::from_image(&images[i * 8]);
    }
    sink += out[n / 7];
  });
  const double store = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) b[i].to_image(&images[i * 8]);
  });
  const double load = ns_per_op(ops, [&] {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) out[i] = Decimal::from_image(&images[i * 8]);
    sink += out[n / 9];
  });
  const double sum_chain = ns_per_op(ops, [&] {
    Decimal s;
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < n; ++i) s += a[i];
    sink += s;
  });

  // A recalculation's inner step: a cell's stored image read back and added
  // into a running total, over 16384 cells.
  std::vector<uint8_t> cells(16384 * 8);
  for (size_t i = 0; i < 16384; ++i) a[i % n].to_image(&cells[i * 8]);
  const double recalc = ns_per_op(16384 * 50, [&] {
    for (int r = 0; r < 50; ++r) {
      Decimal total;
      for (size_t i = 0; i < 16384; ++i) total += Decimal::from_image(&cells[i * 8]);
      sink += total;
    }
  });

  std::printf("loop and copy        %7.2f ns\n", copy);
  std::printf("decimal add          %7.2f ns\n", add);
  std::printf("decimal multiply     %7.2f ns\n", mul);
  std::printf("decimal divide       %7.2f ns\n", div);
  std::printf("  by 2, 4, 5, 8 ...   %7.2f ns\n", div_exact);
  std::printf("ROUND to 2 places    %7.2f ns\n", round2);
  std::printf("(x + y) / 2, ROUND   %7.2f ns  (chained: each step waits for the last)\n", chain);
  std::printf("(x + y) / 3, ROUND   %7.2f ns  (chained, by the long division)\n", chain3);
  std::printf("decimal compare      %7.2f ns\n", cmp);
  std::printf("image round trip     %7.2f ns\n", image);
  std::printf("  to_image           %7.2f ns\n", store);
  std::printf("  from_image         %7.2f ns\n", load);
  std::printf("running sum (chain)  %7.2f ns\n", sum_chain);
  std::printf("image read and add    %7.2f ns  (16384 cells: %.1f us)\n", recalc,
              recalc * 16384 / 1000);
  std::printf("(checksum %s)\n", sink.to_text().c_str());
  return 0;
}
