/*
 * Turns the text fields of a form into an IDS 1.0 XML document with one specification. Each field
 * is trimmed and checked before the first piece of XML is written, so a bad form ends in an
 * IdsFormError and not in half a document. The checks refuse bytes that XML cannot carry; escaping
 * happens later, when a value is put into the text. The functions keep no state between calls.
 */
#include "tools/ostrino/ids_builder.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace ifc_sidecar::ostrino {

namespace {

std::string trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// True when `text` is well-formed UTF-8 made only of characters XML 1.0 allows.
bool xml_safe(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::uint32_t cp;
        std::size_t len;
        if (byte < 0x80) {
            cp = byte;
            len = 1;
        } else if ((byte & 0xE0) == 0xC0) {
            cp = byte & 0x1Fu;
            len = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            cp = byte & 0x0Fu;
            len = 3;
        } else if ((byte & 0xF8) == 0xF0) {
            cp = byte & 0x07u;
            len = 4;
        } else {
            // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a character.
            return false;
        }
        // Checked before the loop reads ahead, since a sequence cut off at the end would run past
        // the text.
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each further byte adds six bits: for C3 A9, 0x03 shifted by six is 0xC0, and adding
            // 0x29 gives 0xE9, the letter é.
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // The smallest code point that needs each length. C0 AF decodes to 0x2F, below the 0x80
        // that two bytes must reach, so this overlong form is refused, as are surrogates and
        // values above 0x10FFFF.
        static constexpr std::array<std::uint32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len - 1] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD) return false;
        if (cp == 0xFFFE || cp == 0xFFFF) return false;
        i += len;
    }
    return true;
}

// Trimming comes first, so a required field holding just spaces counts as missing. Blanks inside
// the text stay. An optional field may come back empty, and build_ids() then leaves its element or
// attribute out.
std::string checked(std::string_view text, std::string_view field, bool required) {
    std::string value = trim(text);
    if (required && value.empty()) throw IdsFormError("Falta el campo «" + std::string(field) + "».");
    if (!xml_safe(value))
        throw IdsFormError("El campo «" + std::string(field) + "» contiene caracteres no válidos.");
    return value;
}

// IFC class and type names: letters and digits, written upper case in IDS.
std::string ifc_name(std::string_view text, std::string_view field, bool required) {
    std::string value = checked(text, field, required);
    std::string upper;
    for (char c : value) {
        // The cast matters: a negative char passed to isalnum or toupper is undefined behaviour,
        // and bytes of UTF-8 text can be negative.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            throw IdsFormError("El campo «" + std::string(field) +
                               "» debe ser un nombre de clase IFC, por ejemplo IfcWall.");
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // An optional name left empty skips the prefix test and comes back empty. The test runs on
    // upper case text, so ifcwall, IfcWall and IFCWALL give the same result.
    if (!upper.empty() && !upper.starts_with("IFC"))
        throw IdsFormError("El campo «" + std::string(field) + "» debe empezar por «Ifc».");
    return upper;
}

// Escapes the text itself, so callers pass it raw; escaping it beforehand would escape the & of
// each entity again. The element name goes in as it is and must be a valid XML name.
std::string simple_value(std::string_view indent, std::string_view element, const std::string& text) {
    std::string out;
    out.append(indent).append("<").append(element).append(">\n");
    out.append(indent).append("  <simpleValue>").append(xml_escape(text)).append("</simpleValue>\n");
    out.append(indent).append("</").append(element).append(">\n");
    return out;
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte works for UTF-8, because the bytes of multi-byte characters are 0x80 or
    // above and match none of the cases.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Kept as references so that attribute value normalisation does not turn them into
            // spaces.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string build_ids(const IdsForm& form) {
    const std::string title = checked(form.title, "Título", true);
    const std::string description = checked(form.description, "Descripción", false);
    const std::string version = trim(form.ifc_version);
    static constexpr std::array<std::string_view, 3> kVersions = {"IFC2X3", "IFC4", "IFC4X3_ADD2"};
    // The comparison is case-sensitive, so ifc4 is refused. Matching a fixed name also lets the
    // version go into the XML unescaped.
    if (std::find(kVersions.begin(), kVersions.end(), version) == kVersions.end())
        throw IdsFormError("Versión de IFC no admitida: elija IFC2X3, IFC4 o IFC4X3_ADD2.");
    const std::string entity = ifc_name(form.entity, "Entidad", true);
    const std::string property_set = checked(form.property_set, "Conjunto de propiedades", true);
    const std::string property = checked(form.property, "Propiedad", true);
    const std::string value = checked(form.value, "Valor", false);
    const std::string data_type = ifc_name(form.data_type, "Tipo de dato", false);

    std::string xml;
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml +=
        "<ids xmlns=\"http://standards.buildingsmart.org/IDS\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://standards.buildingsmart.org/IDS "
        "http://standards.buildingsmart.org/IDS/1.0/ids.xsd\">\n";
    xml += "  <info>\n";
    xml += "    <title>" + xml_escape(title) + "</title>\n";
    if (!description.empty()) xml += "    <description>" + xml_escape(description) + "</description>\n";
    xml += "  </info>\n";
    xml += "  <specifications>\n";
    xml += "    <specification name=\"" + xml_escape(title) + "\" ifcVersion=\"" + version + "\"";
    if (!description.empty()) xml += " description=\"" + xml_escape(description) + "\"";
    xml += ">\n";
    // In IDS, minOccurs 1 makes the specification required: a model without a matching entity
    // fails it.
    xml += "      <applicability minOccurs=\"1\" maxOccurs=\"unbounded\">\n";
    xml += "        <entity>\n";
    xml += simple_value("          ", "name", entity);
    xml += "        </entity>\n";
    xml += "      </applicability>\n";
    xml += "      <requirements>\n";
    xml += "        <property";
    if (!data_type.empty()) xml += " dataType=\"" + data_type + "\"";
    xml += " cardinality=\"required\">\n";
    // The IDS schema fixes this order: propertySet, baseName, then value.
    xml += simple_value("          ", "propertySet", property_set);
    xml += simple_value("          ", "baseName", property);
    if (!value.empty()) xml += simple_value("          ", "value", value);
    xml += "        </property>\n";
    xml += "      </requirements>\n";
    xml += "    </specification>\n";
    xml += "  </specifications>\n";
    xml += "</ids>\n";
    return xml;
}

}  // namespace ifc_sidecar::ostrino
