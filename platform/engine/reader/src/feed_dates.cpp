// Calendar arithmetic for the summary's dates: PDF date strings into
// universal time.
#include <algorithm>

#include "feed_internal.h"

namespace reader {
namespace feed {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, long m, long d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, int out[3]) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp + (mp < 10 ? 3 : -9);
    out[0] = int(yoe + era * 400 + (m <= 2));
    out[1] = int(m);
    out[2] = int(d);
}

// PDF dates "D:YYYYMMDDHHmmSS" with an optional offset from universal time
// ("Z", "+HH'mm'", "-HH'mm'") into the six fields, in universal time; month

}  // namespace

void parse_date(const std::string& s, int out[6]) {
    std::string d = s.rfind("D:", 0) == 0 ? s.substr(2) : s;
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    size_t at = 0;
    int fields = 0;
    for (int i = 0; i < 6; i++) out[i] = 0;
    for (int i = 0; i < 6; i++) {
        if (at + size_t(widths[i]) > d.size()) break;
        int v = 0;
        bool ok = true;
        for (int k = 0; k < widths[i]; k++) {
            char c = d[at + size_t(k)];
            if (c < '0' || c > '9') ok = false;
            v = v * 10 + (c - '0');
        }
        if (!ok) break;
        out[i] = v;
        at += size_t(widths[i]);
        fields++;
    }
    if (out[1] < 1 || out[1] > 12) {
        out[1] = 0;
        return;
    }
    if (fields < 4 || at >= d.size() || (d[at] != '+' && d[at] != '-')) return;
    auto two = [&](size_t p) {
        return p + 1 < d.size() && d[p] >= '0' && d[p] <= '9' && d[p + 1] >= '0' && d[p + 1] <= '9'
                   ? (d[p] - '0') * 10 + (d[p + 1] - '0')
                   : -1;
    };
    int oh = two(at + 1);
    if (oh < 0 || oh > 23) return;
    size_t mp = at + 3;
    if (mp < d.size() && d[mp] == '\'') mp++;
    int om = std::max(0, two(mp));
    if (om > 59) om = 0;
    long offset = (d[at] == '-' ? -1L : 1L) * (oh * 60L + om);
    // Local time minus its offset is universal time.
    int day = out[2] >= 1 && out[2] <= 31 ? out[2] : 1;
    long minutes = days_from_civil(out[0], out[1], day) * 1440L + out[3] * 60L + out[4] - offset;
    long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    long rest = minutes - days * 1440;
    int ymd[3];
    civil_from_days(days, ymd);
    out[0] = ymd[0];
    out[1] = ymd[1];
    out[2] = ymd[2];
    out[3] = int(rest / 60);
    out[4] = int(rest % 60);
}

}  // namespace feed
}  // namespace reader
