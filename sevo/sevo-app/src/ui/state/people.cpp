// The people lookups of the main entity: a person's absence note, domain and
// address, a domain's own emoji, and writing a mail to an address.
#include "people.hpp"

#include "durad/durad.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/window.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"

#include <core_clients/utf8.hpp>

#include <map>
#include <optional>
#include <string>

namespace sevo_app::ui {

const net::Person* find_loaded_person(const Sevo& s, std::int64_t id) {
    const auto& people = s.loaded.people;
    auto& places = s.loaded.person_places;
    const auto at = places.find(id);
    if (at != places.end())
        if (auto list = people.find(at->second.first);
            list != people.end() && at->second.second < list->second.size() &&
            list->second[at->second.second].id == id)
            return &list->second[at->second.second];
    std::size_t shape = people.size();
    for (const auto& [domain, list] : people)
        shape = shape * 1000003 ^ (std::hash<std::int64_t>{}(domain) + std::hash<const void*>{}(list.data()) * 31 +
                                   list.size());
    if (at == places.end() && shape == s.loaded.person_places_shape && !places.empty())
        return nullptr;
    // The lists changed since they were placed: one pass finds the person
    // and places everyone again, the first place of an id winning as before.
    s.loaded.person_places_shape = shape;
    const net::Person* found = nullptr;
    places.clear();
    for (const auto& [domain, list] : people)
        for (std::size_t i = 0; i < list.size(); ++i) {
            places.try_emplace(list[i].id, domain, i);
            if (!found && list[i].id == id)
                found = &list[i];
        }
    return found;
}

std::string Sevo::ooo_text(std::int64_t person) const {
    const net::Person* p = find_loaded_person(*this, person);
    if (!p)
        return {};
    if (!p->ooo)
        return p->note;
    std::string_view trimmed = core_clients::trim_space(*p->ooo);
    return trimmed.empty() ? "Mimo kancelář" : "Mimo kancelář: " + std::string(trimmed);
}

std::map<std::string, std::string> Sevo::custom_emoji(std::int64_t domain) const {
    std::map<std::string, std::string> out;
    if (!loaded.me)
        return out;
    for (const net::Domain& d : loaded.me->domains)
        if (d.id == domain) {
            for (const net::Emoji& e : d.emoji)
                out[e.name] = session.server + "/api/emoji/" + std::to_string(e.file);
            break;
        }
    return out;
}

std::optional<std::int64_t> Sevo::person_domain(std::int64_t person) const {
    if (!loaded.me)
        return std::nullopt;
    for (const net::Domain& d : loaded.me->domains) {
        auto it = loaded.people.find(d.id);
        if (it == loaded.people.end())
            continue;
        for (const net::Person& p : it->second)
            if (p.id == person)
                return d.id;
    }
    return std::nullopt;
}

// The address the person's card gave, else the directory's.
std::optional<std::string> Sevo::person_email(std::int64_t person) const {
    if (auto it = loaded.person_cards.find(person);
        it != loaded.person_cards.end() && it->second.email && !it->second.email->empty())
        return it->second.email;
    const net::Person* p = find_loaded_person(*this, person);
    if (!p || p->email.empty())
        return std::nullopt;
    return p->email;
}

void Sevo::mail_to(const std::string& address, gui::App& app) {
    // A new message from the account the mail window writes a new message
    // from; without the mail client or an account the system's mail program
    // gets the address, through the checked opener.
    if (mail) {
        if (const auto from = mail->read(app).window.read(app).writing_account(app)) {
            durad_ui::compose::open(*from, durad_ui::compose::Kind::New, std::nullopt, address, app);
            return;
        }
    }
    app.open_url(mail_address_url(address));
}

std::string Sevo::presence_label(std::int64_t person) const {
    if (is_online(person))
        if (const net::Person* p = find_loaded_person(*this, person))
            return p->label;
    return "Offline";
}

} // namespace sevo_app::ui
