/*
 * Maps XML Schema base names and IFC type names to value kinds, tests whether a literal fits a
 * kind, and parses and orders dates, times and durations. The small readers share a cursor `pos`
 * that they move forward; a failed read may leave it midway, so callers give up at once. Points of
 * time become seconds with the zone offset already subtracted, while durations keep months apart
 * from seconds because a month has no fixed length. Comparison therefore has three results and an
 * empty one, for values that have no definite order.
 */
#include "ids/value_kind.hpp"

#include <array>
#include <cmath>

#include "ids/restriction.hpp"

namespace ifc_sidecar::ids {

namespace {

// Reads exactly `count` digits at `pos` (at least `count` when `at_least`).
std::optional<long long> digits(std::string_view text, std::size_t& pos, std::size_t count,
                                bool at_least = false) {
    // With at_least, count is only a minimum, so a year may have more than four digits; otherwise
    // reading stops after count digits and the rest is left to the caller.
    std::size_t start = pos;
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && (at_least || pos - start < count)) {
        // Checked before multiplying, so the result stays near 10^13 at most and the later sums of
        // months and days fit in long long.
        if (value > 1'000'000'000'000LL) return std::nullopt;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos - start < count) return std::nullopt;
    return value;
}

// Moves past c only when it is there, so it serves both for required separators and for optional
// parts such as a sign or a fraction.
bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Days from 0001-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long y, long long m, long long d) {
    // January and February count as the end of the year before, which puts the leap day last,
    // where it cannot shift the months that follow.
    y -= m <= 2;
    // Rounds down for negative years too: y = -1 gives era -1 and yoe 399, so yoe stays within 0
    // to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Months run from March = 0, and (153 * month + 2) / 5 is the number of days before that
    // month: April gives 155 / 5 = 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 0001-01-01, y becomes 0 and doy (153 * 10 + 2) / 5 = 306,
    // hence the 306 taken off.
    return era * 146097 + doe - 306;  // 0001-01-01 is day 0
}

bool leap(long long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Needs m from 1 to 12, since it indexes the table with m - 1; read_date checks the month before
// calling and add_duration computes one in that range.
int days_in_month(long long y, long long m) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

struct Date {
    long long year = 1, month = 1, day = 1;
};

std::optional<Date> read_date(std::string_view text, std::size_t& pos) {
    // The sign belongs to the year alone and is applied once the digits are read; the day is then
    // checked against the signed year, whose leap rule decides on 29 February.
    bool negative = expect(text, pos, '-');
    auto year = digits(text, pos, 4, true);
    if (!year || !expect(text, pos, '-')) return std::nullopt;
    auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) return std::nullopt;
    auto day = digits(text, pos, 2);
    if (!day || *month < 1 || *month > 12) return std::nullopt;
    long long y = negative ? -*year : *year;
    if (*day < 1 || *day > days_in_month(y, *month)) return std::nullopt;
    return Date{y, *month, *day};
}

// hh:mm:ss(.s+)?, 24:00:00 included; seconds from midnight.
std::optional<double> read_time(std::string_view text, std::size_t& pos) {
    auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, ':')) return std::nullopt;
    auto second = digits(text, pos, 2);
    if (!second) return std::nullopt;
    double fraction = 0;
    if (expect(text, pos, '.')) {
        // Digits after the point are summed one by one, with no limit on their number; a point
        // with no digit after it is refused.
        std::size_t start = pos;
        double scale = 0.1;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    if (*minute > 59 || *second > 59) return std::nullopt;
    // Hour 24 is accepted only as exactly midnight and yields 86400, so in a date and time it
    // equals 00:00:00 of the next day.
    if (*hour == 24 ? (*minute != 0 || *second != 0 || fraction != 0) : *hour > 23) return std::nullopt;
    return static_cast<double>(*hour * 3600 + *minute * 60 + *second) + fraction;
}

