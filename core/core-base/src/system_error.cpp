#include "core_base/system_error.hpp"

#include <locale.h>
#include <string.h>

#include <string_view>

namespace core_base {

std::string system_error_text(int code) {
    // The C locale's words, without switching the process's locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? strerror_l(code, c) : strerror(code);
}

std::string system_error_text(const std::error_code& error) {
    // The categories whose values are the C library's error numbers: the
    // standard library's two and the network library's own "asio.system".
    const std::string_view name = error.category().name();
    if (error.category() == std::system_category() || error.category() == std::generic_category() ||
        name == "asio.system")
        return system_error_text(error.value());
    return error.message();
}

} // namespace core_base
