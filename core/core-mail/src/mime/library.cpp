/*
 * Runs g_mime_init behind a function-local once flag, usable even during static initialisation.
 */
#include "library.hpp"

#include <gmime/gmime.h>

#include <mutex>

namespace core_mail::mime {

void gmime_ready() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

} // namespace core_mail::mime
