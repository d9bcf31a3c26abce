#include "ids/form_text.hpp"

namespace ifc_sidecar::ids {

namespace {

using nlohmann::json;

// The library's own builder of values, with a count of levels and values in front: a handler that
// answers false stops the parse where it is. (The library's parse with a callback would do the
// same, but it searches each finished object's parent for discarded values, which makes a list of
// a million objects take quadratic time.)
class BoundedBuilder {
public:
    explicit BoundedBuilder(json& out) : dom_(out, false) {}

    enum class Stop { None, Depth, Values, Syntax };
    Stop stop = Stop::None;
    std::size_t byte = 0;

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) {
        return value() && dom_.number_float(v, s);
    }
    bool string(json::string_t& v) { return value() && dom_.string(v); }
    bool binary(json::binary_t& v) { return value() && dom_.binary(v); }
    bool key(json::string_t& v) { return dom_.key(v); }
    bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        stop = Stop::Syntax;
        byte = position;
        return false;
    }

private:
    bool value() {
        if (++values_ <= kMaxFormValues) return true;
        stop = Stop::Values;
        return false;
    }
    bool open() {
        if (++depth_ > kMaxFormDepth) {
            stop = Stop::Depth;
            return false;
        }
        return value();
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int depth_ = 0;
    std::size_t values_ = 0;
};

}  // namespace

FormTextResult read_form_text(std::string_view text) {
    FormTextResult result;
    json form;
    BoundedBuilder builder(form);
    bool read = json::sax_parse(text.begin(), text.end(), &builder);
    using Stop = BoundedBuilder::Stop;
    if (read && builder.stop == Stop::None) {
        result.form = std::move(form);
        return result;
    }
    switch (builder.stop) {
        case Stop::Depth:
            result.en = "the body nests deeper than " + std::to_string(kMaxFormDepth) + " levels";
            result.es = "el cuerpo anida más de " + std::to_string(kMaxFormDepth) + " niveles";
            break;
        case Stop::Values:
            result.en = "the body holds more than " + std::to_string(kMaxFormValues) + " values";
            result.es = "el cuerpo tiene más de " + std::to_string(kMaxFormValues) + " valores";
            break;
        default:
            result.en = "the body is not JSON (at byte " + std::to_string(builder.byte) + ")";
            result.es = "el cuerpo no es JSON (en el byte " + std::to_string(builder.byte) + ")";
    }
    return result;
}

}  // namespace ifc_sidecar::ids
