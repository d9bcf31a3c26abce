/*
 * Turns chains of relative placements into world coordinates and graphs of geometry into 64-bit
 * digests. PlacementResolver climbs from a placement to its parents and composes the axes on the
 * way back; ShapeDigest hashes each instance from its type and arguments, following references
 * into the instances they name. Both remember results per instance, so shared parts are worked out
 * once, and both mark an instance before descending from it, so that a cycle ends. These tables
 * change during calls, so an object must not be used by two threads at once.
 */
#include "diff/geometry_walk.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ifc_sidecar::diff {

namespace {

using Kind = step::Value::Kind;
using Vec = std::array<double, 3>;

// Geometry graphs are shallow (a boolean result or a mapped item nests a few levels); a chain
// deeper than this is a damaged or hostile file, and its rest digests as one opaque value.
constexpr int kMaxDepth = 256;

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The negated test also turns away a NaN length, which a plain "length <= 1e-12" would let
// through.
std::optional<Vec> normalized(const Vec& v) {
    double length = std::sqrt(dot(v, v));
    if (!(length > 1e-12)) return std::nullopt;
    return Vec{v[0] / length, v[1] / length, v[2] / length};
}

// A typed value is unwrapped down to its first item, so a number inside a measure type reads like
// a bare one.
std::optional<double> number(const step::Value& value) {
    if (value.kind == Kind::Typed && !value.items.empty()) return number(value.items.front());
    if (value.kind != Kind::Real && value.kind != Kind::Integer) return std::nullopt;
    return std::strtod(value.text.c_str(), nullptr);
}

// Up to three numbers of a list attribute (Coordinates, DirectionRatios); missing ones are 0.
std::optional<Vec> triple(const ifc::Model& model, const ifc::Instance& instance,
                          std::string_view attribute) {
    // A two-dimensional point (3., 4.) gives {3, 4, 0}. One entry among the first three that is
    // not a number voids the whole triple.
    const step::Value* list = model.attribute(instance, attribute);
    if (!list || list->kind != Kind::List) return std::nullopt;
    Vec out{0, 0, 0};
    for (std::size_t i = 0; i < list->items.size() && i < 3; ++i) {
        auto n = number(list->items[i]);
        if (!n) return std::nullopt;
        out[i] = *n;
    }
    return out;
}

std::optional<Vec> direction(const ifc::Model& model, const ifc::Instance& owner,
                             std::string_view attribute) {
    const step::Value* ref = model.attribute(owner, attribute);
    const ifc::Instance* target = ref ? model.resolve(*ref) : nullptr;
    if (!target) return std::nullopt;
    auto ratios = triple(model, *target, "DirectionRatios");
    return ratios ? normalized(*ratios) : std::nullopt;
}

// An IfcAxis2Placement2D or 3D as origin and axes in its parent's coordinates.
std::optional<WorldPlacement> local_axes(const ifc::Model& model, const ifc::Instance& axes) {
    if (!axes.def || !axes.def->is_a("IFCPLACEMENT")) return std::nullopt;
    WorldPlacement local;
    const step::Value* location = model.attribute(axes, "Location");
    const ifc::Instance* point = location ? model.resolve(*location) : nullptr;
    // Without a location point the origin stays at 0, 0, 0, but a point whose coordinates cannot
    // be read voids the placement.
    if (point) {
        auto coordinates = triple(model, *point, "Coordinates");
        if (!coordinates) return std::nullopt;
        local.origin = *coordinates;
    }
    Vec z = direction(model, axes, "Axis").value_or(Vec{0, 0, 1});
    Vec x = direction(model, axes, "RefDirection").value_or(Vec{1, 0, 0});
    // The reference direction projected onto the plane normal to the axis, as IFC builds it.
    double along = dot(x, z);
    auto projected = normalized({x[0] - along * z[0], x[1] - along * z[1], x[2] - along * z[2]});
    if (!projected) projected = normalized(cross({0, 1, 0}, z));
    if (!projected) return std::nullopt;
    local.x_axis = *projected;
    local.z_axis = z;
    return local;
}

// The parent's axes are the columns of a rotation, with y = z × x to keep it right-handed. The
// origin is rotated and then shifted, the axes are only rotated. For a parent at (10, 0, 0) whose
// x axis is (0, 1, 0), a local origin (2, 0, 0) becomes (10, 2, 0).
WorldPlacement compose(const WorldPlacement& parent, const WorldPlacement& local) {
    Vec y = cross(parent.z_axis, parent.x_axis);
    auto apply = [&](const Vec& v) {
        return Vec{parent.x_axis[0] * v[0] + y[0] * v[1] + parent.z_axis[0] * v[2],
                   parent.x_axis[1] * v[0] + y[1] * v[1] + parent.z_axis[1] * v[2],
                   parent.x_axis[2] * v[0] + y[2] * v[1] + parent.z_axis[2] * v[2]};
    };
    WorldPlacement out;
    Vec moved = apply(local.origin);
    out.origin = {parent.origin[0] + moved[0], parent.origin[1] + moved[1], parent.origin[2] + moved[2]};
    out.x_axis = apply(local.x_axis);
    out.z_axis = apply(local.z_axis);
    return out;
}

class Fnv {
public:
    void bytes(std::string_view text) {
        for (unsigned char c : text) state_ = (state_ ^ c) * 0x100000001b3ull;
        state_ = (state_ ^ 0xff) * 0x100000001b3ull;  // ends a field, so "ab","c" differs from "a","bc"
    }
    // Feeds eight bytes, lowest first, whatever the machine's byte order. The width is fixed, so
    // no end mark is needed as in bytes().
    void word(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) state_ = (state_ ^ ((value >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    }
    // Works on a copy of the state, so reading the value does not disturb the hash. The shifts and
    // the multiplication mix high bits into low ones.
    std::uint64_t value() const {
        std::uint64_t v = state_;
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdull;
        v ^= v >> 33;
        return v < 2 ? v + 2 : v;  // 0 and 1 mark the table's empty and busy slots
    }

private:
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::optional<WorldPlacement> PlacementResolver::resolve(const ifc::Instance& placement) {
    return resolve(placement, 0);
}

std::optional<WorldPlacement> PlacementResolver::resolve(const ifc::Instance& placement, int depth) {
    // Finds failures too: a placement that resolved to nothing is not tried again.
    if (auto it = done_.find(&placement); it != done_.end()) return it->second;
    if (depth > kMaxDepth || !placement.def || !placement.def->is_a("IFCLOCALPLACEMENT")) return std::nullopt;
    done_[&placement] = std::nullopt;  // a chain that comes back here resolves to nothing
    std::optional<WorldPlacement> result;
    const step::Value* relative = model_.attribute(placement, "RelativePlacement");
    const ifc::Instance* axes = relative ? model_.resolve(*relative) : nullptr;
    if (auto local = axes ? local_axes(model_, *axes) : std::nullopt) {
        const step::Value* parent_ref = model_.attribute(placement, "PlacementRelTo");
        const ifc::Instance* parent = parent_ref ? model_.resolve(*parent_ref) : nullptr;
        // A placement without a parent is already in world coordinates. If there is a parent but
        // it does not resolve, the result stays empty, so local coordinates are not passed off as
        // world ones.
        if (!parent) {
            result = local;
        } else if (auto world = resolve(*parent, depth + 1)) {
            result = compose(*world, *local);
        }
    }
    // Replaces the provisional empty entry set before the climb.
    done_[&placement] = result;
    return result;
}

// One slot per instance, addressed by index_of(): 0 is not yet computed, 1 is being computed,
// anything higher is a finished digest. Fnv::value() returns neither 0 nor 1, so a digest cannot
// be mistaken for a mark.
ShapeDigest::ShapeDigest(const ifc::Model& model) : model_(model), digest_(model.instances().size(), 0) {}

std::uint64_t ShapeDigest::of_product_shape(const ifc::Instance& shape) {
    Fnv fnv;
    // Representations count in the order listed, each by its identifier, type and items; nothing
    // else of them enters the digest.
    for (const ifc::Instance* representation : model_.references(shape, "Representations")) {
        fnv.bytes(model_.text(*representation, "RepresentationIdentifier"));
        fnv.bytes(model_.text(*representation, "RepresentationType"));
        if (const step::Value* items = model_.attribute(*representation, "Items"))
            fnv.word(of_value(*items, 0));
    }
    return fnv.value();
}

std::uint64_t ShapeDigest::of_instance(const ifc::Instance& instance, int depth) {
    std::uint64_t& slot = digest_[model_.index_of(instance)];
    if (slot > 1) return slot;
    // A reference back to an instance still being computed, or one nested too deep, contributes
    // the constant 1 instead of descending further. That value is returned, not stored as a
    // digest.
    if (slot == 1 || depth > kMaxDepth) return 1;
    slot = 1;
    Fnv fnv;
    // The instance's own number is left out, so a file that was only renumbered gives the same
    // digests.
    fnv.bytes(instance.type);
    for (const auto& arg : model_.parse_args(instance)) fnv.word(of_value(arg, depth + 1));
    std::uint64_t digest = fnv.value();
    digest_[model_.index_of(instance)] = digest;
    return digest;
}

std::uint64_t ShapeDigest::of_value(const step::Value& value, int depth) {
    Fnv fnv;
    // The kind goes in first, so an integer 1 and a real 1. digest differently.
    fnv.word(static_cast<std::uint64_t>(value.kind));
    switch (value.kind) {
        case Kind::Ref:
            // A reference counts by the content of its target, not by its number. References
            // without a target all digest alike.
            if (const ifc::Instance* target = model_.get(value.ref))
                fnv.word(of_instance(*target, depth));
            else
                fnv.bytes("missing");
            break;
        case Kind::Real:
        case Kind::Integer: {
            // Another writer spells 0. as 0.0 or 0.E0, and a value that went through its
            // arithmetic may differ in the last bits: the value is compared, without the last
            // 20 of its 52 fraction bits (about nine and a half significant digits are kept).
            double n = std::strtod(value.text.c_str(), nullptr);
            if (n == 0) n = 0;  // -0
            // Near 1 the kept bits step by 2^-32, about 2.3e-10: 1.0000000001 digests like 1,
            // while 1.000000001 does not.
            fnv.word(std::bit_cast<std::uint64_t>(n) & ~((std::uint64_t{1} << 20) - 1));
            break;
        }
        case Kind::List:
        case Kind::Typed:
            fnv.bytes(value.text);
            if (depth > kMaxDepth) break;
            // Each item is hashed on its own and enters as one word, so the nesting shows:
            // ((1,2),(3)) differs from ((1),(2,3)).
            for (const auto& item : value.items) fnv.word(of_value(item, depth + 1));
            break;
        default:
            fnv.bytes(value.text);
    }
    return fnv.value();
}

}  // namespace ifc_sidecar::diff
