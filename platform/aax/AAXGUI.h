#pragma once
// The editor side of an effect instance: the GUI object that create procedure 1 makes, and the view
// container a host hands it while the effect's window is open.
//
// How a host shows an effect's editor:
//   1. With each instance it makes the GUI object as well, right after the effect-parameters object,
//      and pairs the two (Initialize). The GUI lives until the host deletes it. Hosts delete the GUI
//      first as a rule, but may delete the effect-parameters object first: the GUI then touches it
//      no more.
//   2. To open the window the host asks the GUI for the size its view wants (GetViewSize), makes a
//      native parent of that size (a window, HWND, on Windows; a view, NSView, on macOS) and hands
//      the GUI a container around it (SetViewContainer). The GUI opens its view inside the parent.
//   3. While the GUI holds the container it may ask for another size (the container's SetViewSize);
//      the host answers whether it resized its window. A host whose user resizes the window tells
//      the GUI the size the window has now (ViewResized).
//   4. To close the window the host takes the container away (SetViewContainer with null) before it
//      destroys the parent; the GUI closes its view then. A host that deletes the GUI while the
//      window is open has taken the container away with it.
// The host tells the GUI of every parameter value that changed, whatever changed it (ParameterUpdated).
//
// Threads: every GUI call comes on the host's UI thread, except ParameterUpdated, which hosts send on
// the thread that updated the value (their parameter-update thread).

#include <cstdint>

#include "platform/aax/AAXTypes.h"

class AAX_IEffectParameters;

// The kind of native parent a container holds.
enum AAX_EViewContainerType : std::int32_t {
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NSView = 1,
  AAX_eViewContainer_Type_HWND = 2,
};

// A view's extent in pixels, horizontal and vertical. Sizes travel as floats between host and GUI;
// only whole, positive, finite extents name a window.
struct AAX_Point {
  float horz = 0.0f;
  float vert = 0.0f;
};

// What the host wraps around the native parent it made for the effect's window.
class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;
  virtual AAX_EViewContainerType GetType() const = 0;
  // The native parent (HWND or NSView*), valid while the GUI holds the container; null for the
  // NULL type.
  virtual void* GetPtr() const = 0;
  // The GUI asks for its window to be `size`. AAX_SUCCESS when the host resized it (the GUI's view
  // then takes that size itself: the host does not call back); any other result leaves the window
  // as it was. Hosts may refuse a size for reasons of their own.
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
};

// The GUI object, owned by the host; deleted through AAX_IObject.
class AAX_IEffectGUI : public AAX_IObject {
 public:
  // Pairs the GUI with the effect-parameters object of the same instance, before anything else.
  virtual AAX_Result Initialize(AAX_IEffectParameters* effect) = 0;
  // The window opened (a container) or is closing (null). A container handed over while the GUI
  // already holds one replaces it: the view moves to the new parent.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  // The size the view wants now, for the host's window.
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  // The host's window has this size now (its user resized it): the view follows. AAX_SUCCESS when
  // it did; AAX_ERROR_INVALID_ARGUMENT for an extent that names no window.
  virtual AAX_Result ViewResized(const AAX_Point& size) = 0;
  // The value of a parameter changed; the GUI reads it from the effect-parameters object.
  virtual AAX_Result ParameterUpdated(AAX_CParamID identifier) = 0;
};

// A size a host handed over, as whole pixels: false for an extent that is not finite, not at least
// one pixel, or beyond what an int holds. Fractions are cut, as hosts cut their window sizes.
bool AAX_ViewSizeInPixels(const AAX_Point& size, int* width, int* height);

// The kind of native parent a module's GUI opens its view in: a window on Windows, a view on macOS.
// Like the VST 3 platform view type it is fixed when the module is linked: each platform profile
// defines it once.
AAX_EViewContainerType AAX_PlatformViewContainerType();
