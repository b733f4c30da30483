#pragma once
// The readers of the records that the JMAP readers describe and the stored
// bodies share; made once, beside their descriptions. Both sides include
// this before either uses them, so that in a unity unit the declarations
// always come before the definitions.
#include "core_mail/records.hpp"
#include "jsonkit/readers.hpp"
#include "jsonkit/record.hpp"

// The list entry has a reader of its own rather than its table's: it finds
// each key's field with the Email property matcher (jmap::email_field), from
// a server's answer and from a cache row alike.
namespace jsonkit {
template <> struct Codec<core_mail::mail::Summary> {
    static bool read(Reader& r, core_mail::mail::Summary& out);
    static bool read(Tree& t, const Value& v, core_mail::mail::Summary& out);
};
} // namespace jsonkit

JSON_EXTERN_READERS(core_mail::mail::Address);
JSON_EXTERN_READERS(core_mail::mail::Summary);
JSON_EXTERN_READERS(core_mail::mail::Mailbox);
