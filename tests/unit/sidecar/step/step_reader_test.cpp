/*
 * The two ways through a STEP file are tested here: read, which hands over each entity with its
 * arguments parsed, and scan, which reports where each instance lies so that parse_arguments can
 * parse its records later. Both must give the same numbers, types, lines and values, and refuse
 * the same damaged text, except for repeated numbers, which scan lets through. String decoding is
 * also tested on its own. Expected line numbers depend on the fixed headers put before the data.
 */
#include "step/step_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ifc_sidecar::step {
namespace {

std::string wrap(const std::string& data) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" +
           data + "\nENDSEC;\nEND-ISO-10303-21;\n";
}

// Entities are copied out of the callback, so they can be examined after read returns. The header
// is handed back only to callers that pass a pointer, and a ParseError goes through to the caller.
std::vector<Entity> read_all(const std::string& text, Header* header = nullptr) {
    std::vector<Entity> entities;
    Header h = read(text, [&](const Entity& e) { entities.push_back(e); });
    if (header) *header = h;
    return entities;
}

TEST(StepReader, ReadsHeaderSchemaAndEntitiesWithEveryValueKind) {
    Header header;
    auto entities = read_all(
        wrap("#1= IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#2,'Muro',$,*,.T.,(1,-2.5E-3,3.),\"0FF\",IFCLABEL('x'));"),
        &header);
    ASSERT_EQ(header.schemas, std::vector<std::string>{"IFC4"});
    ASSERT_EQ(entities.size(), 1u);
    const Entity& e = entities[0];
    EXPECT_EQ(e.id, 1u);
    EXPECT_EQ(e.type, "IFCWALL");
    EXPECT_EQ(e.line, 7u);
    // The count is asserted before the arguments are indexed, because a shorter list would be read
    // out of bounds.
    ASSERT_EQ(e.args.size(), 9u);
    EXPECT_EQ(e.args[0].kind, Value::Kind::String);
    EXPECT_EQ(e.args[0].text, "2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(e.args[1].kind, Value::Kind::Ref);
    EXPECT_EQ(e.args[1].ref, 2u);
    EXPECT_EQ(e.args[2].text, "Muro");
    EXPECT_EQ(e.args[3].kind, Value::Kind::Null);
    EXPECT_EQ(e.args[4].kind, Value::Kind::Derived);
    EXPECT_EQ(e.args[5].kind, Value::Kind::Enum);
    // The enclosing dots are not part of an enumeration's text.
    EXPECT_EQ(e.args[5].text, "T");
    ASSERT_EQ(e.args[6].kind, Value::Kind::List);
    ASSERT_EQ(e.args[6].items.size(), 3u);
    EXPECT_EQ(e.args[6].items[0].kind, Value::Kind::Integer);
    EXPECT_EQ(e.args[6].items[1].kind, Value::Kind::Real);
    // Numbers keep their spelling as well as their kind: "-2.5E-3" and "3." come back as written,
    // not reformatted.
    EXPECT_EQ(e.args[6].items[1].text, "-2.5E-3");
    EXPECT_EQ(e.args[6].items[2].text, "3.");
    EXPECT_EQ(e.args[7].kind, Value::Kind::Binary);
    EXPECT_EQ(e.args[8].kind, Value::Kind::Typed);
    EXPECT_EQ(e.args[8].text, "IFCLABEL");
    ASSERT_EQ(e.args[8].items.size(), 1u);
    EXPECT_EQ(e.args[8].items[0].text, "x");
}

TEST(StepReader, CommentsMultiLineEntitiesAndSeparatorsInsideStrings) {
    auto entities =
        read_all(wrap("/* a comment; with #2=X(); inside */\n"
                      "#10=IFCDOOR(\n  'g',\n  /* between values */ $,\n  'a;b)c/*d*/'\n);\n"
                      "#11 = ( IFCA(1) IFCB('z') );"));
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0].type, "IFCDOOR");
    ASSERT_EQ(entities[0].args.size(), 3u);
    // Semicolons, parentheses and comment marks inside quotes are plain text. Ending the entity at
    // the first semicolon would cut this string short.
    EXPECT_EQ(entities[0].args[2].text, "a;b)c/*d*/");
    // An instance made of several records has no single type, so the names are joined with "+" in
    // file order.
    EXPECT_EQ(entities[1].type, "IFCA+IFCB");
    EXPECT_EQ(entities[1].args.size(), 2u);
}

TEST(StepReader, DecodesStringEncodings) {
    struct Case {
        std::string raw;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"it''s", "it's"},
        {"a\\\\b", "a\\b"},
        {"\\X\\E9t\\X\\E9", "\xC3\xA9t\xC3\xA9"},        // Latin-1 é
        {"Pared \\X2\\00F1\\X0\\o", "Pared \xC3\xB1o"},  // ñ
        {"\\X2\\00C100E9\\X0\\", "\xC3\x81\xC3\xA9"},    // two units in one run
        {"\\X2\\D83DDE00\\X0\\", "\xF0\x9F\x98\x80"},    // surrogate pair
        {"\\X4\\0001F600\\X0\\", "\xF0\x9F\x98\x80"},
        {"\\S\\i", "\xC3\xA9"},                  // 'i' + 128 = é
        {"\\PA\\x", "x"},                        // code page switch dropped
        {"\\X2\\00F1", "\xC3\xB1\xEF\xBF\xBD"},  // unterminated run: marked
        {"\\X2\\DC00\\X0\\", "\xEF\xBF\xBD"},    // lone low surrogate
        {"sin\\Qcambio", "sin\\Qcambio"},        // unknown directive kept
    };
    for (const auto& c : cases) EXPECT_EQ(decode_string(c.raw), c.text) << c.raw;
}

