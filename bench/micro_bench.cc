// Micro-benchmarks of the paths that every output term and every declared
// symbol goes through: "%f" formatting, reading a subscripted name, the
// symbol tables, the term writer, and whole translations in-process.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNFLUX_BENCH=ON
//   cmake --build build-bench --target micro_bench && build-bench/bench/micro_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "driver/context.h"
#include "driver/driver.h"
#include "expr/evaluator.h"
#include "input/line_file.h"
#include "output/term_writer.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"
#include "test_context.h"

using namespace tarnflux;

namespace {

// A context on memory streams whose lp model is counted and thrown away, so
// that a benchmark measures the work and not the growth of a string.
struct BenchContext : TestContext {
  explicit BenchContext(size_t keep = 0) : TestContext("", keep) {}
};

// Loads `text` as the model file, as a named model file is.
void load_model(Context& ctx, const std::string& text) {
  line_file_load_text(*ctx.files.model_input, text);
}

// ---------------------------------------------------------------- numbers

// Coefficients and right-hand sides as models produce them: mostly small
// whole numbers, some fractions, some negative, a few large.
std::vector<double> sample_values(size_t n) {
  std::mt19937_64 rng(42);
  std::vector<double> values;
  values.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0: values.push_back(static_cast<double>(1 + rng() % 1000)); break;
      case 1: values.push_back(static_cast<double>(rng() % 100000) / 7.0); break;
      case 2: values.push_back(-static_cast<double>(rng() % 5000) / 3.0); break;
      default:
        values.push_back(
            std::ldexp(static_cast<double>(rng() % 1000000), static_cast<int>(rng() % 40)));
        break;
    }
  }
  return values;
}

// The formatter must write what printf writes; a benchmark of a wrong one
// would mean nothing.
void check_format_fixed(const std::vector<double>& values) {
  char ours[kFixedBufferSize];
  char theirs[kFixedBufferSize];
  for (double v : values) {
    size_t n = format_fixed(v, ours);
    int m = snprintf(theirs, sizeof theirs, "%f", v);
    if (n != static_cast<size_t>(m) || memcmp(ours, theirs, n) != 0) {
      fprintf(stderr, "format_fixed(%.17g) differs from \"%%f\"\n", v);
      abort();
    }
  }
}

void BM_FormatFixed(benchmark::State& state) {
  std::vector<double> values = sample_values(4096);
  check_format_fixed(values);
  char buffer[kFixedBufferSize];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_fixed(values[i++ & 4095], buffer));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixed);

void BM_SnprintfFixed(benchmark::State& state) {
  std::vector<double> values = sample_values(4096);
  char buffer[kFixedBufferSize];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snprintf(buffer, sizeof buffer, "%f", values[i++ & 4095]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfFixed);

// The common coefficient: a whole number below 10^6.
void BM_FormatFixedWhole(benchmark::State& state) {
  char buffer[kFixedBufferSize];
  double v = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_fixed(v, buffer));
    v = v < 999999 ? v + 1 : 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixedWhole);

void BM_ParseNumberRun(benchmark::State& state) {
  const char* runs[] = {"3", "100", "2.5", "0.125", "123456", "7."};
  size_t i = 0;
  double value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse_number_run(runs[i++ % 6], value));
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNumberRun);

// ---------------------------------------------------------- flat names

// Two bound indexes, i = 123 and j = 45, below whatever the benchmark adds.
IndexStack bound_indexes() {
  IndexStack stack;
  for (auto [name, value] : {std::pair{"i", 123}, std::pair{"j", 45}}) {
    IndexVar v = index_new();
    v.name = name;
    v.bound = 1;
    v.value = value;
    v.fixed = 1;
    v.low = 1;
    v.high = 1000;
    stack.push_back(v);
  }
  return stack;
}

