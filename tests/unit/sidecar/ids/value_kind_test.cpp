// Dates, times and durations compare as what they stand for, with XML Schema's order: exact (no
// tolerance), time zones taken into account, and some pairs left unordered.
#include "ids/value_kind.hpp"

#include <gtest/gtest.h>

#include "ids/restriction.hpp"

namespace ifc_sidecar::ids {
namespace {

// An empty result can mean an unordered pair or a text that did not parse. The two EXPECT lines
// tell them apart, because a parse failure is reported even where the table expects no order.
std::optional<int> compare(ValueKind kind, const std::string& a, const std::string& b) {
    auto x = parse_temporal(kind, a);
    auto y = parse_temporal(kind, b);
    EXPECT_TRUE(x.has_value()) << a;
    EXPECT_TRUE(y.has_value()) << b;
    if (!x || !y) return std::nullopt;
    return compare_temporal(*x, *y);
}

TEST(IdsTemporalValues, CompareByWhatTheyStandFor) {
    using K = ValueKind;
    // An unzoned value may lie up to 14 hours either side of UTC. 2022-01-01 thus starts somewhere
    // from 10:00Z the day before to 14:00Z that day, which straddles 2022-01-01+00:00 but lies
    // wholly before 2022-01-03Z. Durations work alike: P1M spans 28 to 31 days, so it is longer
    // than P27D but has no order against P30D. PT2H30M15S is 7200 + 1800 + 15 = 9015 seconds.
    struct Case {
        K kind;
        std::string a, b;
        std::optional<int> order;
    } cases[] = {
        {K::Date, "1975-11-15", "1975-11-15", 0},
        {K::Date, "1975-11-15", "1975-11-16", -1},
        {K::Date, "2000-02-29", "1999-12-31", 1},
        {K::Date, "2022-01-01Z", "2022-01-01+00:00", 0},
        {K::Date, "2022-01-01", "2022-01-01+00:00", std::nullopt},  // zoned against unzoned
        {K::Date, "2022-01-01", "2022-01-03Z", -1},                 // more than 14 hours apart
        {K::DateTime, "2052-08-11T03:03:33", "2052-08-11T03:03:33.5", -1},
        {K::DateTime, "2052-08-11T03:03:33Z", "2052-08-11T05:03:33+02:00", 0},
        {K::DateTime, "2024-01-01T24:00:00", "2024-01-02T00:00:00", 0},
        {K::Time, "10:00:00", "09:59:59.999", 1},
        {K::Time, "10:00:00Z", "11:00:00+01:00", 0},
        {K::Duration, "PT2H30M15S", "PT9015S", 0},
        {K::Duration, "PT90M", "PT1H30M", 0},
        {K::Duration, "P1DT12H", "PT36H", 0},
        {K::Duration, "PT2H30M15S", "PT2H30M16S", -1},
        {K::Duration, "P1Y", "P12M", 0},
        {K::Duration, "P1M", "P30D", std::nullopt},  // months have no fixed length
        {K::Duration, "P1M", "P27D", 1},
        {K::Duration, "-P1D", "PT0S", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(compare(c.kind, c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(IdsTemporalValues, LexicalFormsAreXmlSchemas) {
    using K = ValueKind;
    for (const char* good : {"1975-11-15", "2024-02-29", "-0044-03-15", "2024-01-15+05:30"})
        EXPECT_TRUE(fits_kind(K::Date, good)) << good;
    // The refusals cover the calendar as well as the form: 2023 is no leap year, there is no month
    // 13, a year needs four digits, and a date carries no time part.
    for (const char* bad : {"2023-02-29", "1975-13-01", "75-11-15", "1975-11-15T00:00:00", "15/11/1975", ""})
        EXPECT_FALSE(fits_kind(K::Date, bad)) << bad;
    for (const char* good : {"PT2H30M15S", "P1DT12H", "P2Y", "PT0.5S", "-P3D"})
        EXPECT_TRUE(fits_kind(K::Duration, good)) << good;
    // A duration needs the leading P and at least one field, and T must be followed by a time
    // field. Hours belong after T and days before it, only seconds take a fraction, and years come
    // before months.
    for (const char* bad : {"P", "PT", "P1H", "PT1D", "P1.5D", "2H", "P1M2Y"})
        EXPECT_FALSE(fits_kind(K::Duration, bad)) << bad;
    EXPECT_TRUE(fits_kind(K::Time, "23:59:59.25"));
    // Hour 24 is allowed only as 24:00:00, the end of the day.
    EXPECT_FALSE(fits_kind(K::Time, "24:00:01"));
    EXPECT_TRUE(fits_kind(K::DateTime, "2052-08-11T03:03:33"));
    EXPECT_FALSE(fits_kind(K::DateTime, "2052-08-11 03:03:33"));
}

// The type name is what differs between a date, a duration and a label here. The text is the same
// kind of string in all of them, and the tests below rely on the type to choose the comparison.
ifc::DataValue typed(const std::string& type, const std::string& text) {
    ifc::DataValue value;
    value.type = type;
    value.text = text;
    return value;
}

// The base is set before the facets are added, because add judges each bound against it, as the
// NotOfBase case below shows.
Restriction bounds(const std::string& base,
                   std::initializer_list<std::pair<std::string, std::string>> facets) {
    Restriction r;
    r.base = base;
    for (const auto& [kind, value] : facets) EXPECT_EQ(r.add(kind, value), FacetError::None) << kind << value;
    return r;
}

TEST(IdsTemporalValues, BoundsAndValuesOfModelPropertiesCompareByValue) {
    auto dates = bounds("xs:date", {{"minInclusive", "1975-11-15"}, {"maxExclusive", "2052-08-11"}});
    EXPECT_TRUE(dates.matches(typed("IFCDATE", "1975-11-15"))) << "inclusive bound, exact";
    EXPECT_FALSE(dates.matches(typed("IFCDATE", "1975-11-14")));
    EXPECT_TRUE(dates.matches(typed("IFCDATE", "2052-08-10")));
    EXPECT_FALSE(dates.matches(typed("IFCDATE", "2052-08-11"))) << "exclusive bound, exact";
    // A property whose text does not parse as its type simply does not match; it is no error.
    EXPECT_FALSE(dates.matches(typed("IFCDATE", "not a date")));

    auto durations = bounds("xs:duration", {{"minInclusive", "PT2H30M15S"}, {"maxInclusive", "P1DT12H"}});
    EXPECT_TRUE(durations.matches(typed("IFCDURATION", "PT9015S")));
    EXPECT_FALSE(durations.matches(typed("IFCDURATION", "PT2H30M14S"))) << "one second short: no tolerance";
    EXPECT_TRUE(durations.matches(typed("IFCDURATION", "PT36H")));
    // P2D is 48 hours, past the upper bound of P1DT12H, which is 36.
    EXPECT_FALSE(durations.matches(typed("IFCDURATION", "P2D")));

    auto after = bounds("xs:dateTime", {{"minExclusive", "2052-08-11T03:03:33"}});
    EXPECT_FALSE(after.matches(typed("IFCDATETIME", "2052-08-11T03:03:33")));
    EXPECT_TRUE(after.matches(typed("IFCDATETIME", "2052-08-11T03:03:33.001")));

    // A simple value compares by value when the property is a date, time or duration ...
    Restriction noon;
    noon.simple = "12:00:00Z";
    // 13:00:00+01:00 is 12:00:00Z, the same instant written in another zone.
    EXPECT_TRUE(noon.matches(typed("IFCTIME", "13:00:00+01:00")));
    Restriction ninety;
    ninety.simple = "PT90M";
    EXPECT_TRUE(ninety.matches(typed("IFCDURATION", "PT1H30M")));
    // ... where a time zone against none stays unequal, and a label stays text.
    Restriction new_year;
    new_year.simple = "2022-01-01";
    EXPECT_FALSE(new_year.matches(typed("IFCDATE", "2022-01-01+00:00")));
    EXPECT_FALSE(ninety.matches(typed("IFCLABEL", "PT1H30M")));

    Restriction bad;
    bad.base = "xs:date";
    EXPECT_EQ(bad.add("minInclusive", "2052-13-01"), FacetError::NotOfBase);
    // The refused bound before it does not stop a later valid one from being accepted.
    EXPECT_EQ(bad.add("maxInclusive", "2052-08-11"), FacetError::None);
}

// The pattern must cover the whole word, so t.* takes "true" and not "false". It is compiled and
// pushed straight into the restriction, which has no base or simple value, leaving the pattern as
// the only condition.
TEST(IdsTemporalValues, PatternsMatchBooleansAsTheirWords) {
    Restriction r;
    auto pattern = Pattern::compile("t.*");
    ASSERT_TRUE(pattern);
    r.patterns.push_back(*pattern);
    ifc::DataValue yes;
    yes.kind = ifc::DataValue::Kind::Boolean;
    yes.text = "true";
    // Copying keeps the Boolean kind, so the two values differ only in their text.
    ifc::DataValue no = yes;
    no.text = "false";
    EXPECT_TRUE(r.matches(yes));
    EXPECT_FALSE(r.matches(no));
}

}  // namespace
}  // namespace ifc_sidecar::ids
