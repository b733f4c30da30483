#pragma once
// Names of the framework's main types, for headers that pass them by
// reference or pointer and need no definitions.
#include <cstdint>

namespace gui {

using LayoutId = uint32_t;
using HitboxId = uint32_t;
using EntityId = uint64_t;
using WindowId = uint64_t;

class App;
class Window;
class Platform;
class PlatformWindow;
class InputHandler;
struct WindowOptions;
template <class T> class Entity;
template <class T> class WeakEntity;
template <class T> class Context;
class Subscription;
class Task;

class Action;
class ActionRegistry;
class Keymap;
struct KeyBinding;
struct Keystroke;

class TextSystem;
struct Scene;
struct Style;
struct TextStyle;
struct TextStyleRefinement;

struct ElementId;
class Element;
class AnyElement;
class FocusHandle;
class ScrollHandle;
class StyleEdit;
struct Interactivity;
struct DragPayload;
class Div;
class Text;
class Svg;
struct ImageData;
class Img;
class Canvas;
class Deferred;
class Anchored;
struct Animation;
class Animated;
class UniformList;
class ViewElement;

} // namespace gui
