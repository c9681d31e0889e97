#pragma once
// Screen clutter in a screenshot's OCR lines: times, dates, status-bar text, app buttons and
// dating-app notices. A line is clutter when any pattern is found anywhere in its text.

#include <array>
#include <string_view>

namespace lumeno::ocr {

// ICU regular expressions. Being searched for, not matched whole, the day and keyword patterns
// also catch words that contain them ("money", "friend", "present"); that is intended.
inline constexpr std::array<std::string_view, 52> ignoredLinePatterns = {
    R"((?i)Sent)",
    R"((?i)GIF)",
    R"((?i)openers)",
    R"((?i)reply)",
    R"((?i)improve)",
    R"((?i)type a message\.\.\.?)",
    R"((?i)\b(1[0-2]|0?[1-9]):[0-5][0-9] (AM|PM))",
    R"(\b([01]?[0-9]|2[0-3]):[0-5][0-9]\b)",
    R"((?i)YESTERDAY)",
    R"((?i)MON(?:DAY)?)",
    R"((?i)TUE(?:SDAY)?)",
    R"((?i)WED(?:NESDAY)?)",
    R"((?i)THU(?:RSDAY)?)",
    R"((?i)FRI(?:DAY)?)",
    R"((?i)SAT(?:URDAY)?)",
    R"((?i)SUN(?:DAY)?)",
    R"(YOU\s+MATCHED\s+WITH\s+[A-Z0-9\/]+\s+ON\s+[0-9]{2}/[0-9]{2}/[0-9]{2})",
    R"(^[A-Z][a-z]{2},\s[A-Z][a-z]{2}\s\d{1,2},\s\d{2}:\d{2}$)",
    R"([0-9]+\s+Straight)",
    R"([0-9]+\s+mi(?:le)?s?\s+away)",
    R"(Matched\s+[0-9]+\s+Preference)",
    R"(Tinder\s+Platinum)",
    R"(^Posts$)",
    R"(^Search$)",
    R"(Edit\s+profile)",
    R"(Share\s+profile)",
    R"(^.?$)",
    R"(^\d{1,2}:\d{2}$)",
    R"(^\d+$)",
    R"(^(?i)(guy|girl):$)",
    R"(^return$)",
    R"(^more$)",
    R"(^123$)",
    R"(^Straight$)",
    R"((?i)2G|3G|4G|5G|LTE|Edge)",
    R"((?i)Orange|ATT|Vodafone|Sprint|Verizon|T-Mobile|US Cellular)",
    R"((?i)following)",
    R"((?i)followers)",
    R"((?i)likes)",
    R"((?i)message)",
    R"(^([a-zA-Z])\1+$)",
    R"(^[^a-zA-Z]+$)",
    R"(^[a-zA-Z]{1}$)",
    R"(^\d{1,2}\s+ml\.$)",
    R"(^\d{1,2}\s+miles?\s+away$)",
    R"(^\d{1,2}\s+km\.$)",
    R"(^\d{1,2}\s+km$)",
    R"(^\d{1,2}\s+kilometres?\s+away$)",
    R"(^less than a mile away$)",
    R"(^less than a kilometre away$)",
    R"(^1 mile away$)",
    R"(^1 kilometre away$)",
};

// Whether any of ignoredLinePatterns is found in the UTF-8 `text`. The patterns are compiled once
// per process; each thread keeps its own matchers, so this may be called from any thread.
bool isIgnoredLine(std::string_view text);

}  // namespace lumeno::ocr
