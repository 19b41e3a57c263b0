// The board page: server-rendered HTML that needs no script, small enough to be read at once.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "leaderboard/api.hpp"

namespace leaderboard {

namespace {

// Builds the board page as one string: a fixed head with its styles, the navigation, then either a
// table of runs or a line saying there are none. Rows are written in the order and with the ranks
// the slice brings; nothing is sorted or counted here. Player names go through escapeHtml() before
// they join the markup, and the head leaves main, body and html open for the renderer to close.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>zarn3d board</title>
<meta name="description" content="The best zarn3d runs, each proven by replaying its demo.">
<link rel="icon" href="data:,">
<style>
body{margin:0;background:#101018;color:#e8e8f0;font:16px/1.5 system-ui,sans-serif}
main{max-width:60rem;margin:0 auto;padding:1rem}
h1{font-size:1.6rem;margin:.5rem 0}
a{color:#9cd0ff}
nav ul{list-style:none;padding:0;display:flex;gap:1.5rem;flex-wrap:wrap}
nav a{display:inline-block;padding:.5rem 0}
nav a[aria-current]{color:#fff;font-weight:bold;text-decoration:none}
table{border-collapse:collapse;width:100%}
caption{text-align:left;padding:.5rem 0;color:#c8c8d8}
th,td{padding:.5rem .4rem;border-bottom:1px solid #33334a;text-align:left}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
td a{display:inline-block;padding:.25rem 0}
.name{overflow-wrap:anywhere}
@media (max-width:40rem){.opt{display:none}}
</style>
</head>
<body>
<main>
<h1>zarn3d board</h1>
<p>Every score here was computed by the board itself, by replaying the run's demo.</p>
)";

std::string length(double seconds) {
    // The fraction is dropped, not rounded, and minutes are not folded into hours: 125.9 seconds
    // gives 2:05 and 3725 gives 62:05.
    const auto whole = static_cast<std::int64_t>(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64 ":%02" PRId64, whole / 60, whole % 60);
    return buf;
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, writing to a separate string, so the ampersands it adds are never
    // escaped again: "<b>" becomes "&lt;b&gt;". Bytes of multibyte UTF-8 characters match no case
    // and pass through unchanged.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // With both quote characters replaced, the result can stand inside an attribute value as
        // well as in text.
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string renderBoardPage(const BoardSlice& slice, bool week) {
    std::string page = kHead;
    page += "<nav aria-label=\"Boards\"><ul><li><a href=\"/board\"";
    // Exactly one of the two board links carries aria-current, which the style sheet also uses to
    // show the chosen view.
    if (!week) page += " aria-current=\"page\"";
    page += ">All time</a></li><li><a href=\"/board?view=week\"";
    if (week) page += " aria-current=\"page\"";
    page += ">This week</a></li><li><a href=\"/\">Play</a></li></ul></nav>\n";
    if (slice.runs.empty()) {
        page += week ? "<p>No runs this week yet.</p>\n" : "<p>No runs yet.</p>\n";
    } else {
        page += "<table>\n<caption>";
        page += week ? "The best runs of the last seven days" : "The best runs of all time";
        // The first number is the rows on this page, the second the slice's total, such as "50 of
        // 730".
        page += " (" + std::to_string(slice.runs.size()) + " of " + std::to_string(slice.total) + ")</caption>\n";
        page += "<thead><tr><th scope=\"col\" class=\"n\">Rank</th><th scope=\"col\">Name</th>"
                "<th scope=\"col\" class=\"n\">Score</th><th scope=\"col\" class=\"n opt\">Kills</th>"
                "<th scope=\"col\" class=\"n opt\">Length</th><th scope=\"col\" class=\"opt\">Date</th>"
                "<th scope=\"col\">Demo</th></tr></thead>\n<tbody>\n";
        for (const RankedRun& r : slice.runs) {
            // Escaped once here and used three times below, in the cell and in both links' labels,
            // so it must not be escaped again there.
            const std::string name = escapeHtml(r.run.name);
            // The full timestamp goes into the datetime attribute, and its first ten characters
            // are shown: 2027-01-04T15:30:00Z appears as 2027-01-04.
            const std::string date = isoDate(r.run.date);
            page += "<tr><td class=\"n\">" + std::to_string(r.rank) + "</td><td class=\"name\">" + name +
                    "</td><td class=\"n\">" + std::to_string(r.run.score) + "</td><td class=\"n opt\">" +
                    std::to_string(r.run.kills) + "</td><td class=\"n opt\">" + length(r.run.seconds) +
                    "</td><td class=\"opt\"><time datetime=\"" + date + "\">" + date.substr(0, 10) +
                    "</time></td><td><a href=\"/?watch=" + r.run.id + "\" aria-label=\"Watch the run of " + name +
                    ", rank " + std::to_string(r.rank) + "\">Watch</a> · <a href=\"/api/runs/" + r.run.id +
                    "/demo\" download aria-label=\"Download demo of " + name + ", rank " + std::to_string(r.rank) +
                    "\">Download demo</a></td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace leaderboard
