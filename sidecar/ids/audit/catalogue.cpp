/*
 * Puts the problems found in an IDS document into words, in Spanish or English, and gives each
 * code a fixed text identifier. A Problem carries a code, the facts of the case and a place:
 * words_for picks a sentence by code and fills it with the facts, advice_for does the same for the
 * suggested remedy, and where words the place. full_text joins the three into one line. Nothing
 * here keeps state, so the functions can be called in any order. A new code needs a case in
 * words_for and code_id, and one in advice_for if there is a remedy to offer.
 */
#include "ids/audit/catalogue.hpp"

#include "ids/restriction.hpp"

#include "ids/value_kind.hpp"

namespace ifc_sidecar::ids::audit {

namespace {

struct Words {
    std::string es;
    std::string en;
    // The reference points into this object. message and advice call it on a temporary, which
    // works because they return std::string and so copy the text before the temporary goes;
    // returning a view or a reference from them would dangle. Any language other than Spanish gets
    // English.
    const std::string& in(Language language) const { return language == Language::Spanish ? es : en; }
};

// Sets off a piece of text in the quotes of its language: IFCWALL becomes «IFCWALL» here and
// 'IFCWALL' in q_en. The text itself is not escaped, so a page showing these messages has to
// escape them.
std::string q_es(const std::string& text) {
    return "«" + text + "»";
}
std::string q_en(const std::string& text) {
    return "'" + text + "'";
}

// What an attribute or data type holds when its value cannot be compared.
Words holds(const std::string& what) {
    // The argument is a key, not a text to show. Whatever is neither "list" nor "object", an empty
    // string included, is worded as a choice of types.
    if (what == "list") return {"una lista", "a list"};
    if (what == "object") return {"un objeto", "an object"};
    return {"una selección de tipos", "a choice of types"};
}

// The kind of value a literal should have been (facts.expected of ValueNotOfType).
Words kind_words(const std::string& english) {
    // Works backwards from the English name to the kind, since the facts carry the name and not
    // the enumerator. The comparison is exact, so the name has to be spelled as kind_name_en
    // spells it. A new ValueKind must be added to this list to get its Spanish name.
    for (auto kind :
         {ValueKind::String, ValueKind::Decimal, ValueKind::Integer, ValueKind::Boolean, ValueKind::Date,
          ValueKind::DateTime, ValueKind::Time, ValueKind::Duration, ValueKind::AnyUri})
        if (kind_name_en(kind) == english) return {kind_name_es(kind), english};
    // A name that matches no kind is shown as it is in both languages, so the sentence is still
    // complete.
    return {english, english};
}

// Builds the sentence in both languages and leaves the choice to the caller. The fields of Facts
// change their role from code to code: name is an attribute in one case, a property, a set or a
// length in another. Whoever raises a problem must fill the fields its case reads, because an
// empty one is not noticed and leaves a gap in the sentence.
Words words_for(const Problem& p) {
    const Facts& f = p.facts;
    // The clause brings its own leading space, so it can be appended directly and vanishes when no
    // version is given. With found "IFCWAL" and version "IFC4", UnknownClass reads "'IFCWAL' is
    // not an IFC class in IFC4"; without a version it ends at "class".
    const std::string v_es = f.version.empty() ? "" : " en " + f.version;
    const std::string v_en = f.version.empty() ? "" : " in " + f.version;
    // There is no default on purpose of the check it allows: compilers that warn about enumerators
    // missing from a switch can then point out a new code without a sentence.
    switch (p.code) {
        case Code::DocumentTooLarge:
            // The limit is written out in both sentences and not taken from the facts, so it has
            // to be kept by hand in step with the limit that is enforced.
            return {"el documento IDS ocupa más de 32 MB", "the IDS document is larger than 32 MB"};
        case Code::NotXml:
            return {"no es un documento XML legible (" + f.detail + ")",
                    "not a readable XML document (" + f.detail + ")"};
        case Code::NotIds:
            return {"no es un documento IDS: el elemento raíz no es <ids> del espacio de nombres de IDS 1.0",
                    "not an IDS document: the root element is not <ids> in the IDS 1.0 namespace"};
        case Code::ReadFailure:
            return {"no se pudo leer el documento IDS: " + f.detail,
                    "the IDS document could not be read: " + f.detail};
        case Code::SchemaViolation:
            return {"no sigue el esquema IDS 1.0: " + f.detail,
                    "does not follow the IDS 1.0 schema: " + f.detail};
        case Code::UnknownIfcVersion:
            return {"la versión IFC " + q_es(f.found) + " no es una de las de IDS",
                    "the IFC version " + q_en(f.found) + " is not one IDS knows"};
        case Code::UnknownClass:
            return {q_es(f.found) + " no es una clase IFC" + v_es,
                    q_en(f.found) + " is not an IFC class" + v_en};
        // found is the spelling in the document and expected the corrected one: "IfcWall" and
        // "IFCWALL" give "the class 'IfcWall' must be written in upper case: 'IFCWALL'".
        case Code::ClassNotUpperCase:
            return {"la clase " + q_es(f.found) + " debe escribirse en mayúsculas: " + q_es(f.expected),
                    "the class " + q_en(f.found) + " must be written in upper case: " + q_en(f.expected)};
        // found goes in without quotes, unlike in UnknownClass, and is the same in both languages,
        // so it must read well as it arrives.
        case Code::NoClassMatches:
            return {"ninguna clase IFC" + v_es + " cumple el nombre de entidad " + f.found,
                    "no IFC class" + v_en + " matches the entity name " + f.found};
        case Code::ClassWithoutPredefinedType:
            return {"la clase " + f.ifc_class + " no tiene tipo predefinido" + v_es,
                    "the class " + f.ifc_class + " has no predefined type" + v_en};
        case Code::UnknownPredefinedType:
            return {q_es(f.found) + " no es un tipo predefinido de " + f.ifc_class + v_es,
                    q_en(f.found) + " is not a predefined type of " + f.ifc_class + v_en};
        case Code::UnknownAttribute:
            return {"la clase " + f.ifc_class + " no tiene el atributo " + q_es(f.name) + v_es,
                    "the class " + f.ifc_class + " has no attribute " + q_en(f.name) + v_en};
        case Code::DerivedOrInverseAttribute:
            return {"el atributo " + q_es(f.name) + " de " + f.ifc_class + " es derivado o inverso" + v_es +
                        ", y no se puede comprobar",
                    "the attribute " + q_en(f.name) + " of " + f.ifc_class + " is derived or inverse" + v_en +
                        ", and cannot be checked"};
        // Here found is the key that holds turns into words, not text from the document to be
        // quoted.
        case Code::UncheckableAttributeValue:
            return {"el atributo " + q_es(f.name) + " de " + f.ifc_class + " contiene " + holds(f.found).es +
                        ": su valor no se puede comprobar",
                    "the attribute " + q_en(f.name) + " of " + f.ifc_class + " holds " + holds(f.found).en +
                        ": its value cannot be checked"};
        // The direction matters: ifc_class is the part and name the whole. IFCWALL and IFCDOOR, in
        // that order, give "cannot hold IFCWALL as part of IFCDOOR".
        case Code::RelationNotAllowed:
            return {
                "la relación " + f.found + v_es + " no puede unir " + f.ifc_class + " con " + f.name,
                "the relation " + f.found + v_en + " cannot hold " + f.ifc_class + " as part of " + f.name};
        case Code::ReservedPropertySetName:
            return {"el conjunto " + q_es(f.found) +
                        " usa un prefijo reservado a los conjuntos normalizados" + v_es +
                        ", y no es uno de ellos",
                    "the set " + q_en(f.found) + " uses a prefix reserved for the standard sets" + v_en +
                        ", and is not one of them"};
        case Code::PropertySetNotApplicable:
            return {"el conjunto normalizado " + f.found + " no se aplica a la clase " + f.ifc_class + v_es,
                    "the standard set " + f.found + " does not apply to the class " + f.ifc_class + v_en};
        // The set is in name and the property in found, while PropertySetNotApplicable above has
        // the set in found. Swapping them still compiles and gives a wrong sentence.
        case Code::UnknownStandardProperty:
            return {"el conjunto normalizado " + f.name + " no tiene la propiedad " + q_es(f.found) + v_es,
                    "the standard set " + f.name + " has no property " + q_en(f.found) + v_en};
        case Code::StandardDataTypeMismatch:
            return {"la propiedad normalizada " + f.name + " es de tipo " + f.expected + ", no " + f.found,
                    "the standard property " + f.name + " is of type " + f.expected + ", not " + f.found};
        case Code::StandardEnumerationValue:
            return {q_es(f.found) + " no es un valor de la propiedad normalizada " + f.name,
                    q_en(f.found) + " is not a value of the standard property " + f.name};
        case Code::UnknownDataType:
            return {q_es(f.found) + " no es un tipo de dato" + v_es,
                    q_en(f.found) + " is not a data type" + v_en};
        // found is taken by the name of the data type, so the key for holds comes in detail
        // instead.
        case Code::UncheckableDataType:
            return {
                "el tipo " + f.found + " contiene " + holds(f.detail).es + ": su valor no se puede comprobar",
                "the data type " + f.found + " holds " + holds(f.detail).en +
                    ": its value cannot be checked"};
        // expected must be the English name of a kind of value: the English sentence uses it
        // directly and the Spanish one translates it through kind_words. name is the type that
        // demands that kind, not the kind itself.
        case Code::ValueNotOfType:
            return {q_es(f.found) + " no es " + kind_words(f.expected).es + ", y " + f.name + " lo exige",
                    q_en(f.found) + " is not " + f.expected + ", which " + f.name + " requires"};
        case Code::UnknownRestrictionFacet:
            return {q_es(f.found) + " no es una restricción de XML Schema",
                    q_en(f.found) + " is not an XML Schema restriction"};
        case Code::UnknownRestrictionBase:
            return {"la base " + q_es(f.found) + " no es un tipo de XML Schema que IDS admita",
                    "the base " + q_en(f.found) + " is not an XML Schema type IDS allows"};
        case Code::BadPattern:
            return {"el patrón " + q_es(f.found) + " no es una expresión regular de XML Schema",
                    "the pattern " + q_en(f.found) + " is not an XML Schema regular expression"};
        // The wording for patterns over a limit comes from pattern_error_es and pattern_error_en,
        // so it is changed there; only BadPattern has its sentence here.
        case Code::PatternTooLong:
            return {pattern_error_es(PatternError::TooLong, f.found),
                    pattern_error_en(PatternError::TooLong, f.found)};
        case Code::PatternTooComplex:
            return {pattern_error_es(PatternError::TooComplex, f.found),
                    pattern_error_en(PatternError::TooComplex, f.found)};
        case Code::BadLength:
            return {"la longitud " + f.name + " " + q_es(f.found) + " no es un número entero no negativo",
                    "the length " + f.name + " " + q_en(f.found) + " is not a non-negative integer"};
        // In this case and the next two, expected is the name of the base and is shown
        // untranslated in both languages, unlike in ValueNotOfType. name is the bound or condition
        // concerned.
        case Code::BoundNotOfBase:
            return {"el límite " + f.name + " " + q_es(f.found) + " no es un valor de " + f.expected,
                    "the bound " + f.name + " " + q_en(f.found) + " is not a value of " + f.expected};
        case Code::EnumerationNotOfBase:
            return {"el valor enumerado " + q_es(f.found) + " no es un valor de " + f.expected,
                    "the enumerated value " + q_en(f.found) + " is not a value of " + f.expected};
        case Code::FacetNotForBase:
            return {"la restricción " + f.name + " no se aplica a valores de " + f.expected,
                    "the restriction " + f.name + " does not apply to values of " + f.expected};
        case Code::EmptyRestriction:
            return {"la restricción no tiene ninguna condición", "the restriction has no condition"};
        // From here to MinAboveMax, found holds the conflicting limits already put together as one
        // text. It goes into both sentences unchanged, so it should not contain words of either
        // language.
        case Code::EmptyRange:
            return {"los límites " + f.found + " no dejan ningún valor posible",
                    "the bounds " + f.found + " leave no possible value"};
        case Code::ContradictoryLengths:
            return {"las longitudes " + f.found + " se contradicen",
                    "the lengths " + f.found + " contradict each other"};
        case Code::MinAboveMax:
            return {"la cardinalidad " + f.found + " tiene el mínimo por encima del máximo",
                    "the cardinality " + f.found + " has its minimum above its maximum"};
        case Code::ProhibitedWithRequirements:
            return {"una especificación prohibida no puede tener requisitos",
                    "a prohibited specification cannot have requirements"};
        // found is the class the requirements ask for and ifc_class the one the applicability
        // selects.
        case Code::ClassNeverMatches:
            return {"la clase exigida " + f.found + " nunca puede coincidir con la clase aplicable " +
                        f.ifc_class,
                    "the required class " + f.found + " can never match the applicable class " + f.ifc_class};
        // expected is the predefined type of the applicability here, not a value to recommend, and
        // advice_for accordingly leaves it out for this code.
        case Code::PredefinedTypeNeverMatches:
            return {
                "el tipo predefinido exigido " + f.found + " nunca puede coincidir con el aplicable " +
                    f.expected,
                "the required predefined type " + f.found + " can never match the applicable " + f.expected};
        case Code::PartOfNeverHolds:
            return {"un elemento de " + f.ifc_class + " nunca puede formar parte de " + f.name + v_es,
                    "an element of " + f.ifc_class + " can never be part of " + f.name + v_en};
    }
    // Reached by a value with no case above. Without a return here such a value would run off the
    // end of the function, which is undefined behaviour.
    return {"problema desconocido", "unknown problem"};
}

// Words the remedy by the same scheme as words_for. In the cases that say "use one of", "applies
// to" or "has", expected is a list already joined into one text and is appended as it comes, so
// whoever raises the problem has to order, separate and shorten it.
Words advice_for(const Problem& p) {
    const Facts& f = p.facts;
    switch (p.code) {
        case Code::UnknownIfcVersion:
            return {"use una de: " + f.expected, "use one of: " + f.expected};
        case Code::ClassNotUpperCase:
            return {"escriba " + q_es(f.expected), "write " + q_en(f.expected)};
        // Both codes share one remedy because a name may be right in one IFC version and absent
        // from another, so either the name or the list of versions can be at fault.
        case Code::UnknownClass:
        case Code::NoClassMatches:
            return {"compruebe el nombre o las versiones IFC de la especificación",
                    "check the name or the specification's IFC versions"};
        case Code::ClassWithoutPredefinedType:
            return {"quite el tipo predefinido", "remove the predefined type"};
        case Code::UnknownPredefinedType:
            return {"use uno de: " + f.expected, "use one of: " + f.expected};
        case Code::UnknownAttribute:
            return {
                "compruebe el nombre (distingue mayúsculas) o quite " + f.ifc_class + " de la aplicabilidad",
                "check the name (case-sensitive) or take " + f.ifc_class + " out of the applicability"};
        case Code::DerivedOrInverseAttribute:
            return {"pida un atributo explícito de la clase", "ask for an explicit attribute of the class"};
        case Code::UncheckableAttributeValue:
        case Code::UncheckableDataType:
            return {"quite el valor y pida solo que exista", "remove the value and only ask that it exists"};
        // An empty expected has a meaning of its own for this code: no relation can join the two
        // classes, so the advice is to look at the classes and not to pick from a list.
        case Code::RelationNotAllowed:
            if (f.expected.empty())
                return {"ninguna relación puede unir esas clases; revíselas",
                        "no relation can hold those classes; check them"};
            return {"use una de: " + f.expected, "use one of: " + f.expected};
        // The two prefixes are spelled out in the text and do not come from the facts, so they
        // must be kept in step with the prefixes the check looks for.
        case Code::ReservedPropertySetName:
            return {"dé al conjunto propio un nombre sin «Pset_» ni «Qto_», o elija el conjunto normalizado",
                    "give the custom set a name without 'Pset_' or 'Qto_', or choose the standard set"};
        case Code::PropertySetNotApplicable:
            return {"el conjunto se aplica a: " + f.expected, "the set applies to: " + f.expected};
        case Code::UnknownStandardProperty:
            return {"el conjunto tiene: " + f.expected, "the set has: " + f.expected};
        case Code::StandardDataTypeMismatch:
            return {"use el tipo " + f.expected, "use the data type " + f.expected};
        case Code::StandardEnumerationValue:
            return {"use uno de: " + f.expected, "use one of: " + f.expected};
        // The type names given are fixed examples. Unlike the cases that recommend from expected,
        // this one reads no facts.
        case Code::UnknownDataType:
            return {"use un tipo definido de IFC, como IFCLABEL o IFCLENGTHMEASURE",
                    "use a defined IFC type, such as IFCLABEL or IFCLENGTHMEASURE"};
        case Code::ValueNotOfType:
        case Code::BoundNotOfBase:
        case Code::EnumerationNotOfBase:
            return {"escriba el valor en la forma de su tipo, o cambie el tipo",
                    "write the value in the form of its type, or change the type"};
        case Code::FacetNotForBase:
            return {"quite esa condición o cambie la base", "remove that condition or change the base"};
        case Code::EmptyRestriction:
            return {"añada una condición o use un valor simple", "add a condition or use a simple value"};
        case Code::EmptyRange:
        case Code::ContradictoryLengths:
        case Code::MinAboveMax:
            return {"corrija los límites", "correct the bounds"};
        case Code::ProhibitedWithRequirements:
            return {"quite los requisitos o haga la especificación obligatoria u opcional",
                    "remove the requirements or make the specification required or optional"};
        case Code::ClassNeverMatches:
        case Code::PredefinedTypeNeverMatches:
        case Code::PartOfNeverHolds:
            return {"haga que los requisitos puedan cumplirse con la aplicabilidad",
                    "make the requirements attainable for the applicability"};
        // Gives two empty texts, which full_text takes as "no advice". The document and schema
        // codes, unknown restriction facets and bases, the pattern codes and BadLength end here. A
        // new code does too, without a compiler warning, because of this default.
        default:
            return {};
    }
}

// The words end in a space so that where can put the facet's number straight after them, as in
// "requirement 2". The views are of string literals and stay valid after the call.
std::string_view section_word(Section section, Language language) {
    bool es = language == Language::Spanish;
    switch (section) {
        case Section::Applicability:
            return es ? "aplicabilidad, faceta " : "applicability facet ";
        case Section::Requirements:
            return es ? "requisito " : "requirement ";
        case Section::None:
            break;
    }
    return "";
}

}  // namespace

// The identifiers do not depend on the language, so programs can match on them; changing one
// breaks whoever stores or compares it, while the sentences above can be reworded freely. The part
// before the dot groups related codes and need not follow the enumerator's name:
// StandardDataTypeMismatch is under property-set, ValueNotOfType under data-type.
std::string_view code_id(Code code) {
    switch (code) {
        case Code::DocumentTooLarge:
            return "document.too-large";
        case Code::NotXml:
            return "document.not-xml";
        case Code::NotIds:
            return "document.not-ids";
        case Code::ReadFailure:
            return "document.read-failure";
        // Grouped under structure and not document, in line with is_document_wide, which does not
        // list this code among those that are document-wide whatever their place.
        case Code::SchemaViolation:
            return "structure.schema";
        case Code::UnknownIfcVersion:
            return "version.unknown";
        case Code::UnknownClass:
            return "class.unknown";
        case Code::ClassNotUpperCase:
            return "class.not-upper-case";
        case Code::NoClassMatches:
            return "class.none-matches";
        case Code::ClassWithoutPredefinedType:
            return "predefined-type.none";
        case Code::UnknownPredefinedType:
            return "predefined-type.unknown";
        case Code::UnknownAttribute:
            return "attribute.unknown";
        case Code::DerivedOrInverseAttribute:
            return "attribute.derived-or-inverse";
        case Code::UncheckableAttributeValue:
            return "attribute.value-uncheckable";
        case Code::RelationNotAllowed:
            return "part-of.relation-not-allowed";
        case Code::ReservedPropertySetName:
            return "property-set.reserved-prefix";
        case Code::PropertySetNotApplicable:
            return "property-set.not-applicable";
        case Code::UnknownStandardProperty:
            return "property-set.unknown-property";
        case Code::StandardDataTypeMismatch:
            return "property-set.data-type";
        case Code::StandardEnumerationValue:
            return "property-set.enumeration-value";
        case Code::UnknownDataType:
            return "data-type.unknown";
        case Code::UncheckableDataType:
            return "data-type.uncheckable";
        case Code::ValueNotOfType:
            return "data-type.value-mismatch";
        case Code::UnknownRestrictionFacet:
            return "restriction.unknown-facet";
        case Code::UnknownRestrictionBase:
            return "restriction.unknown-base";
        case Code::BadPattern:
            return "restriction.bad-pattern";
        case Code::PatternTooLong:
            return "restriction.pattern-too-long";
        case Code::PatternTooComplex:
            return "restriction.pattern-too-complex";
        case Code::BadLength:
            return "restriction.bad-length";
        case Code::BoundNotOfBase:
            return "restriction.bound-not-of-base";
        case Code::EnumerationNotOfBase:
            return "restriction.enumeration-not-of-base";
        case Code::FacetNotForBase:
            return "restriction.facet-not-for-base";
        case Code::EmptyRestriction:
            return "restriction.empty";
        case Code::EmptyRange:
            return "restriction.empty-range";
        case Code::ContradictoryLengths:
            return "restriction.contradictory-lengths";
        case Code::MinAboveMax:
            return "cardinality.min-above-max";
        case Code::ProhibitedWithRequirements:
            return "cardinality.prohibited-with-requirements";
            return "cardinality.required-without-requirements";
        case Code::ClassNeverMatches:
            return "satisfiability.class";
        case Code::PredefinedTypeNeverMatches:
            return "satisfiability.predefined-type";
        case Code::PartOfNeverHolds:
            return "satisfiability.part-of";
    }
    // A value with no case above gets a usable identifier instead of an empty one.
    return "unknown";
}

std::string message(const Problem& problem, Language language) {
    return words_for(problem).in(language);
}

// Empty when the code has no remedy to offer; callers that wrap it in punctuation should test for
// that first, as full_text does.
std::string advice(const Problem& problem, Language language) {
    return advice_for(problem).in(language);
}

std::string where(const Place& place, Language language) {
    bool es = language == Language::Spanish;
    std::string out;
    // Tests whether there is an index, not its value, so the first specification, index 0, is
    // included. Indices count from 0 and are shown from 1. The name is used only along with an
    // index.
    if (place.specification) {
        out = (es ? "especificación " : "specification ") + std::to_string(*place.specification + 1);
        if (!place.specification_name.empty())
            out += " " + (es ? q_es(place.specification_name) : q_en(place.specification_name));
    }
    // The facet is looked at only inside a section, since its number means nothing without knowing
    // which list it counts in.
    if (place.section != Section::None) {
        out += (out.empty() ? "" : ", ") + std::string(section_word(place.section, language));
        if (place.facet) out += std::to_string(*place.facet + 1);
    }
    // Lines are shown as they are, without adding 1; zero stands for no known line.
    if (place.line > 0)
        out += (out.empty() ? "" : " ") + std::string(es ? "(línea " : "(line ") +
               std::to_string(place.line) + ")";
    return out;
}

std::string full_text(const Problem& problem, Language language) {
    std::string out = where(problem.place, language);
    out += (out.empty() ? "" : ": ") + message(problem, language);
    std::string mend = advice(problem, language);
    if (!mend.empty()) out += " (" + mend + ")";
    return out;
}

// Tells problems of the document as a whole from those of one specification. The four codes listed
// count as document-wide whatever place they carry; any other code does so only when its place
// names no specification, so a SchemaViolation can fall on either side.
bool is_document_wide(const Problem& problem) {
    switch (problem.code) {
        case Code::DocumentTooLarge:
        case Code::NotXml:
        case Code::NotIds:
        case Code::ReadFailure:
            return true;
        default:
            return !problem.place.specification.has_value();
    }
}

}  // namespace ifc_sidecar::ids::audit