TEST(StepReader, DamagedFilesGiveSpanishErrorsWithTheLine) {
    struct Case {
        std::string text;
        std::size_t line;
        std::string fragment;
        bool scan_refuses = true;  // a repeated number is the model's to refuse
    };
    const std::string head = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
    const std::vector<Case> cases = {
        {"", 1, "no es un archivo IFC"},
        {"PK\x03\x04 binario", 1, "no es un archivo IFC"},
        {head + "#1=IFCWALL('abc);\n", 6, "cadena de texto sin cerrar"},
        {head + "/* sin cierre\n#1=IFCWALL();", 6, "comentario sin cerrar"},
        {head + "#1=IFCWALL('a',$)\n#2=IFCWALL();", 7, "se esperaba «;»"},
        {head + "#1=IFCWALL('a',$);\n#1=IFCDOOR();\nENDSEC;\nEND-ISO-10303-21;", 7, "#1 está repetida",
         false},
        {head + "#1=IFCWALL('a',$);\n", 7, "falta ENDSEC"},
        {head + "#1=IFCWALL();\nENDSEC;\n", 8, "falta END-ISO-10303-21"},
        {head + "#1=IFCWALL(@);", 6, "carácter inesperado «@»"},
        {head + "#x=IFCWALL();", 6, "número de instancia no válido"},
        {head + "#1=IFCWALL(" + std::string(200, '(') + std::string(200, ')') + ");", 6,
         "anidamiento demasiado profundo"},
        {"ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nEND-ISO-10303-21;\n", 5,
         "falta la sección DATA"},
    };
    for (const auto& c : cases) {
        // Each text goes through both entry points and must give the same line and message, so the
        // two cannot drift apart.
        for (bool scanning : {false, true}) {
            if (scanning && !c.scan_refuses) continue;
            try {
                if (scanning)
                    scan(c.text, [](const InstanceSpan&) {});
                else
                    read_all(c.text);
                ADD_FAILURE() << (scanning ? "scan" : "read") << " accepted: " << c.text.substr(0, 80);
            } catch (const ParseError& error) {
                EXPECT_EQ(error.line(), c.line) << error.what();
                EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
            }
        }
    }
}

// Turns values into text that can be compared, including kind, text, reference and, by recursion,
// nested items. An empty item list gives "()" and ends the recursion, and the parentheses keep
// (1,(3.)) distinct from (1,3.).
std::string describe(const std::vector<Value>& values) {
    std::string out = "(";
    for (const auto& v : values)
        out += std::to_string(static_cast<int>(v.kind)) + ":" + v.text + ":" + std::to_string(v.ref) +
               describe(v.items) + ",";
    return out + ")";
}

TEST(StepReader, ScanFindsEachInstanceWhoseRecordsParseAsReadReadsThem) {
    const std::string data =
        "#1= IFCWALL('2O2F',#2,'Mu\\X2\\00F1\\X0\\o',$,*,.T.,(1,-2.5E-3,(3.)),\"0FF\",IFCLABEL('x;y'));\n"
        "#5=(IFCA(1)IFCB('b',#1));\n#3 = ifcdoor(\n  'a' /* ; */ ,\n $) ;";
    // The second text starts with a UTF-8 byte order mark. It must not change the results, but
    // span offsets still have to count its three bytes, since they are applied to the whole text
    // below.
    for (const std::string& text : {wrap(data), "\xEF\xBB\xBF" + wrap(data)}) {
        auto entities = read_all(text);
        std::vector<InstanceSpan> spans;
        std::vector<std::string> types;
        scan(text, [&](const InstanceSpan& span) {
            spans.push_back(span);
            // The type is copied into its own string during the callback, so the comparison below
            // does not depend on span.type staying valid after scan returns.
            types.emplace_back(span.type);
        });
        ASSERT_EQ(spans.size(), 3u);
        ASSERT_EQ(entities.size(), 3u);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].id, entities[i].id);
            EXPECT_EQ(types[i], entities[i].type);
            EXPECT_EQ(spans[i].line, entities[i].line);
            // The end is exclusive, so end - begin is the length. The span must cover exactly what
            // parse_arguments accepts, here also for the instance with two records and the one
            // spread over several lines.
            auto records = std::string_view(text).substr(spans[i].begin, spans[i].end - spans[i].begin);
            EXPECT_EQ(describe(parse_arguments(records)), describe(entities[i].args)) << records;
        }
    }
}

TEST(StepReader, TruncatedRealFileFailsAtEveryCutWithoutCrashing) {
    const std::string text =
        wrap("#1=IFCWALL('g',#2,'Muro \\X2\\00F1\\X0\\',(1.,2.),.T.);\n#2=IFCOWNERHISTORY($);");
    std::size_t failures = 0;
    // Cuts run from the empty text to the one lacking its last two characters. The text lacking
    // just the final newline is left out, because its end marker is complete.
    for (std::size_t cut = 0; cut < text.size() - 1; ++cut) {
        try {
            read_all(text.substr(0, cut));
        } catch (const ParseError&) {
            ++failures;
        }
    }
    // Everything short of the final newline lacks the end marker, so every cut is refused.
    EXPECT_EQ(failures, text.size() - 1);
}

}  // namespace
}  // namespace ifc_sidecar::step
