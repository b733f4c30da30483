#pragma once
// The readers of the records that the JMAP readers describe and the stored
// bodies share; made once, beside their descriptions. Both sides include
// this before either uses them, so that in a unity unit the declarations
// always come before the definitions.
#include "core_mail/records.hpp"
#include "jsonkit/readers.hpp"

JSON_EXTERN_READERS(core_mail::mail::Address);
JSON_EXTERN_READERS(core_mail::mail::Summary);
JSON_EXTERN_READERS(core_mail::mail::Mailbox);
