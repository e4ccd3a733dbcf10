// AppKit's views: a tree of rectangles, and the set of views alive in the process.
#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/webkit/WebKit.h"

namespace webkit {

namespace {

struct LiveViews {
  std::mutex mutex;
  std::unordered_set<const void*> views;
};

// Never destroyed: views may go while the process exits.
LiveViews& Live() {
  static auto* live = new LiveViews();
  return *live;
}

}  // namespace

NSView::NSView(CGRect frame) : rect(frame) {
  std::lock_guard lock(Live().mutex);
  Live().views.insert(this);
}

NSView::~NSView() {
  removeFromSuperview();
  for (NSView* child : children) child->parent = nullptr;
  children.clear();
  std::lock_guard lock(Live().mutex);
  Live().views.erase(this);
}

void NSView::addSubview(NSView* view) {
  if (!view || view == this) return;
  // A view cannot hold one of its own ancestors.
  for (NSView* above = parent; above; above = above->parent)
    if (above == view) return;
  view->removeFromSuperview();
  view->parent = this;
  children.push_back(view);
}

void NSView::removeFromSuperview() {
  if (!parent) return;
  std::erase(parent->children, this);
  parent = nullptr;
}

NSView* NSView::rootView() {
  NSView* view = this;
  while (view->parent) view = view->parent;
  return view;
}

void NSView::setFrame(CGRect frame) { rect = frame; }

bool IsLiveView(const void* pointer) {
  if (!pointer) return false;
  std::lock_guard lock(Live().mutex);
  return Live().views.count(pointer) > 0;
}

}  // namespace webkit
