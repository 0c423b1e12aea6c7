#include "output/name_cache.h"

#include <cstring>

#include "base/numbers.h"
#include "expr/evaluator.h"
#include "expr/expr_state.h"
#include "expr/scan.h"

namespace tarnflux {

namespace {

constexpr CharSet kLiteralStart{".0123456789"};

// A subscript whose value cannot change from one combination to the next
// (a number, or a constant: the tables are complete in the model phase), or
// that is a bound index by itself, needs no evaluation.
SubscriptPart learn_part(const ModelTables& ctx, const IndexStack& current,
                         const SubscriptSpan& span) {
  SubscriptPart part{SubscriptPart::Kind::kExpression, 0, 0, span.begin};
  char* p = span.begin;
  if (starts_number(*p)) {
    char* run = p;
    p = number_run_end(p);
    double value;
    char* after = p;
    skip_blanks(after);
    if (after == span.end &&
        parse_number_run(std::string_view(run, static_cast<size_t>(p - run)), value)) {
      part.kind = SubscriptPart::Kind::kFixed;
      part.value = to_index_int(value);
    }
    return part;
  }
  std::string_view token = take_token(p, kNameDelimiters);
  if (token.empty() || *p == '[') return part;
  skip_blanks(p);
  if (p != span.end) return part;
  NameValue found = find_name_value(ctx.constants, whole_list(current), token);
  if (found.kind == NameValue::Kind::kConstant) {
    part.kind = SubscriptPart::Kind::kFixed;
    part.value = to_index_int(found.value);
  } else if (found.kind == NameValue::Kind::kIndex) {
    part.kind = SubscriptPart::Kind::kIndex;
    part.entry = static_cast<uint32_t>(found.index - current.data());
  }
  return part;
}

// True when every name with these subscripts is an entry of the grid: each
// subscript is a number in the grid's range or an index whose range is
// fixed, not negative and within it.
bool grid_holds_all(const ModelTables& ctx, const IndexStack& current, int grid,
                    const SubscriptPart* parts, size_t count) {
  for (size_t d = 0; d < count; ++d) {
    int low, high;
    if (parts[d].kind == SubscriptPart::Kind::kFixed) {
      low = high = parts[d].value;
    } else if (parts[d].kind == SubscriptPart::Kind::kIndex) {
      const IndexVar& index = current[parts[d].entry];
      if (!index.fixed || index.low < 0) return false;
      low = index.low;
      high = index.high;
    } else {
      return false;
    }
    if (!grid_range_holds(ctx.variables, grid, d, low, high)) return false;
  }
  return true;
}

// What the name read from `start` to `end` is; its subscripts are learnt
// only when the site is kept.
NameSite learn_site(const ModelTables& ctx, NameCache& cache, const IndexStack& current,
                    char* start, char* end, bool keep) {
  NameSite site{};
  site.end = end;
  char* p = start;
  site.base = take_token(p, kNameDelimiters);
  site.first_part = static_cast<uint32_t>(cache.parts.size());
  site.part_count = static_cast<uint32_t>(cache.spans.size());
  if (keep) {
    for (const SubscriptSpan& span : cache.spans)
      cache.parts.push_back(learn_part(ctx, current, span));
  }
  // The tables are complete and the list holds the same indexes whenever
  // this place is read, so what cannot match now never will.
  site.maybe_constant = !keep || may_hold_names_of(ctx.constants, site.base);
  site.maybe_index = !keep;
  for (const IndexVar& index : current) {
    std::string_view name = index.name;
    if (extends_stem(name, site.base)) site.maybe_index = true;
  }
  site.kind = word_kind(site.base, site.part_count, site.number);
  site.constant_grid = -1;
  site.variable_grid = -1;
  if (keep && ctx.variables.sealed) {
    if (site.maybe_constant)
      site.constant_grid = sole_grid(ctx.constants, site.base, site.part_count);
    site.variable_grid = sole_grid(ctx.variables, site.base, site.part_count);
  }
  site.direct = site.kind == NameSite::Kind::kName && site.part_count > 0 &&
                (site.constant_grid >= 0 || site.variable_grid >= 0) && !site.maybe_index &&
                (site.constant_grid >= 0 || !site.maybe_constant);
  site.always_declared = site.direct && site.variable_grid >= 0 &&
                         grid_holds_all(ctx, current, site.variable_grid,
                                        cache.parts.data() + site.first_part, site.part_count);
  // Neither a constant nor an index can have the name of a direct site that
  // no constant may have: a variable of its grid.
  site.write_as = !site.direct                                   ? NameSite::WriteAs::kAny
                  : site.always_declared && !site.maybe_constant ? NameSite::WriteAs::kVariable
                  : !site.maybe_constant    ? NameSite::WriteAs::kVariableIfDeclared
                  : site.constant_grid >= 0 ? NameSite::WriteAs::kConstant
                                            : NameSite::WriteAs::kAny;
  return site;
}

// A subscript that is an expression, evaluated again; kept out of the way
// of the subscripts that need no evaluation.
[[gnu::noinline]] bool expression_value(ExprState& ctx, const IndexStack& current,
                                        const SubscriptPart& part, int& value) {
  char* text = part.text;
  double v;
  if (!eval_expr(ctx, text, ctx.constants, whole_list(current), v)) return false;
  value = to_index_int(v);
  return true;
}

// The value of one subscript in the current combination; false after the
// evaluator's message.
bool part_value(ExprState& ctx, const IndexStack& current, const SubscriptPart& part, int& value) {
  if (part.kind == SubscriptPart::Kind::kExpression)
    return expression_value(ctx, current, part, value);
  value = unevaluated_value(current.data(), part);
  return true;
}

bool replay(ExprState& ctx, NameCache& cache, const IndexStack& current, NameSite& site,
            char*& cursor, std::string& scratch, std::string_view& flat) {
  const SubscriptPart* parts = cache.parts.data() + site.first_part;
  cache.has_values = site.constant_grid >= 0 || site.variable_grid >= 0;
  if (site.direct) {
    if (!read_subscript_values(ctx, cache, current, site)) return false;
    flat = {};
  } else if (site.part_count == 0) {
    flat = site.base;  // the statement's own text
  } else {
    // Room for every suffix, cut to what they took.
    scratch.resize(site.base.size() + site.part_count * kSuffixSize);
    char* text = scratch.data();
    copy_bytes(text, site.base.data(), site.base.size());
    size_t n = site.base.size();
    for (uint32_t i = 0; i < site.part_count; ++i) {
      int value;
      if (!part_value(ctx, current, parts[i], value)) return false;
      if (cache.has_values) cache.values[i] = value;
      n += write_suffix(ctx.suffixes, text + n, value);
    }
    scratch.resize(n);
    flat = scratch;
  }
  cursor = site.end;
  return true;
}

}  // namespace

NameSite::Kind word_kind(std::string_view base, size_t subscripts, double& number) {
  // The flat name's first character decides whether it is literal text;
  // the terminator counts as one of the literal characters.
  char first = !base.empty() ? base[0] : subscripts > 0 ? '_' : '\0';
  if (!kLiteralStart.contains(first)) return NameSite::Kind::kName;
  if (subscripts == 0 && is_plain_number(base) && parse_number_run(base, number)) {
    return NameSite::Kind::kNumber;
  }
  return NameSite::Kind::kText;
}

bool reread_name(ExprState& ctx, NameCache& cache, const IndexStack& current, NameSite& site,
                 std::string& scratch, std::string_view& flat) {
  char* end;
  return replay(ctx, cache, current, site, end, scratch, flat);
}

bool read_values_from(ExprState& ctx, NameCache& cache, const IndexStack& current,
                      const NameSite& site, uint32_t first) {
  const SubscriptPart* parts = cache.parts.data() + site.first_part;
  for (uint32_t i = first; i < site.part_count; ++i) {
    if (!part_value(ctx, current, parts[i], cache.values[i])) return false;
  }
  return true;
}

std::string_view direct_flat_name(const NameCache& cache, const NameSite& site,
                                  std::string& scratch) {
  build_flat_name(scratch, site.base, cache.values, site.part_count);
  return scratch;
}

void clear_name_cache(NameCache& cache) {
  cache.places.clear();
  cache.sites.clear();
  cache.parts.clear();
}

bool is_known_name(const Session& ctx, const NameCache& cache, const char* cursor) {
  return cache.places.get(ctx.line_buffer, cursor) != 0;
}

NameSite* read_name_at(ExprState& ctx, NameCache& cache, const IndexStack& current, char*& cursor,
                       std::string& scratch, std::string_view& flat) {
  // Only places of the statement buffer that will be read again are
  // remembered.
  bool keep = !ctx.plans.once && !ctx.plain && PlaceMap::contains(ctx.line_buffer, cursor);
  if (int32_t known = cache.places.get(ctx.line_buffer, cursor); known != 0) {
    NameSite& site = cache.sites[static_cast<size_t>(known - 1)];
    return replay(ctx, cache, current, site, cursor, scratch, flat) ? &site : nullptr;
  }
  char* start = cursor;
  cache.has_values = false;
  cache.spans.clear();
  {
    // The subscripts are read by the site after this; one that is an
    // expression learns its plan at its first replay.
    ReadOnce once(ctx.plans, true);
    if (!read_symbol_name(ctx, cursor, ctx.constants, whole_list(current), scratch, &cache.spans))
      return nullptr;
  }
  flat = scratch;
  if (!keep) {
    cache.passing = learn_site(ctx, cache, current, start, cursor, false);
    return &cache.passing;
  }
  cache.sites.push_back(learn_site(ctx, cache, current, start, cursor, true));
  cache.places.set(ctx.line_buffer, start, static_cast<int32_t>(cache.sites.size()));
  return &cache.sites.back();
}

}  // namespace tarnflux
