// Paste Special: the clipboard pasted in a form the user chooses (the
// engine's own fragment, RTF, HTML, a picture or plain text), or, without a
// choice, the list of forms the clipboard offers for the host's dialog. Only
// the flavours the host hands over and the session's own clipboard are read.
#include <array>

#include "clipboard/special_handlers.hpp"
#include "core_base/text.hpp"
#include "objects/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/rtf.hpp"

namespace scribola_engine::cmd::paste {

namespace {

// The array order is the order available() reports. Each PasteFormat needs an entry here, because
// paste_special dereferences its search in this table without checking for a miss.
constexpr std::array<FormInfo, 5> FORMS = {{{PasteFormat::Formatted, "formatted", "Formatted Text"},
                                            {PasteFormat::Rtf, "rtf", "Rich Text Format (RTF)"},
                                            {PasteFormat::Html, "html", "HTML Format"},
                                            {PasteFormat::Picture, "picture", "Picture"},
                                            {PasteFormat::Text, "text", "Unformatted Text"}}};

// 16u << 20 is 16,777,216 bytes. The error messages in paste_special spell out both limits, so
// they must change along with these values.
constexpr std::size_t TEXT_LIMIT = 16u << 20;
constexpr std::size_t PICTURE_LIMIT = 96u << 20;

// Expects text already in lower case, which paste_special ensures. Several words can name one
// form, and the reply uses the name from FORMS: a request for "png" is answered with "picture".
std::optional<PasteFormat> form_named(std::string_view lower) {
    if (lower == "formatted" || lower == "keep" || lower == "scribola")
        return PasteFormat::Formatted;
    if (lower == "rtf")
        return PasteFormat::Rtf;
    if (lower == "html")
        return PasteFormat::Html;
    if (lower == "picture" || lower == "image" || lower == "png")
        return PasteFormat::Picture;
    if (lower == "text" || lower == "plain" || lower == "unformatted")
        return PasteFormat::Text;
    return std::nullopt;
}

// Drops a \r only when a \n follows, so "a\r\nb\rc" becomes "a\nb\rc" and a lone \r survives.
std::string without_crlf(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            continue;
        out += t[i];
    }
    return out;
}

// A `text` argument wins even when it is empty; the session's clipboard is read only if the
// argument is missing or not a string.
std::optional<std::string> text_source(const Session& s, const jsonkit::Value& args) {
    if (auto t = p::str(args, "text"))
        return without_crlf(*t);
    if (s.clipboard)
        return s.clipboard->plain_text();
    return std::nullopt;
}

// A result that is not an object is passed on unchanged, without the extra key.
jsonkit::Value pasted_as(jsonkit::Value result, std::string_view name) {
    if (jsonkit::Object* o = result.as_object())
        o->set("pastedAs", std::string(name));
    return result;
}

} // namespace

// Both the list of forms and the paste itself rest on this function, so a form is offered exactly
// when asking for it finds content.
std::optional<std::string> content_as(const Session& s, const jsonkit::Value& args, PasteFormat f) {
    switch (f) {
    case PasteFormat::Rtf: {
        // An `rtf` argument settles the matter alone: if it is empty the form is absent, and the
        // text is not searched for RTF source. HTML follows the same rule below.
        if (auto r = p::str(args, "rtf"))
            return r->empty() ? std::nullopt : std::optional<std::string>(*r);
        auto t = text_source(s, args);
        if (t && !t->empty()) {
            const std::string_view rest = core_base::text::trim_white_space(*t);
            // Plain text that is itself RTF source also counts. White space in front is ignored
            // for the test, but the text is returned with it.
            if (rest.size() >= 5 && rest.substr(0, 5) == "{\\rtf")
                return t;
        }
        return std::nullopt;
    }
    case PasteFormat::Html: {
        if (auto h = p::str(args, "html"))
            return h->empty() ? std::nullopt : std::optional<std::string>(*h);
        auto t = text_source(s, args);
        if (t && !t->empty()) {
            const std::string_view rest = core_base::text::trim_white_space(*t);
            // A leading '<' is not enough, since ordinary text can start with one. "<b>x</b>"
            // passes through its "</", while "<3 you" has neither "</" nor "/>" and stays plain
            // text.
            if (!rest.empty() && rest.front() == '<' &&
                (rest.find("</") != std::string_view::npos || rest.find("/>") != std::string_view::npos))
                return t;
        }
        return std::nullopt;
    }
    case PasteFormat::Text: {
        auto t = text_source(s, args);
        if (t && !t->empty())
            return t;
        return std::nullopt;
    }
    case PasteFormat::Picture: {
        auto pic = p::str(args, "picture");
        if (pic && !pic->empty())
            return std::string(*pic);
        return std::nullopt;
    }
    case PasteFormat::Formatted:
        if (!s.clipboard)
            return std::nullopt;
        // Host text that differs from the session's clipboard text rules this form out. Both sides
        // lose their \r\n pairs first, so line ends alone cause no mismatch.
        if (auto t = p::str(args, "text"))
            if (without_crlf(*t) != without_crlf(s.clipboard->clipboard_text()))
                return std::nullopt;
        // Only the presence of a value matters here; paste_special inserts the session's fragment,
        // not this string.
        return std::string();
    }
    return std::nullopt;
}

