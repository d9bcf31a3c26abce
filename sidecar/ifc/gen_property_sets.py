#!/usr/bin/env python3
"""Compiles the standard property and quantity set definitions (PSD XML) into C++ tables.

Run by the build: gen_property_sets.py OUTPUT.cpp NAME=FOLDER [NAME=FOLDER ...]
NAME is the schema the folder's sets belong to (IFC2X3, IFC4, IFC4X3). For each schema it writes
one JSON description as a byte array, which the engine parses the first time it is asked for:
    [{"n": set name, "k": "P" (property set) | "Q" (quantity set),
      "c": [applicable classes as the definition spells them],
      "p": [{"n": property name, "v": value kind, "t": data type (upper case, "" when none),
             "e": [enumeration values], "d": English definition}]}]
Value kinds: single, enumerated, bounded, list, table, reference, complex, quantity.
"""
import json
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

CLASS_NAME = re.compile(r"^Ifc[A-Z][A-Za-z0-9]*$")

# A quantity's kind names the measure its value holds.
QUANTITY_MEASURES = {
    "Q_LENGTH": "IFCLENGTHMEASURE",
    "Q_AREA": "IFCAREAMEASURE",
    "Q_VOLUME": "IFCVOLUMEMEASURE",
    "Q_COUNT": "IFCCOUNTMEASURE",
    "Q_WEIGHT": "IFCMASSMEASURE",
    "Q_TIME": "IFCTIMEMEASURE",
}


def local(tag):
    return tag.rsplit("}", 1)[-1]


def child(node, name):
    for item in node:
        if local(item.tag) == name:
            return item
    return None


def children(node, name):
    return [item for item in node if local(item.tag) == name]


def text_of(node):
    return " ".join((node.text or "").split()) if node is not None else ""


def data_type(node):
    """The DataType/@type below `node` (directly or one level down), upper case."""
    if node is None:
        return ""
    found = child(node, "DataType")
    if found is None:
        for item in node:
            found = child(item, "DataType")
            if found is not None:
                break
    return found.get("type", "").strip().upper() if found is not None else ""


def enumeration(node):
    # The constants are the published values; the older item list sometimes spells them in
    # another case or lacks some. Both count.
    values = []
    for constant in node.iter():
        if local(constant.tag) == "ConstantDef":
            name = text_of(child(constant, "Name"))
            if name and name not in values:
                values.append(name)
    for item in node.iter():
        if local(item.tag) == "EnumItem":
            name = text_of(item)
            if name and name not in values:
                values.append(name)
    return values


def read_property(definition):
    entry = {"n": text_of(child(definition, "Name")), "v": "single", "t": "", "e": [],
             "d": text_of(child(definition, "Definition"))}
    kind_node = child(definition, "PropertyType")
    kind = kind_node[0] if kind_node is not None and len(kind_node) else None
    tag = local(kind.tag) if kind is not None else ""
    if tag in ("TypePropertySingleValue", "TypeSimpleProperty"):
        entry["t"] = data_type(kind)
    elif tag == "TypePropertyEnumeratedValue":
        entry.update(v="enumerated", t="IFCLABEL", e=enumeration(kind))
    elif tag == "TypePropertyBoundedValue":
        entry.update(v="bounded", t=data_type(kind))
    elif tag == "TypePropertyListValue":
        entry.update(v="list", t=data_type(child(kind, "ListValue")))
    elif tag == "TypePropertyTableValue":
        entry.update(v="table", t=data_type(child(kind, "DefinedValue")))
    elif tag == "TypePropertyReferenceValue":
        entry.update(v="reference")
    elif tag == "TypeComplexProperty":
        entry.update(v="complex")
    if entry["t"] == "IFCTIMESERIES":  # a reference to a series, not a value
        entry.update(v="reference", t="")
    return entry


def read_quantity(definition):
    kind = text_of(child(definition, "QtoType"))
    return {"n": text_of(child(definition, "Name")), "v": "quantity", "t": QUANTITY_MEASURES.get(kind, ""),
            "e": [], "d": text_of(child(definition, "Definition"))}


def applicable_classes(root):
    classes = []
    holder = child(root, "ApplicableClasses")
    for name in children(holder, "ClassName") if holder is not None else []:
        # A class may come with its schema before it (IFCSHAREDBLDGELEMENTS/IfcBeam) or with a
        # predefined type after it (IfcSensor/CO2SENSOR); the class is the part spelt IfcXxx.
        parts = [p.strip() for p in text_of(name).split("/")]
        text = next((p for p in parts if CLASS_NAME.match(p)), parts[0])
        if text and text not in classes:
            classes.append(text)
    return classes


def read_set(path):
    root = ET.parse(path).getroot()
    quantities = local(root.tag) == "QtoSetDef"
    if quantities:
        properties = [read_quantity(d) for d in children(child(root, "QtoDefs"), "QtoDef")]
    else:
        holder = child(root, "PropertyDefs")
        properties = [read_property(d) for d in children(holder, "PropertyDef")] if holder is not None else []
    return {"n": text_of(child(root, "Name")), "k": "Q" if quantities else "P", "c": applicable_classes(root),
            "p": [p for p in properties if p["n"]]}


def main():
    output = sys.argv[1]
    lines = [
        "// Generated by sidecar/ifc/gen_property_sets.py from the property set definitions; do not edit.",
        "#include \"ifc/property_set_data.hpp\"",
        "",
        "namespace ifc_sidecar::ifc::generated {",
        "",
    ]
    names = []
    for index, argument in enumerate(sys.argv[2:]):
        name, folder = argument.split("=", 1)
        sets = [read_set(path) for path in sorted(pathlib.Path(folder).glob("*.xml"))]
        sets.sort(key=lambda s: s["n"])
        data = json.dumps(sets, separators=(",", ":"), ensure_ascii=False).encode()
        lines.append(f"static const unsigned char kPropertySets{index}[] = {{")
        for start in range(0, len(data), 24):
            lines.append("    " + ",".join(str(b) for b in data[start:start + 24]) + ",")
        lines.append("};")
        names.append((name, index, len(data)))
    lines.append("")
    lines.append("const std::vector<PropertySetSource>& property_set_sources() {")
    lines.append("    static const std::vector<PropertySetSource> sources = {")
    for name, index, size in names:
        lines.append(
            f'        {{"{name}", std::string_view(reinterpret_cast<const char*>(kPropertySets{index}), {size})}},')
    lines.append("    };")
    lines.append("    return sources;")
    lines.append("}")
    lines.append("")
    lines.append("}  // namespace ifc_sidecar::ifc::generated")
    with open(output, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
