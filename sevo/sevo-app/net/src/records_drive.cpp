// The drive: listings and their items, paths, alarms, the drive home,
// versions, history, trash, policy, devices, share links and keeping.
#include "records.hpp"

template <> struct jsonkit::Record<sevo_app::net::DriveItem> {
    using T = sevo_app::net::DriveItem;
    static constexpr std::string_view name = "DriveItem";
    // id, folder and name are needed; the other five keys may be left out. An item without bytes
    // therefore reads without an error, and its bytes member alone does not tell whether the
    // server sent a size.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::required("folder", &T::folder),
        jsonkit::required("name", &T::name),
        jsonkit::defaulted("bytes", &T::bytes),
        jsonkit::defaulted("at", &T::at),
        jsonkit::defaulted("by", &T::by),
        jsonkit::defaulted("check", &T::check),
        jsonkit::defaulted("label", &T::label));
};

template <> struct jsonkit::Record<sevo_app::net::Crumb> {
    using T = sevo_app::net::Crumb;
    static constexpr std::string_view name = "Crumb";
    // The array form is id, then name. Changing the order here would put each crumb's id where its
    // name belongs.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::required("name", &T::name));
};

template <> struct jsonkit::Record<sevo_app::net::Alarm> {
    using T = sevo_app::net::Alarm;
    static constexpr std::string_view name = "Alarm";
    // since may be missing although it is second in the array form; who stays at place 2 and mine
    // at place 3, counted from 0.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::defaulted("since", &T::since),
        jsonkit::required("who", &T::who),
        jsonkit::defaulted("mine", &T::mine));
};

template <> struct jsonkit::Record<sevo_app::net::HomeLibrary> {
    using T = sevo_app::net::HomeLibrary;
    static constexpr std::string_view name = "HomeLibrary";
    // The key and the member differ for private alone, since private is a C++ keyword and cannot
    // name a member. The string must stay as it is, for it is what the server sends.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("space", &T::space),
        jsonkit::required("name", &T::name),
        jsonkit::defaulted("private", &T::is_private),
        jsonkit::defaulted("domain", &T::domain),
        jsonkit::defaulted("team", &T::team));
};

template <> struct jsonkit::Record<sevo_app::net::SyncDevice> {
    using T = sevo_app::net::SyncDevice;
    static constexpr std::string_view name = "SyncDevice";
    // A device whose enrolled key is missing is still listed; one without id or name is refused.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::required("name", &T::name),
        jsonkit::defaulted("enrolled", &T::enrolled));
};

template <> struct jsonkit::Record<sevo_app::net::HoldRow> {
    using T = sevo_app::net::HoldRow;
    static constexpr std::string_view name = "HoldRow";
    // A hold has to say its reason and by whom it was set, while name, whole and at may be left
    // out.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::defaulted("name", &T::name),
        jsonkit::defaulted("whole", &T::whole),
        jsonkit::required("reason", &T::reason),
        jsonkit::required("by", &T::by),
        jsonkit::defaulted("at", &T::at));
};

template <> struct jsonkit::Record<sevo_app::net::DriveVersion> {
    using T = sevo_app::net::DriveVersion;
    static constexpr std::string_view name = "DriveVersion";
    // bytes and by are required here, unlike in DriveItem, where both may be missing. version
    // comes first in the array form; there is no id key.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("version", &T::version),
        jsonkit::required("bytes", &T::bytes),
        jsonkit::defaulted("at", &T::at),
        jsonkit::required("by", &T::by),
        jsonkit::defaulted("device", &T::device));
};

template <> struct jsonkit::Record<sevo_app::net::Story> {
    using T = sevo_app::net::Story;
    static constexpr std::string_view name = "Story";
    // at opens the array form although it is the one key that may be missing, so who is at place 1
    // and what at place 2, counted from 0.
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("at", &T::at),
        jsonkit::required("who", &T::who),
        jsonkit::required("what", &T::what));
};

template <> struct jsonkit::Record<sevo_app::net::Binned> {
    using T = sevo_app::net::Binned;
    static constexpr std::string_view name = "Binned";
    // at and until may each be left out on their own, so an entry can have the one without the
    // other.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::required("folder", &T::folder),
        jsonkit::required("name", &T::name),
        jsonkit::defaulted("at", &T::at),
        jsonkit::required("by", &T::by),
        jsonkit::defaulted("until", &T::until));
};

