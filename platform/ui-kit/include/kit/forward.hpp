#pragma once
// Names of the kit's main types, for headers that refer to them without
// needing their definitions.
#include <gui/forward.hpp>

namespace kit {

class Component;
class Button;
class Switch;
class Checkbox;
class TabBar;
class HtmlView;
class AttachmentCard;
struct DialogOptions;
class InputState;
struct InputOptions;
class Sidebar;
class PanelGroup;
class ListDelegate;
class ListView;
struct IndexPath;
class PopupMenu;
struct MenuItem;
class ContextMenu;
class DropdownMenu;
class SplitButton;
class Popover;
struct ThemeState;

} // namespace kit
