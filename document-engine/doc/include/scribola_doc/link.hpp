#pragma once
// Checks on hyperlink targets before they are written out or followed.
#include <string_view>

namespace scribola_doc::link {

// Whether a link target may be written or followed: a relative target, or one
// whose scheme is http, https or mailto. Control characters and spaces are
// removed before the scheme is read, so "java\tscript:" is still refused; a
// target that names another host without a scheme ("//host", "\\host") is
// refused too.
bool is_safe_href(std::string_view href);

// Whether the target, as written, starts with http:, https: or mailto:
// (letters in any case).
bool is_web_or_mail_link(std::string_view href);

} // namespace scribola_doc::link