void read_name_bench(benchmark::State& state, const char* text, size_t constants) {
  BenchContext b;
  // A constants table of the given size, so that the subscripts' lookups of
  // `i` and `j` (misses there) meet a table of realistic size.
  SymbolTable table;
  std::string name;
  for (size_t k = 0; k < constants; ++k) {
    name = "c_" + std::to_string(k / 1000) + "_" + std::to_string(k % 1000);
    symbol_append(b.ctx, table, symbol_new(name));
  }
  seal_table(table);
  IndexStack stack = bound_indexes();
  std::string buffer(text);
  std::string flat;
  for (auto _ : state) {
    char* cursor = buffer.data();
    if (!read_symbol_name(b.ctx, cursor, table, whole_list(stack), flat))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(flat.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadName_Plain(benchmark::State& state) { read_name_bench(state, "supply", 0); }
BENCHMARK(BM_ReadName_Plain);
void BM_ReadName_TwoIndexes(benchmark::State& state) { read_name_bench(state, "x[i,j]", 0); }
BENCHMARK(BM_ReadName_TwoIndexes);
void BM_ReadName_TwoIndexes_1e6Constants(benchmark::State& state) {
  read_name_bench(state, "x[i,j]", 1000000);
}
BENCHMARK(BM_ReadName_TwoIndexes_1e6Constants);
void BM_ReadName_Arithmetic(benchmark::State& state) {
  read_name_bench(state, "cost[i+1, j-1, 2]", 0);
}
BENCHMARK(BM_ReadName_Arithmetic);

void BM_AddIndexSuffix(benchmark::State& state) {
  std::string name;
  int v = 0;
  for (auto _ : state) {
    name.assign("cost");
    add_index_suffix(name, v);
    add_index_suffix(name, v + 7);
    v = (v + 1) & 0xffff;
    benchmark::DoNotOptimize(name.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddIndexSuffix);

// -------------------------------------------------------- symbol tables

// The flat names of a 1000 x (n / 1000) declaration, in declaration order.
const std::vector<std::string>& flat_names(size_t n) {
  static std::vector<std::string> names;
  if (names.size() != n) {
    names.clear();
    names.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      names.push_back("x_" + std::to_string(1 + k / 1000) + "_" + std::to_string(1 + k % 1000));
    }
  }
  return names;
}

// Appending n names to an empty table: one declaration's worth of entries.
void BM_SymbolAppend(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  const std::vector<std::string>& names = flat_names(n);
  for (auto _ : state) {
    BenchContext b;
    SymbolTable table;
    for (const std::string& name : names) symbol_append(b.ctx, table, symbol_new(name));
    benchmark::DoNotOptimize(table.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_SymbolAppend)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

enum class Order { kDeclared, kRandom };

// Looks up every name of an n-entry table once per iteration, in
// declaration order (as an expansion over the same indexes does) or in a
// random order, in list form (the declarations phase) or after seal_table.
void lookup_bench(benchmark::State& state, Order order, bool hashed, bool present) {
  size_t n = static_cast<size_t>(state.range(0));
  const std::vector<std::string>& names = flat_names(n);
  BenchContext b;
  SymbolTable table;
  std::string other;
  for (const std::string& name : names) {
    // A table that lacks the names looked up holds others of the same shape.
    other.assign(name);
    other[0] = 'c';
    symbol_append(b.ctx, table, symbol_new(present ? name : other));
  }
  if (hashed) seal_table(table);
  std::vector<const std::string*> wanted;
  for (const std::string& name : names) wanted.push_back(&name);
  if (order == Order::kRandom) std::shuffle(wanted.begin(), wanted.end(), std::mt19937_64(7));
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string* name : wanted) found += find_symbol(table, *name) ? 1 : 0;
    if (found != (present ? n : 0)) state.SkipWithError("wrong lookups");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_FindSymbol_ListForm(benchmark::State& state) {
  lookup_bench(state, Order::kDeclared, false, true);
}
BENCHMARK(BM_FindSymbol_ListForm)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
void BM_FindSymbol_Hashed_Declared(benchmark::State& state) {
  lookup_bench(state, Order::kDeclared, true, true);
}
BENCHMARK(BM_FindSymbol_Hashed_Declared)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
void BM_FindSymbol_Hashed_Random(benchmark::State& state) {
  lookup_bench(state, Order::kRandom, true, true);
}
BENCHMARK(BM_FindSymbol_Hashed_Random)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The constants-table lookup of every variable name in the model phase.
void BM_FindSymbol_Hashed_Missing(benchmark::State& state) {
  lookup_bench(state, Order::kDeclared, true, false);
}
BENCHMARK(BM_FindSymbol_Hashed_Missing)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------- term writer

// One objective term, `cost[i,j] * x[i,j]` with its separator: a computed
// number, a deferred '*', a name, a '+'.
void BM_TermWriter_CoefficientTerm(benchmark::State& state) {
  BenchContext b;
  const std::vector<std::string>& names = flat_names(1000);
  size_t k = 0;
  for (auto _ : state) {
    put_number(b.ctx.writer, static_cast<double>(1 + (k & 255)));
    bool ok = put_operator(b.ctx.writer, '*') && write_text(b.ctx.writer, names[k++ % 1000]) &&
              put_operator(b.ctx.writer, '+');
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TermWriter_CoefficientTerm);

// One constraint term: a name and a '+'.
void BM_TermWriter_NameTerm(benchmark::State& state) {
  BenchContext b;
  const std::vector<std::string>& names = flat_names(1000);
  size_t k = 0;
  for (auto _ : state) {
    bool ok = write_text(b.ctx.writer, names[k++ % 1000]) && put_operator(b.ctx.writer, '+');
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TermWriter_NameTerm);

// ------------------------------------------------- whole translations

// The transportation model of gen_models.py, n sources and n sinks: 3 n^2
// terms.
std::string transport_model(int n, bool statements) {
  std::string s = "index: i = 1:" + std::to_string(n) + "\nindex: j = 1:" + std::to_string(n) +
                  "\nconst: cost[i, j] = {1 + (i-j)*(i-j)}\nconst: supply[i] = {" +
                  std::to_string(n) + " + i}\nconst: demand[j] = {" + std::to_string(2 * n + 1) +
                  " - j}\nvar: x[i, j]\n";
  if (statements) {
    s += "min: Sum([i, j]; cost[i,j] * x[i,j]);\ns.t.\n"
         "ForAll([i]; Sum([j]; x[i,j]) <= supply[i]);\n"
         "ForAll([j]; Sum([i]; x[i,j]) >= demand[j]);\n";
  } else {
    s += "min: 0;\n";
  }
  return s;
}

void translate_bench(benchmark::State& state, bool statements) {
  int n = static_cast<int>(state.range(0));
  std::string model = transport_model(n, statements);
  for (auto _ : state) {
    BenchContext b;
    load_model(b.ctx, model);
    if (!run(b.ctx)) state.SkipWithError("translation failed");
    b.out_sink.flush();
  }
  // Per term of the lp model, or per declared symbol without statements.
  int64_t items = statements ? 3LL * n * n : 2LL * n * n;
  state.SetItemsProcessed(state.iterations() * items);
  // Shown in seconds: 650n is 650 ns per item.
  state.counters["time_per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations() * items),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Declarations only: n^2 constants and n^2 variables (per declared symbol).
void BM_Declare_Transport(benchmark::State& state) { translate_bench(state, false); }
BENCHMARK(BM_Declare_Transport)->Arg(58)->Arg(183)->Arg(577)->Unit(benchmark::kMillisecond);
// The whole translation, lp model included (per output term).
void BM_Translate_Transport(benchmark::State& state) { translate_bench(state, true); }
BENCHMARK(BM_Translate_Transport)->Arg(58)->Arg(183)->Arg(577)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
