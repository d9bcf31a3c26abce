/*
 * Builds the whole comparison page as one string, with its styles embedded. to_html appends in
 * reading order: the heading with both versions, the totals, the count per kind of change, then a
 * table for each group that is not empty. Text taken from the models and the file names goes
 * through escape_markup on its way in, while literals and the wording tables go in as they stand.
 * element_cells does its own escaping, so it must be given raw text.
 */
#include <cstdio>

#include "diff/report.hpp"
#include "diff/wording.hpp"
#include "ids/markup_escape.hpp"

namespace ifc_sidecar::diff {

namespace {

using ids::escape_markup;

// Elements listed per group; the counts are always exact.
constexpr std::size_t kMaxListed = 5000;

// The class names here are the ones the functions below write: added, removed and changed come
// from figure's kind argument, old and new from the cells of the changes table. Rename them in
// both places or the colours are lost.
constexpr std::string_view kStyle = R"css(
body { font-family: "DM Sans", sans-serif; background: #f5f7fb; color: #1a2333; margin: 0; padding: 32px 40px; line-height: 1.5; }
h1 { font-family: Poppins, sans-serif; font-size: 1.5rem; margin: 0 0 4px; color: #011261; }
h2 { font-size: 1.1rem; margin: 28px 0 8px; color: #011261; }
.muted { color: #7b88a8; }
.figures { display: flex; gap: 16px; flex-wrap: wrap; margin: 16px 0; }
.figure { background: #fff; border: 1px solid #e7eaf3; border-radius: 12px; padding: 12px 18px; min-width: 130px; }
.figure strong { display: block; font-size: 1.4rem; }
.added strong { color: #1e8e4f; } .removed strong { color: #c62828; } .changed strong { color: #e07b00; }
table { border-collapse: collapse; width: 100%; font-size: 0.85rem; background: #fff; border: 1px solid #e7eaf3; }
th, td { text-align: left; padding: 5px 8px; border-bottom: 1px solid #e7eaf3; vertical-align: top; }
th { color: #7b88a8; font-weight: 500; }
td.old { color: #c62828; } td.new { color: #1e8e4f; }
code { font-size: 0.8rem; }
@media print { body { padding: 0; } .figure, table { break-inside: avoid; } }
)css";

// Gives exactly three cells. The three table headers that begin with GlobalId, Clase and Nombre,
// and the blank cells of the changes table, depend on that number.
std::string element_cells(const ElementRef& e) {
    return "<td><code>" + escape_markup(e.global_id) + "</code></td><td>" + escape_markup(e.ifc_class) +
           "</td><td>" + escape_markup(e.name) + "</td>";
}

std::string element_table(const std::vector<ElementRef>& elements) {
    std::string html =
        "<table><thead><tr><th>GlobalId</th><th>Clase</th><th>Nombre</th></tr></thead><tbody>\n";
    for (std::size_t i = 0; i < elements.size() && i < kMaxListed; ++i)
        html += "<tr>" + element_cells(elements[i]) + "</tr>\n";
    html += "</tbody></table>\n";
    if (elements.size() > kMaxListed)
        html += "<p class=\"muted\">… y " + std::to_string(elements.size() - kMaxListed) + " más.</p>\n";
    return html;
}

// kind serves as both CSS class and the end of the id, so "added" gives id "total-added"; it must
// be unique on the page. Neither kind nor label is escaped, which suits the literals to_html
// passes.
std::string figure(const char* kind, std::size_t count, const char* label) {
    return "<div class=\"figure " + std::string(kind) + "\"><strong id=\"total-" + kind + "\">" +
           std::to_string(count) + "</strong><span>" + label + "</span></div>";
}

std::string distance_text(double distance, const std::string& unit) {
    char text[48];
    // Three decimals, whatever the unit: 0.1254 with unit "m" ends up as "0,125 m". snprintf cuts
    // a longer number to fit the buffer instead of writing past it.
    std::snprintf(text, sizeof text, "%.3f", distance);
    std::string out = text;
    // Spanish decimal comma. The test for npos matters because the C locale in force may already
    // have written a comma.
    if (auto dot = out.find('.'); dot != std::string::npos) out[dot] = ',';
    return out + " " + unit;
}

}  // namespace

std::string to_html(const ComparedFiles& compared) {
    const Comparison& c = compared.comparison;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Comparación · " +
        escape_markup(compared.new_file) + "</title>\n<style>" + std::string(kStyle) +
        "</style>\n</head>\n<body>\n";
    html += "<h1>Comparación de versiones</h1>\n<p class=\"muted\">Anterior <strong>" +
            escape_markup(compared.old_file) + "</strong> (" + escape_markup(c.old_schema) + ", " +
            std::to_string(c.old_elements) + " elementos) · nueva <strong>" +
            escape_markup(compared.new_file) + "</strong> (" + escape_markup(c.new_schema) + ", " +
            std::to_string(c.new_elements) + " elementos)</p>\n";
    html += "<div class=\"figures\">" + figure("added", c.added.size(), "Añadidos") +
            figure("removed", c.removed.size(), "Eliminados") +
            figure("changed", c.changed.size(), "Cambiados");
    if (!c.unpaired.empty()) html += figure("unpaired", c.unpaired.size(), "Sin emparejar");
    html += "</div>\n";
    // Unpaired elements do not count as differences, so this sentence can appear on a page that
    // also has a "Sin emparejar" table.
    if (c.changed.empty() && c.added.empty() && c.removed.empty())
        html += "<p>Las dos versiones no tienen diferencias.</p>\n";
    if (!c.changed.empty()) {
        html += "<p class=\"muted\">";
        bool first = true;
        // Kinds with a count of zero are skipped, and first keeps the separator between entries:
        // "Atributos: 3 · Forma: 1".
        for (ChangeKind kind : kChangeKinds)
            if (std::size_t n = c.changed_with(kind)) {
                html += (first ? "" : " · ") + std::string(words(kind).es) + ": " + std::to_string(n);
                first = false;
            }
        html += "</p>\n";
    }
    if (!c.added.empty()) html += "<h2>Añadidos</h2>\n" + element_table(c.added);
    if (!c.removed.empty()) html += "<h2>Eliminados</h2>\n" + element_table(c.removed);
    if (!c.changed.empty()) {
        html +=
            "<h2>Cambiados</h2>\n<table><thead><tr><th>GlobalId</th><th>Clase</th><th>Nombre</th><th>Cambio</"
            "th>"
            "<th>Antes</th><th>Ahora</th></tr></thead><tbody>\n";
        // The limit counts elements, not rows: an element with four changes takes four rows but
        // one place of the kMaxListed.
        for (std::size_t i = 0; i < c.changed.size() && i < kMaxListed; ++i) {
            const auto& e = c.changed[i];
            for (std::size_t j = 0; j < e.changes.size(); ++j) {
                const auto& change = e.changes[j];
                html += "<tr data-kind=\"" + std::string(words(change.kind).code) + "\">";
                // The element is identified on its first row; the blank cells keep later rows
                // aligned under the same six headers.
                html += j == 0 ? element_cells(e.element) : "<td></td><td></td><td></td>";
                std::string field(field_es(change.field));
                // The distance belongs to the element, not to one change, so it is attached to the
                // Location row alone. The test uses the raw field name, since field already holds
                // the Spanish one. The unit added here is escaped along with the rest of field
                // below.
                if (change.kind == ChangeKind::Placement && change.field == "Location")
                    field += " (desplazado " + distance_text(e.moved, c.length_unit) + ")";
                // A shape change gets a sentence in place of its before and after texts. Its
                // colspan of 2 fills both value columns, so the row still spans six.
                if (change.kind == ChangeKind::Shape) {
                    html += "<td>" + escape_markup(field) +
                            "</td><td colspan=\"2\">la geometría ha cambiado</td>";
                } else {
                    html += "<td>" + escape_markup(field) + "</td><td class=\"old\">" +
                            escape_markup(change.before) + "</td><td class=\"new\">" +
                            escape_markup(change.after) + "</td>";
                }
                html += "</tr>\n";
            }
        }
        html += "</tbody></table>\n";
        if (c.changed.size() > kMaxListed)
            html += "<p class=\"muted\">… y " + std::to_string(c.changed.size() - kMaxListed) + " más.</p>\n";
    }
    if (!c.unpaired.empty()) {
        html +=
            "<h2>Sin emparejar</h2>\n<p class=\"muted\">Elementos que su GlobalId no permite emparejar entre "
            "las "
            "versiones; no se comparan.</p>\n<table><thead><tr><th>GlobalId</th><th>Clase</th><th>Nombre</th>"
            "<th>Versión</th><th>Motivo</th></tr></thead><tbody>\n";
        for (const auto& u : c.unpaired)
            html += "<tr>" + element_cells(u.element) + "<td>" +
                    (u.version == Version::Old ? "anterior" : "nueva") + "</td><td>" +
                    std::string(words(u.reason).es) + "</td></tr>\n";
        html += "</tbody></table>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace ifc_sidecar::diff
