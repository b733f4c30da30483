// The records of card nodes, each a case of the union in records_nodes.cpp.
#include "records.hpp"

// Describes how the fields of each card node are read, one record per node type, all stamped out
// by a single macro. The macro turns its first argument into both the C++ type and the record's
// name, so Text gives core_views::node::Text and "Node::Text", and passes the remaining arguments
// on as the field table. Its shared settings, such as deny_unknown, therefore hold for all 18
// nodes at once. The body ends without a semicolon, which each use supplies. The records follow
// the order of the union's name list in records_nodes.cpp, and a new node needs an entry there, a
// case here and a reader line below.
#define SEVO_NODE_CASE(Type, ...)                                                                  \
    template <> struct jsonkit::Record<core_views::node::Type> {                                      \
        using T = core_views::node::Type;                                                          \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Node::" #Type;                                   \
        static constexpr bool deny_unknown = true;                                                 \
        static constexpr bool plural_count = true;                                                 \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }

SEVO_NODE_CASE(Text, jsonkit::required("body", &T::body));
// A heading without a level reads as level 1, which the plain default would not promise. The unary
// plus turns the captureless lambda into an ordinary function pointer, and the written return type
// makes it return std::uint8_t rather than int.
SEVO_NODE_CASE(Heading, jsonkit::required("text", &T::text),
               jsonkit::defaulted(
                   "level", &T::level, +[]() -> std::uint8_t { return 1; }),
               jsonkit::defaulted("tag", &T::tag));
SEVO_NODE_CASE(List, jsonkit::required("items", &T::items), jsonkit::defaulted("ordered", &T::ordered));
SEVO_NODE_CASE(Table, jsonkit::required("columns", &T::columns), jsonkit::required("rows", &T::rows));
SEVO_NODE_CASE(Kv, jsonkit::required("pairs", &T::pairs));
SEVO_NODE_CASE(Status, jsonkit::required("label", &T::label), jsonkit::required("state", &T::state));
SEVO_NODE_CASE(Chart, jsonkit::required("chart", &T::chart), jsonkit::required("series", &T::series));
SEVO_NODE_CASE(Asset, jsonkit::required("target", &T::target));
// Only verb and target are needed; what and detail may be left out.
SEVO_NODE_CASE(Effect, jsonkit::required("verb", &T::verb), jsonkit::required("target", &T::target),
               jsonkit::defaulted("what", &T::what), jsonkit::defaulted("detail", &T::detail));
SEVO_NODE_CASE(Diff, jsonkit::required("before", &T::before), jsonkit::required("after", &T::after));
SEVO_NODE_CASE(Approval, jsonkit::required("subject", &T::subject),
               jsonkit::required("actions", &T::actions));
SEVO_NODE_CASE(Field, jsonkit::required("name", &T::name), jsonkit::required("label", &T::label),
               jsonkit::defaulted("input", &T::input));
SEVO_NODE_CASE(Choice, jsonkit::required("name", &T::name), jsonkit::required("label", &T::label),
               jsonkit::required("options", &T::options));
// An action without the danger key is accepted and gets the default, so a card that wants the mark
// must send it.
SEVO_NODE_CASE(Action, jsonkit::required("name", &T::name), jsonkit::required("label", &T::label),
               jsonkit::defaulted("args", &T::args), jsonkit::defaulted("danger", &T::danger));
SEVO_NODE_CASE(Progress, jsonkit::required("stages", &T::stages));
SEVO_NODE_CASE(Stack, jsonkit::required("children", &T::children));
// Both summary and children must be present, as children must be in Stack and Columns, so a
// container without the children key fails to read.
SEVO_NODE_CASE(Details, jsonkit::required("summary", &T::summary),
               jsonkit::required("children", &T::children), jsonkit::defaulted("open", &T::open));
SEVO_NODE_CASE(Columns, jsonkit::required("children", &T::children));
#undef SEVO_NODE_CASE

// The macro defines only the record, so each node type is named once more here. Unlike the
// listings, no vectors are named in this file.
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
