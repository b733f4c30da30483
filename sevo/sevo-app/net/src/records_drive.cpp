// The drive: listings and their items, paths, alarms, the drive home,
// versions, history, trash, policy, devices, share links and keeping.
#include "records.hpp"

template <> struct json::Record<sevo_app::net::DriveItem> {
    using T = sevo_app::net::DriveItem;
    static constexpr std::string_view name = "DriveItem";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::required("folder", &T::folder),
        json::required("name", &T::name),
        json::defaulted("bytes", &T::bytes),
        json::defaulted("at", &T::at),
        json::defaulted("by", &T::by),
        json::defaulted("check", &T::check),
        json::defaulted("label", &T::label));
};

template <> struct json::Record<sevo_app::net::Crumb> {
    using T = sevo_app::net::Crumb;
    static constexpr std::string_view name = "Crumb";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::required("name", &T::name));
};

template <> struct json::Record<sevo_app::net::Alarm> {
    using T = sevo_app::net::Alarm;
    static constexpr std::string_view name = "Alarm";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::defaulted("since", &T::since),
        json::required("who", &T::who),
        json::defaulted("mine", &T::mine));
};

template <> struct json::Record<sevo_app::net::HomeLibrary> {
    using T = sevo_app::net::HomeLibrary;
    static constexpr std::string_view name = "HomeLibrary";
    static constexpr auto fields = std::make_tuple(
        json::required("space", &T::space),
        json::required("name", &T::name),
        json::defaulted("private", &T::is_private),
        json::defaulted("domain", &T::domain),
        json::defaulted("team", &T::team));
};

template <> struct json::Record<sevo_app::net::SyncDevice> {
    using T = sevo_app::net::SyncDevice;
    static constexpr std::string_view name = "SyncDevice";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::required("name", &T::name),
        json::defaulted("enrolled", &T::enrolled));
};

template <> struct json::Record<sevo_app::net::HoldRow> {
    using T = sevo_app::net::HoldRow;
    static constexpr std::string_view name = "HoldRow";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::defaulted("name", &T::name),
        json::defaulted("whole", &T::whole),
        json::required("reason", &T::reason),
        json::required("by", &T::by),
        json::defaulted("at", &T::at));
};

template <> struct json::Record<sevo_app::net::DriveVersion> {
    using T = sevo_app::net::DriveVersion;
    static constexpr std::string_view name = "DriveVersion";
    static constexpr auto fields = std::make_tuple(
        json::required("version", &T::version),
        json::required("bytes", &T::bytes),
        json::defaulted("at", &T::at),
        json::required("by", &T::by),
        json::defaulted("device", &T::device));
};

template <> struct json::Record<sevo_app::net::Story> {
    using T = sevo_app::net::Story;
    static constexpr std::string_view name = "Story";
    static constexpr auto fields = std::make_tuple(
        json::defaulted("at", &T::at),
        json::required("who", &T::who),
        json::required("what", &T::what));
};

template <> struct json::Record<sevo_app::net::Binned> {
    using T = sevo_app::net::Binned;
    static constexpr std::string_view name = "Binned";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::required("folder", &T::folder),
        json::required("name", &T::name),
        json::defaulted("at", &T::at),
        json::required("by", &T::by),
        json::defaulted("until", &T::until));
};

template <> struct json::Record<sevo_app::net::Places> {
    using T = sevo_app::net::Places;
    static constexpr std::string_view name = "Places";
    static constexpr auto fields = std::make_tuple(
        json::required("library", &T::library),
        json::required("folder", &T::folder),
        json::required("path", &T::path),
        json::required("folders", &T::folders));
};

template <> struct json::Record<sevo_app::net::Policy> {
    using T = sevo_app::net::Policy;
    static constexpr std::string_view name = "Policy";
    static constexpr auto fields = std::make_tuple(
        json::required("labels", &T::labels));
};

template <> struct json::Record<sevo_app::net::Devices> {
    using T = sevo_app::net::Devices;
    static constexpr std::string_view name = "Devices";
    static constexpr auto fields = std::make_tuple(
        json::required("devices", &T::devices));
};

template <> struct json::Record<sevo_app::net::DriveHome> {
    using T = sevo_app::net::DriveHome;
    static constexpr std::string_view name = "DriveHome";
    static constexpr auto fields = std::make_tuple(
        json::required("libraries", &T::libraries),
        json::required("recent", &T::recent));
};

template <> struct json::Record<sevo_app::net::Drive> {
    using T = sevo_app::net::Drive;
    static constexpr std::string_view name = "Drive";
    static constexpr auto fields = std::make_tuple(
        json::required("folder", &T::folder),
        json::required("top", &T::top),
        json::required("path", &T::path),
        json::required("items", &T::items),
        json::optional("alarm", &T::alarm));
};

template <> struct json::Record<sevo_app::net::DriveLink> {
    using T = sevo_app::net::DriveLink;
    static constexpr std::string_view name = "DriveLink";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id),
        json::required("gives", &T::gives),
        json::required("password", &T::password),
        json::defaulted("expires", &T::expires),
        json::required("by", &T::by));
};

template <> struct json::Record<sevo_app::net::Keeping> {
    using T = sevo_app::net::Keeping;
    static constexpr std::string_view name = "Keeping";
    static constexpr auto fields = std::make_tuple(
        json::defaulted("manage", &T::manage),
        json::defaulted("library", &T::library),
        json::defaulted("holds", &T::holds),
        json::defaulted("retention", &T::retention));
};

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
JSON_READERS(std::optional<sevo_app::net::Alarm>);
