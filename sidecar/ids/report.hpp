#pragma once
// The check report in the forms people take away: JSON (the page and `ifc-check --json`), a
// self-contained HTML file, and a BCF 2.1 archive with one topic per failing specification.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ids/checker.hpp"

namespace ifc_sidecar::ids {

struct DocumentReport {
    std::string file;  // the IDS file name as the user chose it
    CheckReport report;
};

struct ModelReport {
    std::string model_file;
    std::string schema;
    std::vector<DocumentReport> documents;
    bool all_passed() const;  // no specification failed and none is invalid
    bool any_invalid() const;
};

// Failing elements listed per specification in JSON and HTML; the totals are always exact.
constexpr std::size_t kMaxListedFailures = 2000;

nlohmann::json to_json(const ModelReport& report);
// An audit problem as the reports hold it: its code, place and words (Spanish, and English for
// scripts).
nlohmann::json problem_json(const audit::Problem& problem);
std::string to_html(const ModelReport& report);
// The archive's bytes; throws std::runtime_error when libzip cannot build it.
std::string to_bcf(const ModelReport& report);

}  // namespace ifc_sidecar::ids
