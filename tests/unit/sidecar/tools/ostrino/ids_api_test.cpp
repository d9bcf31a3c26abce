// The IDS document model over HTTP, against the real engine: a document to its JSON form and
// back, and the problems the page shows when either side is not right.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine_process.hpp"
#include "test_data.hpp"

namespace {

using engine_test::file_text;
using engine_test::start_listening;
using nlohmann::json;

// Built by joining string literals, so IDS_TESTCASES_DIR must itself be a string literal. The test
// checks that the folder exists before it reads this path.
const char* const kSuiteDocumentPath =
    IDS_TESTCASES_DIR "/property/pass-an_optional_facet_always_passes_regardless_of_outcome_1_2.ids";

// Lines matter: the problems name them.
std::string document(const std::string& version, const std::string& pattern) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ids xmlns=\"http://standards.buildingsmart.org/IDS\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
           "  <info><title>Muros &amp; «fachadas»</title></info>\n"
           "  <specifications>\n"
           "    <specification name=\"Muros\" ifcVersion=\"" +
           version +
           "\">\n"
           "      "
           "<applicability><entity><name><simpleValue>IFCWALL</simpleValue></name></entity></applicability>\n"
           "      <requirements><attribute><name><simpleValue>Name</simpleValue></name><value>\n"
           "        <xs:restriction base=\"xs:string\">\n"
           "          <xs:pattern value=\"" +
           pattern +
           "\"/>\n"
           "        </xs:restriction>\n"
           "      </value></attribute></requirements>\n"
           "    </specification>\n"
           "  </specifications>\n"
           "</ids>\n";
}