// Z, +hh:mm or -hh:mm, or nothing; the offset in seconds to subtract.
std::optional<double> read_zone(std::string_view text, std::size_t& pos, bool& zoned) {
    // Any remaining text counts as a zone here; if it turns out not to be one, the read fails and
    // the flag no longer matters.
    zoned = pos < text.size();
    if (pos == text.size()) return 0.0;
    if (expect(text, pos, 'Z')) return 0.0;
    if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
    double sign = text[pos++] == '-' ? -1 : 1;
    auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    auto minute = digits(text, pos, 2);
    // Offsets reach 14:00 at most, the same limit compare_temporal relies on for values without a
    // zone.
    if (!minute || *minute > 59 || *hour > 14 || (*hour == 14 && *minute != 0)) return std::nullopt;
    // The offset is positive east of UTC: 12:00:00+02:00 gives 7200, and 43200 - 7200 = 36000 is
    // 10:00 UTC.
    return sign * static_cast<double>(*hour * 3600 + *minute * 60);
}

// Walks through number and designator pairs, adding years and months to `months` and the rest to
// `seconds`: PT2H30M gives 7200 + 1800 = 9000 seconds.
std::optional<TemporalValue> read_duration(std::string_view text) {
    std::size_t pos = 0;
    bool negative = expect(text, pos, '-');
    if (!expect(text, pos, 'P')) return std::nullopt;
    TemporalValue value;
    value.kind = ValueKind::Duration;
    bool any = false, in_time = false, time_part = false;
    // Designators in their order; each at most once.
    std::string_view order = "YMD";
    // The search for a designator starts at `next`, just after the last one found, so P1M2Y and
    // P1Y1Y are both refused.
    std::size_t next = 0;
    while (pos < text.size()) {
        if (text[pos] == 'T') {
            if (in_time) return std::nullopt;
            in_time = true;
            // After T the letters change meaning and the search starts afresh, so an M may appear
            // once on each side.
            order = "HMS";
            next = 0;
            ++pos;
            continue;
        }
        std::size_t start = pos;
        auto number = digits(text, pos, 1, true);
        if (!number) return std::nullopt;
        double fraction = 0;
        if (in_time && expect(text, pos, '.')) {
            double scale = 0.1;
            std::size_t fraction_start = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                fraction += (text[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == fraction_start) return std::nullopt;
        }
        if (pos >= text.size()) return std::nullopt;
        auto designator = order.find(text[pos], next);
        if (designator == std::string_view::npos) return std::nullopt;
        // The text is searched for a point as well because a fraction of zero would otherwise
        // pass: PT1.0H is refused, PT1.0S is not.
        if (fraction != 0 || text.substr(start, pos - start).find('.') != std::string_view::npos)
            if (order[designator] != 'S') return std::nullopt;
        next = designator + 1;
        // The added 0x100 separates the M of minutes from the M of months in one switch.
        switch (in_time ? order[designator] + 0x100 : order[designator]) {
            case 'Y':
                value.months += *number * 12;
                break;
            case 'M':
                value.months += *number;
                break;
            case 'D':
                value.seconds += static_cast<double>(*number) * 86400;
                break;
            case 'H' + 0x100:
                value.seconds += static_cast<double>(*number) * 3600;
                break;
            case 'M' + 0x100:
                value.seconds += static_cast<double>(*number) * 60;
                break;
            case 'S' + 0x100:
                value.seconds += static_cast<double>(*number) + fraction;
                break;
            default:
                return std::nullopt;
        }
        any = true;
        time_part = time_part || in_time;
        ++pos;
    }
    // Refuses a bare P, and a T with nothing after it, as in P1YT.
    if (!any || (in_time && !time_part)) return std::nullopt;
    if (negative) {
        value.months = -value.months;
        value.seconds = -value.seconds;
    }
    return value;
}

// A duration added to a point of time (seconds from 0001-01-01) as XML Schema orders them.
double add_duration(const Date& start, const TemporalValue& duration) {
    // Months are counted from 0 so that division carries into the year, rounding down: two months
    // before February 1697 gives -1, hence year 1696 and month 12.
    long long months = start.month - 1 + duration.months;
    long long year = start.year + (months >= 0 ? months / 12 : (months - 11) / 12);
    long long month = ((months % 12) + 12) % 12 + 1;
    // The day is cut to the length of the month reached, before the seconds are added, which
    // matters only for starts after the 28th.
    long long day = std::min<long long>(start.day, days_in_month(year, month));
    return static_cast<double>(days_from_civil(year, month, day)) * 86400 + duration.seconds;
}

}  // namespace

