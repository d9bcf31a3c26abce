#pragma once
// IFC models as exchange platforms hand them out: the STEP text itself, or a ZIP archive (.ifczip)
// that holds it. An archive is unpacked with a bound on what it may inflate to, so that a small
// archive cannot cost more than a bounded multiple of its size.
#include <cstddef>
#include <string>
#include <string_view>

namespace ifc_sidecar::ifc {

enum class ArchiveProblem { None, Unreadable, NoModel, SeveralModels, TooLarge };

struct ModelText {
    ArchiveProblem problem = ArchiveProblem::None;
    std::string text;        // the model's bytes; empty on a problem
    std::string inner_name;  // the model's name inside an archive; empty for a plain file
};

// A ZIP archive starts with a local file header.
bool is_archive(std::string_view bytes);

// What an archive of `archive_size` bytes may inflate to: fifty times its size (IFC text packs
// five to fifteen times), at least 256 MiB, at most 2 GiB.
std::size_t unpacked_limit(std::size_t archive_size);

// The model's text: `bytes` themselves when they are no archive, else the one .ifc file inside.
ModelText model_text(std::string bytes);

// How a person reads the problem, in Spanish (pages) and English (command line, logs).
std::string_view archive_problem_es(ArchiveProblem problem);
std::string_view archive_problem_en(ArchiveProblem problem);

}  // namespace ifc_sidecar::ifc
