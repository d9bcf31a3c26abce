/*
 * Decides whether a text is an RFC 3339 date-time by reading it once from left to right. A small
 * cursor class consumes digits and separators, and the checker tests each number's range as soon
 * as it is read. The first mismatch ends the check.
 */
#include "rfc3339.hpp"

#include <cstddef>

namespace shell::facilities::updater {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Exactly `count` digits as a number, or -1.
    int digits(std::size_t count) {
        // The position never passes the end, so this subtraction cannot wrap. A failed read leaves
        // the position where it was.
        if (text_.size() - pos_ < count) return -1;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return value;
    }
    bool take(char c) { return take_any(c, c); }
    bool take_any(char a, char b) {
        if (pos_ < text_.size() && (text_[pos_] == a || text_[pos_] == b)) return ++pos_, true;
        return false;
    }
    bool take_digit() {
        if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') return ++pos_, true;
        return false;
    }
    bool done() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool leap(int year) {
    // Century years need divisibility by 400: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1 to 12, because it indexes the table.
int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
    Reader r(text);
    const int year = r.digits(4);
    if (year < 0 || !r.take('-')) return false;
    const int month = r.digits(2);
    if (month < 1 || month > 12 || !r.take('-')) return false;
    const int day = r.digits(2);
    // Accepts 2024-02-29 and refuses 2026-02-29; the -1 of a failed read falls below 1.
    if (day < 1 || day > days_in_month(year, month)) return false;
    if (!r.take_any('T', 't')) return false;
    const int hour = r.digits(2);
    if (hour < 0 || hour > 23 || !r.take(':')) return false;
    const int minute = r.digits(2);
    if (minute < 0 || minute > 59 || !r.take(':')) return false;
    const int second = r.digits(2);
    if (second < 0 || second > 60) return false;  // 60: a leap second
    // The fraction is optional, but a dot needs at least one digit after it.
    if (r.take('.')) {
        if (!r.take_digit()) return false;
        while (r.take_digit()) {
        }
    }
    if (!r.take_any('Z', 'z')) {
        if (!r.take_any('+', '-')) return false;
        const int offset_hour = r.digits(2);
        if (offset_hour < 0 || offset_hour > 23 || !r.take(':')) return false;
        const int offset_minute = r.digits(2);
        if (offset_minute < 0 || offset_minute > 59) return false;
    }
    // Text left over after the zone makes the whole value invalid.
    return r.done();
}

}  // namespace shell::facilities::updater
