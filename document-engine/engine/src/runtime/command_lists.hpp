/*
 * Declares one function per command module, all of the same name and shape and told apart by their
 * namespace. Each returns a view of a constant table, so callers own nothing and may keep the
 * span. The registry calls them in its own order, which isn't settled by the order here, and puts
 * a few lists without a function between them. A module added here also needs its definition and a
 * place in the registry; the declaration alone offers no commands.
 */
#pragma once
// The command modules' lists of records, each in its fixed order (internal).
#include <span>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd {

namespace text {
std::span<const CommandSpec> specs();
}
namespace caret {
std::span<const CommandSpec> specs();
}
namespace edit {
std::span<const CommandSpec> specs();
}
namespace format {
std::span<const CommandSpec> specs();
}
namespace font {
std::span<const CommandSpec> specs();
}
namespace para {
std::span<const CommandSpec> specs();
}
namespace view {
std::span<const CommandSpec> specs();
}
namespace outline {
std::span<const CommandSpec> specs();
}
namespace insert {
std::span<const CommandSpec> specs();
}
namespace equation {
std::span<const CommandSpec> specs();
}
namespace page {
std::span<const CommandSpec> specs();
}
namespace table {
std::span<const CommandSpec> specs();
}
namespace table_mouse {
// Separate from `table` because the registry places another list between the two.
std::span<const CommandSpec> specs();
}
namespace review {
std::span<const CommandSpec> specs();
}
namespace file {
std::span<const CommandSpec> specs();
}
namespace design {
std::span<const CommandSpec> specs();
}
namespace references {
std::span<const CommandSpec> specs();
}
namespace fields {
std::span<const CommandSpec> specs();
}
namespace mailings {
std::span<const CommandSpec> specs();
}
namespace citations {
std::span<const CommandSpec> specs();
}
namespace objects {
std::span<const CommandSpec> specs();
}
namespace smart_art {
std::span<const CommandSpec> specs();
}
namespace chart {
std::span<const CommandSpec> specs();
}
namespace draw {
std::span<const CommandSpec> specs();
}
namespace canvas {
std::span<const CommandSpec> specs();
}
namespace wordart {
std::span<const CommandSpec> specs();
}
namespace tools {
std::span<const CommandSpec> specs();
}
namespace templates {
std::span<const CommandSpec> specs();
}
namespace speech {
std::span<const CommandSpec> specs();
}
namespace controls {
std::span<const CommandSpec> specs();
}

} // namespace scribola_engine::cmd
