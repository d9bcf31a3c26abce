/*
 * Renders a check report as one HTML page in Spanish, with its style sheet inline. The totals come
 * from the JSON form of the same report, so both outputs share one way of counting; the rest is
 * read straight from the report structures. The page is built by appending to a single string:
 * header, summary figures, then per document its problems and a section per specification. Text
 * from the model or the IDS file goes through escape_markup before it is appended, and fixed
 * status names and numbers are appended as they are.
 */
#include "ids/audit/catalogue.hpp"
#include "ids/markup_escape.hpp"
#include "ids/report.hpp"

namespace ifc_sidecar::ids {

namespace {

// The .status.* rules are tied to the strings status_name() returns, because to_html writes that
// string as a class. A status renamed in one place only would lose its colours. The text goes into
// the style element unescaped, so it must not contain a closing style tag.
constexpr std::string_view kStyle = R"css(
body { font-family: "DM Sans", sans-serif; background: #0b1a33; color: #eef2fb; margin: 0; padding: 32px 40px; line-height: 1.5; }
h1 { font-family: Poppins, sans-serif; font-size: 1.5rem; margin: 0 0 4px; }
h2 { font-size: 1.1rem; margin: 28px 0 4px; }
.muted { color: #9aa8c7; }
.figures { display: flex; gap: 16px; flex-wrap: wrap; margin: 16px 0; }
.figure { background: #13274a; border: 1px solid rgba(255,255,255,0.12); border-radius: 12px; padding: 12px 18px; min-width: 150px; }
.figure strong { display: block; font-size: 1.4rem; }
.spec { background: #13274a; border: 1px solid rgba(255,255,255,0.12); border-radius: 12px; padding: 16px 20px; margin: 16px 0; }
.status { display: inline-block; padding: 2px 10px; border-radius: 999px; font-size: 0.8rem; font-weight: 600; }
.status.passed { background: rgba(46, 204, 113, 0.2); color: #7ee2a8; }
.status.failed { background: rgba(255, 149, 19, 0.2); color: #ffb866; }
.status.notApplicable { background: rgba(154, 168, 199, 0.2); color: #c5cee3; }
.status.invalid { background: rgba(255, 82, 82, 0.2); color: #ff9a9a; }
.problems li { margin: 4px 0; }
table { border-collapse: collapse; width: 100%; font-size: 0.85rem; margin-top: 8px; }
th, td { text-align: left; padding: 5px 8px; border-bottom: 1px solid rgba(255,255,255,0.12); vertical-align: top; }
th { color: #9aa8c7; font-weight: 500; }
)css";

// Used for the problems of a whole document and for those of one specification. An empty list
// gives an empty string, so no empty ul element reaches the page. The code goes into data-code
// unescaped and therefore must stay free of quotes and markup, while the message is escaped
// because it can quote text from the document.
std::string problem_list(const std::vector<audit::Problem>& problems) {
    if (problems.empty()) return {};
    std::string html = "<ul class=\"problems\">\n";
    for (const auto& problem : problems)
        html += "<li data-code=\"" + std::string(audit::code_id(problem.code)) + "\">" +
                escape_markup(audit::full_text(problem, audit::Language::Spanish)) + "</li>\n";
    return html + "</ul>\n";
}

}  // namespace

std::string to_html(const ModelReport& report) {
    // This builds the complete JSON report, failures included, although just its summary is used
    // below. The reference named summary points into this object, so the object has to live as
    // long as the figures are being written.
    auto json = to_json(report);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Informe IDS · " +
        escape_markup(report.model_file) + "</title>\n<style>" + std::string(kStyle) +
        "</style>\n</head>\n<body>\n";
    html += "<h1>Informe de comprobación IDS</h1>\n<p class=\"muted\">Modelo <strong>" +
            escape_markup(report.model_file) + "</strong> (" + escape_markup(report.schema) + ")</p>\n";
    const auto& summary = json["summary"];
    html += "<div class=\"figures\">";
    html += "<div class=\"figure\"><strong id=\"total-specifications\">" +
            std::to_string(summary["specifications"].get<std::size_t>()) +
            "</strong><span>Especificaciones</span></div>";
    html += "<div class=\"figure\"><strong id=\"total-passed\">" +
            std::to_string(summary["passed"].get<std::size_t>()) + "</strong><span>Aprobadas</span></div>";
    html += "<div class=\"figure\"><strong id=\"total-failed\">" +
            std::to_string(summary["failed"].get<std::size_t>()) + "</strong><span>Suspendidas</span></div>";
    html += "<div class=\"figure\"><strong id=\"total-not-applicable\">" +
            std::to_string(summary["notApplicable"].get<std::size_t>()) +
            "</strong><span>No aplicables</span></div>";
    html += "<div class=\"figure\"><strong id=\"total-invalid\">" +
            std::to_string(summary["invalid"].get<std::size_t>()) + "</strong><span>No válidas</span></div>";
    html += "</div>\n";
    for (const auto& document : report.documents) {
        // The title falls back to the file name when the IDS has none, in which case the name
        // appears twice: as the heading and again in the muted parentheses.
        html += "<h2>" +
                escape_markup(document.report.ids_title.empty() ? document.file : document.report.ids_title) +
                " <span class=\"muted\">(" + escape_markup(document.file) + ")</span></h2>\n";
        html += problem_list(document.report.problems);
        for (const auto& spec : document.report.specifications) {
            // One string serves as both the data-status attribute and the CSS class, while the
            // visible label comes from status_word().
            const std::string status = status_name(spec.status);
            html += "<section class=\"spec\" data-status=\"" + status + "\">\n";
            html += "<h3>" + escape_markup(spec.name) + " <span class=\"status " + status + "\">" +
                    status_word(spec.status) + "</span></h3>\n";
            if (!spec.description.empty()) html += "<p>" + escape_markup(spec.description) + "</p>\n";
            html += "<p class=\"muted\">Se aplica a " + escape_markup(spec.applicability) +
                    " · especificación " + escape_markup(spec.cardinality) + "</p>\n";
            const bool checked =
                spec.status == SpecificationStatus::Passed || spec.status == SpecificationStatus::Failed;
            // Counts are written for Passed and Failed alone; a specification that was not
            // applicable or is invalid shows its reason and problems instead of zeros that could
            // be read as a result.
            if (checked)
                html += "<p>Aplicables: <strong class=\"applicable\">" + std::to_string(spec.applicable) +
                        "</strong> · cumplen: <strong class=\"passed\">" + std::to_string(spec.passed) +
                        "</strong> · no cumplen: <strong class=\"failed\">" + std::to_string(spec.failed) +
                        "</strong></p>\n";
            if (!spec.status_reason.empty())
                html += "<p class=\"muted\">" + escape_markup(spec.status_reason) + "</p>\n";
            html += problem_list(spec.problems);
            if (!spec.failures.empty()) {
                html +=
                    "<table><thead><tr><th>GlobalId</th><th>Clase</th><th>Nombre</th><th>Requisito</"
                    "th><th>Motivo</th>"
                    "</tr></thead><tbody>\n";
                // Rows stop at kMaxListedFailures to bound the size of the page, and the line
                // after the table accounts for the rest: 2500 failures give 2000 rows and «… y 500
                // incumplimientos más». With exactly 2000 no such line is written.
                for (std::size_t i = 0; i < spec.failures.size() && i < kMaxListedFailures; ++i) {
                    const auto& f = spec.failures[i];
                    html += "<tr><td>" + escape_markup(f.global_id) + "</td><td>" +
                            escape_markup(f.ifc_class) + "</td><td>" + escape_markup(f.name) + "</td><td>" +
                            escape_markup(f.requirement) + "</td><td>" + escape_markup(f.reason) +
                            "</td></tr>\n";
                }
                html += "</tbody></table>\n";
                if (spec.failures.size() > kMaxListedFailures)
                    html += "<p class=\"muted\">… y " +
                            std::to_string(spec.failures.size() - kMaxListedFailures) +
                            " incumplimientos más.</p>\n";
            }
            html += "</section>\n";
        }
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace ifc_sidecar::ids
