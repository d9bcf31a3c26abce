#!/usr/bin/env python3
"""Writes an IDS document of N specifications for the audit's benchmark, every facet and rule
family among them: classes with predefined types, attributes per class, properties with data
types and values (numbers, dates, durations), partOf with relations, classifications, materials
and bounded restrictions. Every specification is sound, so the audit has to run every rule.

    python3 bench/ids/make_ids.py OUTPUT.ids [N]
"""
import sys

CLASSES = [("IFCWALL", "SOLIDWALL"), ("IFCDOOR", "DOOR"), ("IFCSLAB", "FLOOR"), ("IFCBEAM", "BEAM"),
           ("IFCCOLUMN", "COLUMN"), ("IFCWINDOW", "WINDOW")]
PROPERTIES = [
    ("IFCLENGTHMEASURE", '<xs:restriction base="xs:double"><xs:minInclusive value="0.1"/>'
                         '<xs:maxExclusive value="12.5"/></xs:restriction>'),
    ("IFCDATE", '<xs:restriction base="xs:date"><xs:minInclusive value="1975-11-15"/>'
                '<xs:maxInclusive value="2052-08-11"/></xs:restriction>'),
    ("IFCDURATION", '<xs:restriction base="xs:duration"><xs:minInclusive value="PT2H30M15S"/>'
                    '<xs:maxInclusive value="P1DT12H"/></xs:restriction>'),
    ("IFCLABEL", '<xs:restriction base="xs:string"><xs:enumeration value="EI60"/>'
                 '<xs:enumeration value="EI90"/></xs:restriction>'),
    ("IFCBOOLEAN", "<simpleValue>true</simpleValue>"),
]


def specification(i):
    cls, predefined = CLASSES[i % len(CLASSES)]
    data_type, value = PROPERTIES[i % len(PROPERTIES)]
    return f"""    <specification name="Especificación {i}" ifcVersion="IFC4 IFC4X3_ADD2" identifier="S{i}">
      <applicability minOccurs="0" maxOccurs="unbounded">
        <entity><name><simpleValue>{cls}</simpleValue></name><predefinedType><simpleValue>{predefined}</simpleValue></predefinedType></entity>
        <partOf relation="IFCRELCONTAINEDINSPATIALSTRUCTURE"><entity><name><simpleValue>IFCBUILDINGSTOREY</simpleValue></name></entity></partOf>
      </applicability>
      <requirements>
        <attribute><name><simpleValue>Name</simpleValue></name><value><xs:restriction base="xs:string"><xs:pattern value="[A-Z]{{2}}-\\d+"/><xs:maxLength value="40"/></xs:restriction></value></attribute>
        <attribute cardinality="optional"><name><simpleValue>Description</simpleValue></name></attribute>
        <property dataType="{data_type}"><propertySet><simpleValue>Tarvela_Datos_{i % 17}</simpleValue></propertySet><baseName><simpleValue>Dato{i}</simpleValue></baseName><value>{value}</value></property>
        <classification><system><simpleValue>Uniclass</simpleValue></system></classification>
        <material cardinality="optional"><value><simpleValue>Hormigón</simpleValue></value></material>
      </requirements>
    </specification>
"""


def main():
    output = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    with open(output, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n'
                  '<ids xmlns="http://standards.buildingsmart.org/IDS" xmlns:xs="http://www.w3.org/2001/XMLSchema">\n'
                  f"  <info><title>{count} especificaciones</title></info>\n  <specifications>\n")
        for i in range(count):
            out.write(specification(i))
        out.write("  </specifications>\n</ids>\n")


if __name__ == "__main__":
    main()
