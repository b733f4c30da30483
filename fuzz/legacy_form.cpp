// Arbitrary form data read as a legacy form field.
#include "scribola_doc/legacy_form.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the raw bytes as a form field and traps when a parsed value breaks its limits; input that
// does not parse is accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (auto f = scribola_doc::LegacyForm::parse(text)) {
        // With no entries any selected value passes, since no index could be valid.
        if (const auto *d = std::get_if<scribola_doc::LegacyForm::DropDown>(&f->v))
            if (d->entries.size() > 64 || (!d->entries.empty() && d->selected >= d->entries.size())) __builtin_trap();
        // The size is optional; when present it must be above 0 and at most 1584.
        if (const auto *b = std::get_if<scribola_doc::LegacyForm::CheckBox>(&f->v))
            if (b->size && !(*b->size > 0 && *b->size <= 1584)) __builtin_trap();
    }
    return 0;
}
