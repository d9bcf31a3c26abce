#pragma once
// The two walks over a model's geometry that a comparison needs: local placements composed into
// world placements, and a digest of a representation's items that does not depend on instance
// numbers or the writing of numbers, so that a file rewritten by another tool digests the same.
// Both remember what they computed, so shared placements and shapes are walked once per model.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "diff/element_facts.hpp"
#include "ifc/model.hpp"

namespace ifc_sidecar::diff {

class PlacementResolver {
public:
    explicit PlacementResolver(const ifc::Model& model) : model_(model) {}
    // The world placement of an IfcObjectPlacement; none for a kind it cannot resolve (grid
    // placements) or a chain that loops.
    std::optional<WorldPlacement> resolve(const ifc::Instance& placement);

private:
    std::optional<WorldPlacement> resolve(const ifc::Instance& placement, int depth);
    const ifc::Model& model_;
    std::unordered_map<const ifc::Instance*, std::optional<WorldPlacement>> done_;
};

class ShapeDigest {
public:
    explicit ShapeDigest(const ifc::Model& model);
    // The digest of an IfcProductRepresentation: each representation's identifier, type and
    // items, with their whole graph of points, curves, profiles and maps.
    std::uint64_t of_product_shape(const ifc::Instance& shape);

private:
    std::uint64_t of_instance(const ifc::Instance& instance, int depth);
    std::uint64_t of_value(const step::Value& value, int depth);
    const ifc::Model& model_;
    // Per instance index: 0 not yet computed, 1 being computed (a loop), else the digest.
    std::vector<std::uint64_t> digest_;
};

}  // namespace ifc_sidecar::diff
