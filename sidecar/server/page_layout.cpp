/*
 * Holds the shared stylesheet and joins it with a tool's own parts into one complete HTML
 * document. The output is built front to back in a single string: head with inline style, heading,
 * badge, lead, then body and script. The four fields of the content are copied in exactly as
 * given, so the caller supplies them in a form that fits their place in the markup. They are views
 * and need to live only until the call returns, since the result owns its text.
 */
#include "server/page_layout.hpp"

namespace ifc_sidecar {

namespace {

// The css delimiter means that only )css" ends the literal, so quotes and parentheses in the rules
// need no escaping. render_page itself uses just the badge and lead classes; the others are there
// for the body and script a tool passes in.
constexpr std::string_view kStyle = R"css(
:root {
  --navy: #0b1a33;
  --navy-raised: #13274a;
  --blue: #085cea;
  --blue-bright: #2f7bff;
  --orange: #ff9513;
  --text: #eef2fb;
  --text-muted: #9aa8c7;
  --border: rgba(255, 255, 255, 0.12);
}
* { box-sizing: border-box; }
html, body { margin: 0; min-height: 100%; }
body {
  font-family: "DM Sans", sans-serif;
  background: var(--navy);
  color: var(--text);
  padding: 32px 40px;
  line-height: 1.5;
}
h1 { font-family: Poppins, sans-serif; font-size: 1.5rem; margin: 0 0 4px; }
h2 { font-size: 1.05rem; margin: 28px 0 8px; }
.badge {
  display: inline-block; font-size: 0.75rem; padding: 2px 10px; border-radius: 999px;
  background: rgba(8, 92, 234, 0.25); color: #cfe0ff; margin-bottom: 16px;
}
.lead { color: var(--text-muted); max-width: 760px; margin: 0 0 24px; }
.card {
  background: var(--navy-raised); border: 1px solid var(--border); border-radius: 12px;
  padding: 20px 24px; max-width: 760px;
}
label { display: block; font-size: 0.85rem; color: var(--text-muted); margin: 12px 0 4px; }
input[type=text], select {
  width: 100%; padding: 9px 12px; border-radius: 8px; border: 1px solid var(--border);
  background: var(--navy); color: var(--text); font: inherit;
}
input[type=file] { color: var(--text-muted); }
button {
  margin-top: 18px; padding: 10px 18px; border: none; border-radius: 10px; cursor: pointer;
  background: var(--blue); color: #fff; font: inherit; font-weight: 600;
}
button:hover { background: var(--blue-bright); }
button:disabled { opacity: 0.6; cursor: progress; }
.status { margin-top: 14px; color: var(--text-muted); }
.status.is-error { color: var(--orange); }
table { border-collapse: collapse; width: 100%; max-width: 760px; font-size: 0.9rem; }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid var(--border); }
th { color: var(--text-muted); font-weight: 500; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
.figures { display: flex; gap: 16px; flex-wrap: wrap; max-width: 760px; }
.figure { background: var(--navy-raised); border: 1px solid var(--border); border-radius: 12px; padding: 12px 18px; min-width: 150px; }
.figure strong { display: block; font-size: 1.4rem; }
.figure span { color: var(--text-muted); font-size: 0.8rem; }
.is-hidden { display: none; }
)css";

}  // namespace

std::string render_page(const PageContent& content) {
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"UTF-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
    html += "<title>";
    html += content.title;
    html += "</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>";
    html += content.title;
    html += "</h1>\n<div class=\"badge\">Modo local · sin conexión</div>\n<p class=\"lead\">";
    html += content.lead;
    html += "</p>\n";
    html += content.body;
    html += "\n<script>\n";
    // The script comes after the body, so the elements above it already exist when it runs. Its
    // text must not contain a closing script tag, which would end the element early.
    html += content.script;
    html += "\n</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace ifc_sidecar
