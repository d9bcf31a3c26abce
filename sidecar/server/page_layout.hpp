#pragma once
// The frame shared by the engine's pages: document head, palette and heading. Pages are shown
// inside the Shell page's tool frame, so they carry no header that would forbid framing.
#include <string>
#include <string_view>

namespace ifc_sidecar {

struct PageContent {
    std::string_view title;   // document title and heading
    std::string_view lead;    // one paragraph: what the offline tool does
    std::string_view body;    // trusted markup of the tool
    std::string_view script;  // trusted script, run at the end of the body
};

std::string render_page(const PageContent& content);

}  // namespace ifc_sidecar