template <> struct jsonkit::Record<sevo_app::net::Places> {
    using T = sevo_app::net::Places;
    static constexpr std::string_view name = "Places";
    // None of the four may be missing: path and folders need their keys even when there is nothing
    // to list in them.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("library", &T::library),
        jsonkit::required("folder", &T::folder),
        jsonkit::required("path", &T::path),
        jsonkit::required("folders", &T::folders));
};

template <> struct jsonkit::Record<sevo_app::net::Policy> {
    using T = sevo_app::net::Policy;
    static constexpr std::string_view name = "Policy";
    // A record with a single key is still a record: the value of labels is read from inside an
    // object, not as the whole answer. Further keys can be added after it without moving it in the
    // array form.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("labels", &T::labels));
};

template <> struct jsonkit::Record<sevo_app::net::Devices> {
    using T = sevo_app::net::Devices;
    static constexpr std::string_view name = "Devices";
    // As with Policy, the list sits under its key; the answer is not a bare list of devices.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("devices", &T::devices));
};

template <> struct jsonkit::Record<sevo_app::net::DriveHome> {
    using T = sevo_app::net::DriveHome;
    static constexpr std::string_view name = "DriveHome";
    // Both keys are required, so a home without recent items must still send recent.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("libraries", &T::libraries),
        jsonkit::required("recent", &T::recent));
};

template <> struct jsonkit::Record<sevo_app::net::Drive> {
    using T = sevo_app::net::Drive;
    static constexpr std::string_view name = "Drive";
    // alarm is the one entry that need not hold a value, and the only one in this file described
    // as optional. The other four are required, in an empty folder too.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("folder", &T::folder),
        jsonkit::required("top", &T::top),
        jsonkit::required("path", &T::path),
        jsonkit::required("items", &T::items),
        jsonkit::optional("alarm", &T::alarm));
};

template <> struct jsonkit::Record<sevo_app::net::DriveLink> {
    using T = sevo_app::net::DriveLink;
    static constexpr std::string_view name = "DriveLink";
    // password must be sent with every link, so its absence is an error and never means that the
    // link has none. expires, on the other hand, may be left out.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id),
        jsonkit::required("gives", &T::gives),
        jsonkit::required("password", &T::password),
        jsonkit::defaulted("expires", &T::expires),
        jsonkit::required("by", &T::by));
};

template <> struct jsonkit::Record<sevo_app::net::Keeping> {
    using T = sevo_app::net::Keeping;
    static constexpr std::string_view name = "Keeping";
    // Every key may be missing, so an empty object reads as a Keeping with all members at their
    // defaults. Code that uses it cannot tell a key left out from one sent with its default value.
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("manage", &T::manage),
        jsonkit::defaulted("library", &T::library),
        jsonkit::defaulted("holds", &T::holds),
        jsonkit::defaulted("retention", &T::retention));
};

// Each line builds the readers of exactly the type it names: a record and a vector of it are two
// types and take two lines. Alarm, Places, Policy, Devices, DriveHome, Drive and Keeping have no
// vector line.
JSON_READERS(sevo_app::net::DriveItem);
JSON_READERS(std::vector<sevo_app::net::DriveItem>);
JSON_READERS(sevo_app::net::Crumb);
JSON_READERS(std::vector<sevo_app::net::Crumb>);
JSON_READERS(sevo_app::net::Alarm);
JSON_READERS(sevo_app::net::HomeLibrary);
JSON_READERS(std::vector<sevo_app::net::HomeLibrary>);
JSON_READERS(sevo_app::net::SyncDevice);
JSON_READERS(std::vector<sevo_app::net::SyncDevice>);
JSON_READERS(sevo_app::net::HoldRow);
JSON_READERS(std::vector<sevo_app::net::HoldRow>);
JSON_READERS(sevo_app::net::DriveVersion);
JSON_READERS(std::vector<sevo_app::net::DriveVersion>);
JSON_READERS(sevo_app::net::Story);
JSON_READERS(std::vector<sevo_app::net::Story>);
JSON_READERS(sevo_app::net::Binned);
JSON_READERS(std::vector<sevo_app::net::Binned>);
JSON_READERS(sevo_app::net::Places);
JSON_READERS(sevo_app::net::Policy);
JSON_READERS(sevo_app::net::Devices);
JSON_READERS(sevo_app::net::DriveHome);
JSON_READERS(sevo_app::net::Drive);
JSON_READERS(sevo_app::net::DriveLink);
JSON_READERS(std::vector<sevo_app::net::DriveLink>);
JSON_READERS(sevo_app::net::Keeping);
// Goes with the optional alarm of Drive; it is the only std::optional line among the drive's
// records.
JSON_READERS(std::optional<sevo_app::net::Alarm>);