std::vector<FormInfo> available(const Session& s, const jsonkit::Value& args) {
    std::vector<FormInfo> out;
    for (const FormInfo& fi : FORMS)
        if (content_as(s, args, fi.form))
            out.push_back(fi);
    return out;
}

CmdResult paste_special(Session& s, const jsonkit::Value& args) {
    if (args.is_object()) {
        // The sizes are checked before available() runs, because content_as copies and searches
        // these strings.
        for (std::string_view key : {"text", "html", "rtf"})
            if (auto v = p::str(args, key); v && v->size() > TEXT_LIMIT)
                return core_base::err(CmdError::bad_params("`" + std::string(key) + "` is larger than 16 MB"));
        if (auto v = p::str(args, "picture"); v && v->size() > PICTURE_LIMIT)
            return core_base::err(CmdError::bad_params("`picture` is larger than 96 MB"));
    }
    // Needed on both paths: without `as` it fills the dialog's list, and with `as` it supplies the
    // forms named in the error when the wanted one is absent.
    const auto forms = available(s, args);
    if (auto as = p::str(args, "as")) {
        const std::string lower = core_base::text::ascii_lower(*as);
        const auto form = form_named(lower);
        if (!form)
            return core_base::err(CmdError::bad_params(
                "unknown format `" + lower + "` (formatted, rtf, html, picture or text)"));
        const FormInfo& info = *std::find_if(FORMS.begin(), FORMS.end(),
                                             [&](const FormInfo& fi) { return fi.form == *form; });
        const auto content = content_as(s, args, *form);
        if (!content) {
            if (forms.empty())
                return core_base::err(CmdError::failed("the clipboard is empty"));
            std::string names;
            for (const FormInfo& fi : forms)
                names += (names.empty() ? "" : ", ") + std::string(fi.name);
            return core_base::err(CmdError::failed("the clipboard has no " + std::string(info.name) +
                                                   " content (available: " + names + ")"));
        }
        switch (*form) {
        case PasteFormat::Text: {
            std::string t;
            // Each kind of line end becomes one \r: "a\r\nb\nc" turns into "a\rb\rc". Skipping the
            // \n after a \r keeps the pair from giving two breaks.
            for (std::size_t i = 0; i < content->size(); ++i) {
                const char c = (*content)[i];
                if (c == '\r' && i + 1 < content->size() && (*content)[i + 1] == '\n') {
                    t += '\r';
                    ++i;
                } else {
                    t += c == '\n' ? '\r' : c;
                }
            }
            SEVO_TRY(auto typed, cmd::insert_text(s, t, false));
            (void)typed;
            break;
        }
        case PasteFormat::Html: {
            auto frag = paste::fragment_from_doc(s, paste::html_document(s, *content));
            SEVO_CHECK(paste::insert(s, std::move(frag)));
            break;
        }
        case PasteFormat::Formatted:
            if (!s.clipboard)
                return core_base::err(CmdError::failed("the clipboard is empty"));
            SEVO_CHECK(paste::insert(s, *s.clipboard));
            break;
        case PasteFormat::Rtf: {
            auto doc = scribola_formats::rtf::import(*content);
            // Here a read error is reported, unlike in rich_fragment, because the user asked for
            // this form and no other flavour should stand in for it.
            if (!doc)
                return core_base::err(CmdError::failed("bad RTF: " + doc.error()));
            auto frag = paste::fragment_from_doc(s, std::move(doc).value());
            SEVO_CHECK(paste::insert(s, std::move(frag)));
            break;
        }
        case PasteFormat::Picture: {
            SEVO_TRY(jsonkit::Value r,
                     cmd::handlers::insert_picture(s, jsonkit::Value(jsonkit::Object{{"data", *content}})));
            // The picture handler has its own result, which is returned in place of the selection
            // result used by the other forms.
            return pasted_as(std::move(r), info.name);
        }
        }
        return pasted_as(sel_result(s), info.name);
    }
    // Earlier requests to open this dialog are removed before the new one is pushed, so repeated
    // calls do not pile up dialogs with outdated formats.
    std::erase_if(s.ui_requests, [](const jsonkit::Value& r) {
        const jsonkit::Value* open = r.get("open");
        return open && open->is_string() && open->get_string() == "pasteSpecial";
    });
    jsonkit::Array names, listed;
    for (const FormInfo& fi : forms) {
        names.push_back(jsonkit::Value(std::string(fi.name)));
        listed.push_back(jsonkit::Value(jsonkit::Object{{"id", std::string(fi.name)}, {"label", std::string(fi.label)}}));
    }
    jsonkit::Object request;
    request.push("open", "pasteSpecial");
    request.push("formats", std::move(names));
    // The flavours are copied into the request as given, including those that produced no form.
    // The copies are needed because `v` only views the arguments.
    for (std::string_view key : {"text", "html", "rtf", "picture"})
        if (auto v = p::str(args, key))
            request.push(std::string(key), std::string(*v));
    s.push_ui_request(jsonkit::Value(std::move(request)));
    // The reply lists the same forms as the request, but with labels beside the ids; the request
    // carries the names alone.
    return jsonkit::Value(jsonkit::Object{{"formats", std::move(listed)}});
}

} // namespace scribola_engine::cmd::paste
