/*
 * Checks the IDS XML that build_ids makes from a form, by running it through xmllint and by
 * searching the text for expected fragments. Tests start from valid_form and alter only the fields
 * they are about. The refusal table depends on that: with one field changed, the IdsFormError
 * message can be tied to that field. The schema and catalogue paths are macros joined to string
 * literals, and xmllint has to be reachable from the shell that popen starts.
 */
#include "tools/ostrino/ids_builder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace ifc_sidecar::ostrino {
namespace {

IdsForm valid_form() {
    IdsForm form;
    form.title = "Muros exteriores";
    form.ifc_version = "IFC4";
    form.entity = "IfcWall";
    form.property_set = "Pset_WallCommon";
    form.property = "IsExternal";
    form.value = "TRUE";
    form.data_type = "IfcBoolean";
    return form;
}

struct XmllintResult {
    // Raw pclose value, not an exit code: an xmllint exit of 1 shows up as 256 on Linux. It stays
    // -1 when popen fails, so zero means that xmllint ran and succeeded.
    int status;
    std::string output;
};

// Validates with xmllint against the published schema; the schema's imports of the W3C schemas
// are resolved offline through a catalogue written by the build.
XmllintResult validate(const std::string& xml) {
    // The process id keeps test processes running in parallel apart. Within one process the name
    // is reused, which works because each call removes its file before returning.
    auto file = std::filesystem::temp_directory_path() / ("ids-test-" + std::to_string(::getpid()) + ".ids");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(file, std::ios::binary) << xml;
    // xmllint reports on stderr while popen captures only stdout, hence the 2>&1; without it the
    // output would stay empty and the "validates" check would fail.
    std::string command = "XML_CATALOG_FILES='" IDS_XML_CATALOG "' xmllint --noout --nonet --schema '" IDS_XSD
                          "' '" +
                          file.string() + "' 2>&1";
    XmllintResult result{-1, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
        result.status = ::pclose(pipe);
    }
    std::filesystem::remove(file);
    return result;
}

TEST(IdsBuilder, DocumentsValidateAgainstTheSchema) {
    std::vector<IdsForm> forms;
    forms.push_back(valid_form());
    IdsForm minimal = valid_form();
    // A form without value and data type must still give a document that the schema accepts.
    minimal.value.clear();
    minimal.data_type.clear();
    minimal.ifc_version = "IFC4X3_ADD2";
    forms.push_back(minimal);
    IdsForm hostile = valid_form();
    hostile.title = "Muros <exteriores> & \"fachada\" 'sur' ]]> </title><x>";
    hostile.description = "línea 1\nlínea 2\ttab — ñandú";
    hostile.property_set = "Pset_<&>";
    hostile.value = "a&b<c>\"d'";
    forms.push_back(hostile);
    for (const auto& form : forms) {
        std::string xml = build_ids(form);
        auto result = validate(xml);
        EXPECT_EQ(result.status, 0) << result.output << "\n" << xml;
        // xmllint prints the file name followed by "validates" on success and "fails to validate"
        // otherwise, so this word appears only for the good verdict.
        EXPECT_NE(result.output.find("validates"), std::string::npos) << result.output;
    }
}

TEST(IdsBuilder, WritesTheFormIntoOneSpecification) {
    std::string xml = build_ids(valid_form());
    EXPECT_NE(xml.find("<specification name=\"Muros exteriores\" ifcVersion=\"IFC4\">"), std::string::npos)
        << xml;
    // Entity and data type are written in capitals (IfcWall becomes IFCWALL), while the property
    // set name keeps its case.
    EXPECT_NE(xml.find("<simpleValue>IFCWALL</simpleValue>"), std::string::npos);
    EXPECT_NE(xml.find("<property dataType=\"IFCBOOLEAN\" cardinality=\"required\">"), std::string::npos);
    EXPECT_NE(xml.find("<simpleValue>Pset_WallCommon</simpleValue>"), std::string::npos);
    EXPECT_NE(xml.find("<simpleValue>TRUE</simpleValue>"), std::string::npos);
}

TEST(IdsBuilder, EscapesUserText) {
    EXPECT_EQ(xml_escape("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&apos;e");
    // Line breaks and tabs become character references because an XML parser turns literal ones
    // inside an attribute into spaces, and the title is written as an attribute.
    EXPECT_EQ(xml_escape("1\n2\t3\r"), "1&#10;2&#9;3&#13;");
    EXPECT_EQ(xml_escape("ñandú"), "ñandú");
    IdsForm form = valid_form();
    form.title = "</title><injected/>";
    std::string xml = build_ids(form);
    EXPECT_EQ(xml.find("<injected/>"), std::string::npos);
    EXPECT_NE(xml.find("&lt;/title&gt;&lt;injected/&gt;"), std::string::npos);
}

TEST(IdsBuilder, RefusesFormsThatCannotBecomeAValidDocument) {
    struct Case {
        void (*change)(IdsForm&);
        const char* fragment;
    };
    // The control character case joins two strings because "\x01b" would be read as a single hex
    // escape that swallows the b.
    const Case cases[] = {
        {[](IdsForm& f) { f.title = "   "; }, "Falta el campo «Título»"},
        {[](IdsForm& f) { f.entity = ""; }, "Falta el campo «Entidad»"},
        {[](IdsForm& f) { f.property_set = ""; }, "Falta el campo «Conjunto de propiedades»"},
        {[](IdsForm& f) { f.property = "\t"; }, "Falta el campo «Propiedad»"},
        {[](IdsForm& f) { f.entity = "Ifc Wall"; }, "nombre de clase IFC"},
        {[](IdsForm& f) { f.entity = "Wall"; }, "debe empezar por «Ifc»"},
        {[](IdsForm& f) { f.data_type = "IFC_LABEL"; }, "nombre de clase IFC"},
        {[](IdsForm& f) { f.ifc_version = "IFC5"; }, "Versión de IFC no admitida"},
        {[](IdsForm& f) { f.title = std::string("a\x01") + "b"; }, "caracteres no válidos"},
        {[](IdsForm& f) { f.value = "\xC3"; }, "caracteres no válidos"},          // cut UTF-8
        {[](IdsForm& f) { f.value = "\xC0\xAF"; }, "caracteres no válidos"},      // overlong
        {[](IdsForm& f) { f.value = "\xED\xA0\x80"; }, "caracteres no válidos"},  // surrogate
    };
    for (const auto& c : cases) {
        IdsForm form = valid_form();
        c.change(form);
        try {
            (void)build_ids(form);
            // Reached only if build_ids returned normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.fragment;
        } catch (const IdsFormError& error) {
            EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace ifc_sidecar::ostrino
