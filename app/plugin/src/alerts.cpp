// The plug-in's one alert routine: a code chooses an alert text of the
// application's resource file, which shows with the code as its parameter.
#include <cstdio>
#include <string>

#include "afs/afs.h"
#include "plugin/core.h"
#include "plugin/runtime.h"

// Picks the resource number of the alert text. Code 65539 gives 1154 + 2 = 1156, -43 gives 1136,
// 6401 stands for itself through a row with id 0, and a code without a row gets 1148. Answering 0
// means that no alert is shown.
short fa_alert_id_for_code(long code) {
    struct row {
        long low, high;
        short id;  // 0: the code itself
    };
    static const row rows[] = {
        {-33, -33, 1128},     {-34, -34, 1129},     {18059, 18059, 1129}, {-54, -54, 1130},
        {-35, -35, 1131},     {-37, -37, 1132},     {-38, -38, 1133},     {-39, -39, 1134},
        {-42, -42, 1135},     {-43, -43, 1136},     {-44, -44, 1137},     {-45, -45, 1138},
        {-46, -46, 1139},     {18060, 18060, 1139}, {-47, -47, 1140},     {30464, 30464, 1140},
        {-48, -48, 1141},     {-49, -49, 1142},     {-50, -50, 1143},     {-51, -51, 1144},
        {-61, -61, 1145},     {-5000, -5000, 1146}, {-108, -108, 1147},   {12289, 12289, 1147},
        {16384, 16384, 1147}, {17985, 17985, 1153}, {17007, 17007, 1159}, {12291, 12291, 1160},
        {65544, 65545, 1164}, {6400, 6403, 0},      {1149, 1152, 0},
    };
    if (code == 0 || code == k_fa_cancelled) return 0;
    if (code >= 65537 && code <= 65541) return short(1154 + (code - 65537));
    for (const row& r : rows)
        if (code >= r.low && code <= r.high) return r.id ? r.id : short(code);
    return 1148;
}

void fa_display_alert(long code) {
    if (code == k_fa_cancelled || gbackground) return;
    short id = fa_alert_id_for_code(code);
    if (id == 0) return;
    std::string text;
    // The text is copied by the handle's size, as the resource need not end in a NUL, and the copy
    // outlives the release.
    if (Handle h = afs_api_GetResource(tvmac_fcc("TEXT"), id, 1)) {
        text.assign(*h, size_t(GetHandleSize(h)));
        ReleaseResource(h);
    }
    // This fallback runs through the same substitution below: code -43 without its resource reads
    // "An error occurred (-43)."
    if (text.empty()) text = "An error occurred (^0).";
    // Every placeholder ^0 to ^3 takes the code's decimal text.
    std::string number = std::to_string(code), out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test comes before the look at the next character, so a caret at the very end,
        // like one before any other character, is copied unchanged.
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += number;
            ++i;
        } else {
            out += text[i];
        }
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    appcore::rt_alert(appcore::k_alert_note, out);
}