// Only the prefix xs: is removed, and names are matched with their case. An empty base counts as
// text; an unlisted one gives no kind.
std::optional<ValueKind> value_kind_of_base(std::string_view base) {
    if (base.starts_with("xs:")) base.remove_prefix(3);
    if (base.empty() || base == "string" || base == "normalizedString" || base == "token")
        return ValueKind::String;
    if (base == "decimal" || base == "double" || base == "float") return ValueKind::Decimal;
    if (base == "integer" || base == "int" || base == "long" || base == "short" ||
        base == "nonNegativeInteger" || base == "positiveInteger" || base == "negativeInteger" ||
        base == "nonPositiveInteger")
        return ValueKind::Integer;
    if (base == "boolean") return ValueKind::Boolean;
    if (base == "date") return ValueKind::Date;
    if (base == "dateTime") return ValueKind::DateTime;
    if (base == "time") return ValueKind::Time;
    if (base == "duration") return ValueKind::Duration;
    if (base == "anyURI") return ValueKind::AnyUri;
    return std::nullopt;
}

// Compares exactly, so the caller must pass the type name in upper case.
std::optional<ValueKind> temporal_kind_of_ifc_type(std::string_view upper_type) {
    if (upper_type == "IFCDATE") return ValueKind::Date;
    if (upper_type == "IFCDATETIME") return ValueKind::DateTime;
    if (upper_type == "IFCTIME") return ValueKind::Time;
    if (upper_type == "IFCDURATION") return ValueKind::Duration;
    return std::nullopt;
}

bool is_temporal(ValueKind kind) {
    return kind == ValueKind::Date || kind == ValueKind::DateTime || kind == ValueKind::Time ||
           kind == ValueKind::Duration;
}

bool is_numeric(ValueKind kind) {
    return kind == ValueKind::Decimal || kind == ValueKind::Integer;
}

bool fits_kind(ValueKind kind, std::string_view literal) {
    switch (kind) {
        case ValueKind::String:
        case ValueKind::AnyUri:
            return true;
        case ValueKind::Decimal:
            return parse_number(literal).has_value();
        case ValueKind::Integer:
            return is_integer_literal(literal);
        case ValueKind::Boolean:
            return literal == "true" || literal == "false" || literal == "1" || literal == "0";
        // The temporal kinds end up here: a literal fits when it parses in full.
        default:
            return parse_temporal(kind, literal).has_value();
    }
}

// The phrases carry their article so that they can be set into a sentence; the last return serves
// values outside the enumeration.
std::string kind_name_es(ValueKind kind) {
    switch (kind) {
        case ValueKind::String:
            return "un texto";
        case ValueKind::Decimal:
            return "un número";
        case ValueKind::Integer:
            return "un número entero";
        case ValueKind::Boolean:
            return "un valor lógico (true o false)";
        case ValueKind::Date:
            return "una fecha (AAAA-MM-DD)";
        case ValueKind::DateTime:
            return "una fecha y hora (AAAA-MM-DDThh:mm:ss)";
        case ValueKind::Time:
            return "una hora (hh:mm:ss)";
        case ValueKind::Duration:
            return "una duración (como PT2H30M)";
        case ValueKind::AnyUri:
            return "una dirección";
    }
    return "un valor";
}

