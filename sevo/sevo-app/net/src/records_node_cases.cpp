// The records of card nodes, each a case of the union in records_nodes.cpp.
#include "records.hpp"

#define SEVO_NODE_CASE(Type, ...)                                                                  \
    template <> struct json::Record<core_views::node::Type> {                                      \
        using T = core_views::node::Type;                                                          \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Node::" #Type;                                   \
        static constexpr bool deny_unknown = true;                                                 \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }

SEVO_NODE_CASE(Text, json::required("body", &T::body));
SEVO_NODE_CASE(Heading, json::required("text", &T::text),
               json::defaulted(
                   "level", &T::level, +[]() -> std::uint8_t { return 1; }),
               json::optional("tag", &T::tag));
SEVO_NODE_CASE(List, json::required("items", &T::items), json::defaulted("ordered", &T::ordered));
SEVO_NODE_CASE(Table, json::required("columns", &T::columns), json::required("rows", &T::rows));
SEVO_NODE_CASE(Kv, json::required("pairs", &T::pairs));
SEVO_NODE_CASE(Status, json::required("label", &T::label), json::required("state", &T::state));
SEVO_NODE_CASE(Chart, json::required("chart", &T::chart), json::required("series", &T::series));
SEVO_NODE_CASE(Asset, json::required("target", &T::target));
SEVO_NODE_CASE(Effect, json::required("verb", &T::verb), json::required("target", &T::target),
               json::defaulted("what", &T::what), json::defaulted("detail", &T::detail));
SEVO_NODE_CASE(Diff, json::required("before", &T::before), json::required("after", &T::after));
SEVO_NODE_CASE(Approval, json::required("subject", &T::subject),
               json::required("actions", &T::actions));
SEVO_NODE_CASE(Field, json::required("name", &T::name), json::required("label", &T::label),
               json::defaulted("input", &T::input));
SEVO_NODE_CASE(Choice, json::required("name", &T::name), json::required("label", &T::label),
               json::required("options", &T::options));
SEVO_NODE_CASE(Action, json::required("name", &T::name), json::required("label", &T::label),
               json::defaulted("args", &T::args), json::defaulted("danger", &T::danger));
SEVO_NODE_CASE(Progress, json::required("stages", &T::stages));
SEVO_NODE_CASE(Stack, json::required("children", &T::children));
SEVO_NODE_CASE(Details, json::required("summary", &T::summary),
               json::required("children", &T::children), json::defaulted("open", &T::open));
SEVO_NODE_CASE(Columns, json::required("children", &T::children));
#undef SEVO_NODE_CASE

JSON_READERS(core_views::node::Text);
JSON_READERS(core_views::node::Heading);
JSON_READERS(core_views::node::List);
JSON_READERS(core_views::node::Table);
JSON_READERS(core_views::node::Kv);
JSON_READERS(core_views::node::Status);
JSON_READERS(core_views::node::Chart);
JSON_READERS(core_views::node::Asset);
JSON_READERS(core_views::node::Effect);
JSON_READERS(core_views::node::Diff);
JSON_READERS(core_views::node::Approval);
JSON_READERS(core_views::node::Field);
JSON_READERS(core_views::node::Choice);
JSON_READERS(core_views::node::Action);
JSON_READERS(core_views::node::Progress);
JSON_READERS(core_views::node::Stack);
JSON_READERS(core_views::node::Details);
JSON_READERS(core_views::node::Columns);