TEST(OstrinoIdsApi, ParsesAndWritesDocumentsAndNamesWhatIsWrong) {
    // Comes first because the macro returns from the test body: no file is read and no engine
    // started when the folder is absent.
    SKIP_WITHOUT_DATA(IDS_TESTCASES_DIR);
    const std::string suite_document = file_text(kSuiteDocumentPath);
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(60, 0);

    // The form of a valid document, for the write cases to start from.
    auto parsed = client.Post("/ostrino/api/parse", suite_document, "application/xml");
    // A Result without a response tests false, and reading its status or body would dereference
    // nothing.
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->status, 200) << parsed->body;
    const json form = json::parse(parsed->body);
    // A copy, because form must stay as the engine returned it: the round trip case compares
    // against it later.
    json without_specifications = form;
    without_specifications.erase("specifications");
    std::string unknown_attribute_document = document("IFC4", "M.*");
    // The 18 characters replaced are the opening tag (13), Name (4) and the next angle bracket
    // (1). The tag is part of the search so that only the attribute's name matches, not the
    // specification's name attribute.
    unknown_attribute_document.replace(unknown_attribute_document.find("<simpleValue>Name<"), 18,
                                       "<simpleValue>Anchura<");
    // Starts from document() because its first applicability facet is an entity with a simple
    // name, which is the path overwritten below, and its version is the IFC4 that the expected
    // message names.
    json unknown_class =
        json::parse(client.Post("/ostrino/api/parse", document("IFC4", "M.*"), "application/xml")->body);
    // Non-const indexing creates missing keys, so a path that no longer fits the form would add a
    // member instead of replacing the class.
    unknown_class["specifications"][0]["applicability"][0]["name"]["simpleValue"] = "IFCRABBIT";
    json bad_cardinality = form;
    bad_cardinality["specifications"][0]["requirements"][0]["cardinality"] = "sometimes";

    using Check = std::function<void(const httplib::Result&)>;
    // Makes a check that the first problem names this line and that its English text contains the
    // fragment. The Spanish text only has to be present.
    auto problem_at = [](int line, const std::string& en_part) -> Check {
        // Captures by value because the returned check outlives the arguments of problem_at.
        return [=](const httplib::Result& r) {
            auto problems = json::parse(r->body)["problems"];
            // A body without problems gives null, which counts as empty, so an unexpected success
            // fails here with the body printed, before anything is indexed.
            ASSERT_FALSE(problems.empty()) << r->body;
            EXPECT_EQ(problems[0]["line"], line) << r->body;
            EXPECT_NE(problems[0]["en"].get<std::string>().find(en_part), std::string::npos) << r->body;
            EXPECT_FALSE(problems[0]["es"].get<std::string>().empty());
        };
    };
    // The counterpart for forms, which have no lines: a problem is placed by its path in the JSON.
    // The path is compared whole, and it is empty when the body could not be parsed at all.
    auto problem_in = [](const std::string& path, const std::string& en_part) -> Check {
        return [=](const httplib::Result& r) {
            auto problems = json::parse(r->body)["problems"];
            ASSERT_FALSE(problems.empty()) << r->body;
            EXPECT_EQ(problems[0]["path"], path) << r->body;
            EXPECT_NE(problems[0]["en"].get<std::string>().find(en_part), std::string::npos) << r->body;
        };
    };
    // One request with its expected status and a check of the answer. The checks may capture local
    // variables by reference because they run within this test body.
    struct Case {
        std::string name, path, body;
        int status;
        Check check;
    } cases[] = {
        {"valid document", "/ostrino/api/parse", document("IFC4 IFC2X3", "M.*"), 200,
         [](const httplib::Result& r) {
             // Shows what parsing does to the text: the escaped ampersand is decoded, and the
             // space-separated ifcVersion attribute becomes an array in the document's order.
             auto parsed_form = json::parse(r->body);
             EXPECT_EQ(parsed_form["info"]["title"], "Muros & «fachadas»");
             EXPECT_EQ(parsed_form["specifications"][0]["ifcVersions"], json::array({"IFC4", "IFC2X3"}));
             EXPECT_EQ(
                 parsed_form["specifications"][0]["requirements"][0]["value"]["restriction"]["facets"][0],
                 json({{"kind", "pattern"}, {"value", "M.*"}}));
         }},
        {"schema error", "/ostrino/api/parse", document("IFC5", "M.*"), 422,
         problem_at(5, "does not follow the IDS 1.0 schema")},
        {"invalid pattern", "/ostrino/api/parse", document("IFC4", "M[a-"), 422,
         problem_at(9, "is not an XML Schema regular expression")},
        {"not XML", "/ostrino/api/parse", "<ids>\n<info>\n<title>x</info>", 422,
         problem_at(3, "not a readable XML document")},
        // Read whole, so it opens to be mended; writing its form back names the fault.
        {"document the audit faults", "/ostrino/api/parse", unknown_attribute_document, 200,
         [&](const httplib::Result& r) {
             // Sends the parsed form back unchanged, so the refusal comes from the document's own
             // content and not from an edit made here.
             auto again = client.Post("/ostrino/api/write", r->body, "application/json");
             ASSERT_TRUE(again);
             EXPECT_EQ(again->status, 422) << again->body;
             problem_in("specifications[0].requirements[0]", "has no attribute 'Anchura' in IFC4")(again);
         }},
        {"form of a suite document", "/ostrino/api/write", form.dump(), 200,
         [&](const httplib::Result& r) {
             EXPECT_EQ(r->get_header_value("Content-Type"), "application/xml; charset=utf-8");
             // The attribute pairs a namespace with a location. The fragment ends after the
             // namespace and its space, so the location itself is left open.
             EXPECT_NE(r->body.find("xsi:schemaLocation=\"http://standards.buildingsmart.org/IDS "),
                       std::string::npos);
             auto again = client.Post("/ostrino/api/parse", r->body, "application/xml");
             ASSERT_TRUE(again);
             // Compares the forms and not the XML, so differences in layout or key order do not
             // matter but a lost or altered value does.
             EXPECT_EQ(json::parse(again->body), form);
         }},
        {"form missing its specifications", "/ostrino/api/write", without_specifications.dump(), 422,
         problem_in("specifications", "at least one specification")},
        {"form with an unknown cardinality", "/ostrino/api/write", bad_cardinality.dump(), 422,
         problem_in("specifications[0].requirements[0].cardinality",
                    "must be required, optional or prohibited")},
        // The audit's problem points at the facet, with its code for the page.
        {"form the checker would refuse", "/ostrino/api/write", unknown_class.dump(), 422,
         [&](const httplib::Result& r) {
             // A fatal failure inside this check ends only the check, so the code below is still
             // compared.
             problem_in("specifications[0].applicability[0]", "'IFCRABBIT' is not an IFC class in IFC4")(r);
             EXPECT_EQ(json::parse(r->body)["problems"][0]["code"], "class.unknown") << r->body;
         }},
        {"not JSON", "/ostrino/api/write", "{\"info\": ", 400, problem_in("", "the body is not JSON")},
    };
    for (const auto& c : cases) {
        // The checks are shared lambdas whose failures report their own line, so the trace is what
        // tells which case failed.
        SCOPED_TRACE(c.name);
        // The path decides the content type: a path ending in parse carries XML, the write path
        // carries JSON.
        auto result =
            client.Post(c.path, c.body, c.path.ends_with("parse") ? "application/xml" : "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        // Runs even after a wrong status, since that expectation is not fatal.
        c.check(result);
    }
}

}  // namespace
