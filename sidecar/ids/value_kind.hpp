#pragma once
// The kinds of value an IDS restriction can be written in (its xs: base), how a literal is read
// in each, and how temporal values are ordered. Dates, times and durations compare as what they
// stand for, never as text: "2024-01-15" equals "2024-01-15Z", and "PT90M" equals "PT1H30M".
#include <optional>
#include <string>
#include <string_view>

namespace ifc_sidecar::ids {

enum class ValueKind { String, Decimal, Integer, Boolean, Date, DateTime, Time, Duration, AnyUri };

// The kind of an XML Schema base ("xs:date"); nullopt for a base IDS does not use. An empty base
// is a string.
std::optional<ValueKind> value_kind_of_base(std::string_view base);
// The kind of value an IFC defined type holds when the engine compares it (IFCDATE is a date);
// nullopt when the type is none of the temporal ones.
std::optional<ValueKind> temporal_kind_of_ifc_type(std::string_view upper_type);

bool is_temporal(ValueKind kind);
bool is_numeric(ValueKind kind);
// Whether `literal` is a value of `kind` in its XML Schema lexical form.
bool fits_kind(ValueKind kind, std::string_view literal);
// "a date", "a number"... in Spanish and English, for problems and reasons.
std::string kind_name_es(ValueKind kind);
std::string kind_name_en(ValueKind kind);

// A point in time, or a duration, as the comparison needs it.
struct TemporalValue {
    ValueKind kind = ValueKind::Date;
    // Date, DateTime, Time: seconds from 0001-01-01T00:00:00 (Time: from midnight), in UTC when
    // a time zone is written, else as written.
    double seconds = 0;
    // Duration: months and seconds apart, since a month has no fixed length.
    long long months = 0;
    // Date, DateTime, Time: whether a time zone was written. A value with one and a value
    // without are equal never, and ordered only when more than 14 hours apart.
    bool zoned = false;
};

std::optional<TemporalValue> parse_temporal(ValueKind kind, std::string_view literal);

// -1, 0, 1; nullopt when the two cannot be ordered as XML Schema orders them (different kinds,
// durations such as P1M and P30D, a zoned and an unzoned time less than 14 hours apart).
std::optional<int> compare_temporal(const TemporalValue& a, const TemporalValue& b);

}  // namespace ifc_sidecar::ids