std::string kind_name_en(ValueKind kind) {
    switch (kind) {
        case ValueKind::String:
            return "a text";
        case ValueKind::Decimal:
            return "a number";
        case ValueKind::Integer:
            return "an integer";
        case ValueKind::Boolean:
            return "a boolean (true or false)";
        case ValueKind::Date:
            return "a date (YYYY-MM-DD)";
        case ValueKind::DateTime:
            return "a date and time (YYYY-MM-DDThh:mm:ss)";
        case ValueKind::Time:
            return "a time (hh:mm:ss)";
        case ValueKind::Duration:
            return "a duration (such as PT2H30M)";
        case ValueKind::AnyUri:
            return "an address";
    }
    return "a value";
}

std::optional<TemporalValue> parse_temporal(ValueKind kind, std::string_view text) {
    std::size_t pos = 0;
    TemporalValue value;
    value.kind = kind;
    switch (kind) {
        case ValueKind::Date: {
            auto date = read_date(text, pos);
            // A failed date gives an empty zone, so the single test below covers both; the test on
            // pos refuses trailing text.
            auto zone = date ? read_zone(text, pos, value.zoned) : std::nullopt;
            if (!zone || pos != text.size()) return std::nullopt;
            value.seconds =
                static_cast<double>(days_from_civil(date->year, date->month, date->day)) * 86400 - *zone;
            return value;
        }
        case ValueKind::DateTime: {
            auto date = read_date(text, pos);
            if (!date || !expect(text, pos, 'T')) return std::nullopt;
            auto time = read_time(text, pos);
            auto zone = time ? read_zone(text, pos, value.zoned) : std::nullopt;
            if (!zone || pos != text.size()) return std::nullopt;
            value.seconds = static_cast<double>(days_from_civil(date->year, date->month, date->day)) * 86400 +
                            *time - *zone;
            return value;
        }
        case ValueKind::Time: {
            auto time = read_time(text, pos);
            auto zone = time ? read_zone(text, pos, value.zoned) : std::nullopt;
            if (!zone || pos != text.size()) return std::nullopt;
            // Not wrapped into one day: 01:00:00+02:00 gives 3600 - 7200 = -3600.
            value.seconds = *time - *zone;
            return value;
        }
        case ValueKind::Duration:
            return read_duration(text);
        default:
            return std::nullopt;
    }
}

// Returns -1, 0 or 1, or nothing when the kinds differ or the order is undecided; callers must not
// take an empty result for equality.
std::optional<int> compare_temporal(const TemporalValue& a, const TemporalValue& b) {
    if (a.kind != b.kind) return std::nullopt;
    auto order = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.kind != ValueKind::Duration) {
        if (a.zoned == b.zoned) return order(a.seconds, b.seconds);
        // A value without a zone may lie up to 14 hours either way, so against a zoned one only a
        // gap of more than 50400 seconds decides; anything closer, even equal seconds, stays
        // undecided.
        constexpr double kFourteenHours = 14 * 3600;
        if (a.seconds + kFourteenHours < b.seconds) return -1;
        if (a.seconds - kFourteenHours > b.seconds) return 1;
        return std::nullopt;
    }
    // Equal months cancel out whatever the starting point, so the seconds alone decide.
    if (a.months == b.months) return order(a.seconds, b.seconds);
    // The four reference points of XML Schema: two durations are ordered only when they are
    // ordered the same way from each.
    static constexpr std::array<Date, 4> kReferences = {Date{1696, 9, 1}, Date{1697, 2, 1}, Date{1903, 3, 1},
                                                        Date{1903, 7, 1}};
    std::optional<int> agreed;
    for (const auto& start : kReferences) {
        int here = order(add_duration(start, a), add_duration(start, b));
        // P1M against P30D is equal from September 1696 (30 days) but less from February 1697 (28
        // days), so it has no order; against P27D it is greater from all four.
        if (agreed && *agreed != here) return std::nullopt;
        agreed = here;
    }
    return agreed;
}

}  // namespace ifc_sidecar::ids
