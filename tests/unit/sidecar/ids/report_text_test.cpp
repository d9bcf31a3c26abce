// Reports of a model whose strings are not text: bytes that are no UTF-8 and control characters
// must come out as well-formed UTF-8, and the BCF archive's files as well-formed XML.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlstring.h>
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "ids/report.hpp"
#include "ids/session.hpp"

namespace ifc_sidecar::ids {
namespace {

const std::string kBadName = "Muro\xff\xfe \x01\x1b\x7f<b>&\xc3\xa9\xed\xa0\x80\xc0\xaf\xef\xbf\xbe fin";

// The bad name goes raw into a STEP string. It holds no apostrophe or backslash, which would end
// or alter that string, and a new version of it must keep to that.
std::string model_text() {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'" +
           kBadName + "',$,$,$,$,$,$);\nENDSEC;\nEND-ISO-10303-21;\n";
}

// The empty material facet asks for a material of whatever kind. The model's wall has none, so it
// fails and its name reaches the failure lists that the reports render.
const char* const kDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<ids xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns="http://standards.buildingsmart.org/IDS">
  <info><title>Muros</title></info>
  <specifications>
    <specification name="Muros con material" ifcVersion="IFC4">
      <applicability maxOccurs="unbounded"><entity><name><simpleValue>IFCWALL</simpleValue></name></entity></applicability>
      <requirements><material/></requirements>
    </specification>
  </specifications>
</ids>)";

// Runs the whole check and shows that the stored name still has its raw bytes, so the tests below
// exercise the cleaning done by to_html and to_bcf. The at() calls throw if the expected document,
// specification or failure is absent.
ModelReport checked() {
    auto outcome = run_check("modelo\xff\x02.ifc", model_text(), {{"muros.ids", kDocument}});
    EXPECT_EQ(outcome.kind, SessionOutcome::Kind::Checked);
    EXPECT_EQ(outcome.report.documents.at(0).report.specifications.at(0).failures.at(0).name, kBadName)
        << "the report keeps the model's bytes; only its renderings clean them";
    return outcome.report;
}

// xmlCheckUTF8 stops at the first zero byte, but the loop walks the whole string and so also
// rejects an embedded zero. The loop variable is unsigned because, where char is signed, the bytes
// of é would be negative and count as below 0x20.
bool is_text(const std::string& s) {
    if (!xmlCheckUTF8(reinterpret_cast<const xmlChar*>(s.c_str()))) return false;
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    return true;
}

TEST(IdsReportText, HtmlIsUtf8WithoutControlCharacters) {
    std::string html = to_html(checked());
    EXPECT_TRUE(is_text(html));
    EXPECT_NE(html.find("Muro\xef\xbf\xbd\xef\xbf\xbd &lt;b&gt;&amp;\xc3\xa9"), std::string::npos)
        << "each stray byte becomes U+FFFD, controls go, markup is escaped";
    EXPECT_NE(html.find("modelo\xef\xbf\xbd.ifc"), std::string::npos);
}

// Discarding closes the archive without writing anything back, which suits one opened read-only
// from memory.
struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct XmlFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

TEST(IdsReportText, EveryBcfFileIsWellFormedXml) {
    std::string bcf = to_bcf(checked());
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It still belongs to bcf, which is declared before
    // the archive and therefore outlives it.
    zip_source_t* source = zip_source_buffer_create(bcf.data(), bcf.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    std::unique_ptr<zip_t, ZipClose> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    ASSERT_NE(archive, nullptr);
    std::size_t markups = 0;
    // The count is signed, and the index functions take unsigned values, hence the casts.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat), 0);
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(file, nullptr);
        // zip_fread returns the number of bytes read or -1, so the comparison is signed and
        // catches both a short read and an error.
        ASSERT_EQ(zip_fread(file, content.data(), stat.size), static_cast<zip_int64_t>(stat.size));
        zip_fclose(file);
        // A null result means the entry is not well-formed. Every entry is parsed, so adding a
        // file that is not XML to the archive would fail this test. NONET keeps the parser off the
        // network, and NOERROR leaves the reporting to the assertion below.
        std::unique_ptr<xmlDoc, XmlFree> doc(xmlReadMemory(content.data(), static_cast<int>(content.size()),
                                                           stat.name, nullptr,
                                                           XML_PARSE_NONET | XML_PARSE_NOERROR));
        EXPECT_NE(doc, nullptr) << stat.name << ":\n" << content;
        if (std::string(stat.name).ends_with("markup.bcf")) {
            ++markups;
            EXPECT_NE(content.find("Muro\xef\xbf\xbd"), std::string::npos) << content;
        }
    }
    // One failing wall gives one topic, and the count also proves that the name check inside the
    // loop ran.
    EXPECT_EQ(markups, 1u);
}

}  // namespace
}  // namespace ifc_sidecar::ids
