// The header and trailer texts of the posting styles, kept as data: literal
// text with placeholders in braces, which the encoder fills in for each part
// (and measures the same way before it counts the parts).
//
//   {eol}            the line end of the output
//   {name}           the input's name without its directory
//   {name:sh}        the name as one word of a shell script (quoted unless plain)
//   {held}           the input's name as the job holds it
//   {stem}           the name up to its first "."
//   {stem:.8}        at most 8 characters of it (also {name:.N}, {held:.N})
//   {part} {total}   the part's number and the number of parts
//   {part:03}        zero-padded to at least 3 digits (also {total:0N})
//   {method}         the display name of the method ("UU")
//   {method:lower}   in lower case ("uu")
//   {alphabet}       the method's alphabet
//   {mime}           the lead-in of a MIME or BinHex message; nothing for UU and XX
//
// A brace stands for nothing but a placeholder: no style's text holds one.
// A new kind of value (a style that announces the file's size, say) is one
// more field here and one more case where the encoder fills it in.
#pragma once

#include <cstddef>
#include <string_view>

namespace codec {

enum class TemplateField : unsigned char {
    Literal,  // the piece's own text
    LineEnd,
    Name,
    ShellName,
    HeldName,
    Stem,
    Part,
    Total,
    MethodName,
    MethodLower,
    Alphabet,
    MimeLeadIn,
};

struct TemplatePiece {
    TemplateField field = TemplateField::Literal;
    std::string_view text;  // Literal: the text itself
    int digits = 0;         // Part, Total: zero-padded to at least this many digits
    int most = 0;           // Name, HeldName, Stem: at most this many characters (0: all)
};

namespace detail {

// "0N" with N from 1 to 9, or ".N" with N from 1 to 99; -1 for anything else.
constexpr int SpecNumber(std::string_view spec, char lead) {
    if (spec.size() < 2 || spec.size() > 3 || spec[0] != lead) {
        return -1;
    }
    int number = 0;
    for (const char c : spec.substr(1)) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    if (lead == '0' && (spec.size() != 2 || number == 0)) {
        return -1;
    }
    return number > 0 ? number : -1;
}

// One placeholder's key and spec (the text between its braces, spec after a
// ":"); false when they name no field.
constexpr bool ReadPlaceholder(std::string_view key, std::string_view spec, bool hasSpec,
                               TemplatePiece& piece) {
    piece = TemplatePiece{};
    const bool text = key == "name" || key == "held" || key == "stem";
    const bool number = key == "part" || key == "total";
    if (!hasSpec) {
        if (key == "eol") {
            piece.field = TemplateField::LineEnd;
        } else if (key == "name") {
            piece.field = TemplateField::Name;
        } else if (key == "held") {
            piece.field = TemplateField::HeldName;
        } else if (key == "stem") {
            piece.field = TemplateField::Stem;
        } else if (key == "part") {
            piece.field = TemplateField::Part;
        } else if (key == "total") {
            piece.field = TemplateField::Total;
        } else if (key == "method") {
            piece.field = TemplateField::MethodName;
        } else if (key == "alphabet") {
            piece.field = TemplateField::Alphabet;
        } else if (key == "mime") {
            piece.field = TemplateField::MimeLeadIn;
        } else {
            return false;
        }
        return true;
    }
    if (key == "name" && spec == "sh") {
        piece.field = TemplateField::ShellName;
        return true;
    }
    if (key == "method" && spec == "lower") {
        piece.field = TemplateField::MethodLower;
        return true;
    }
    if (text) {
        const int most = SpecNumber(spec, '.');
        if (most < 0) {
            return false;
        }
        piece.field = key == "name"   ? TemplateField::Name
                      : key == "held" ? TemplateField::HeldName
                                      : TemplateField::Stem;
        piece.most = most;
        return true;
    }
    if (number) {
        const int digits = SpecNumber(spec, '0');
        if (digits < 0) {
            return false;
        }
        piece.field = key == "part" ? TemplateField::Part : TemplateField::Total;
        piece.digits = digits;
        return true;
    }
    return false;
}

}  // namespace detail

// The piece of `text` that starts at `at`: a run of literal text up to the
// next "{", or one placeholder. Moves `at` past it. False at the end of the
// text, and for a placeholder that names no field or a "}" outside one (then
// `at` stays where it was).
constexpr bool NextPiece(std::string_view text, std::size_t& at, TemplatePiece& piece) {
    if (at >= text.size()) {
        return false;
    }
    if (text[at] != '{') {
        std::size_t end = text.find_first_of("{}", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end == at) {
            return false;  // a "}" with no placeholder
        }
        piece = TemplatePiece{};
        piece.text = text.substr(at, end - at);
        at = end;
        return true;
    }
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos) {
        return false;
    }
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    const std::size_t colon = inside.find(':');
    const bool hasSpec = colon != std::string_view::npos;
    const std::string_view key = hasSpec ? inside.substr(0, colon) : inside;
    const std::string_view spec = hasSpec ? inside.substr(colon + 1) : std::string_view{};
    if (key.find('{') != std::string_view::npos ||
        !detail::ReadPlaceholder(key, spec, hasSpec, piece)) {
        return false;
    }
    at = close + 1;
    return true;
}

// Whether `text` reads to its end as pieces: every placeholder names a field.
constexpr bool IsStyleTemplate(std::string_view text) {
    std::size_t at = 0;
    TemplatePiece piece;
    while (NextPiece(text, at, piece)) {
    }
    return at == text.size();
}

}  // namespace codec
