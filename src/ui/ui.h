#pragma once
// ui/: the declarative view layer. Screens are values computed from state (views.h, modifier.h),
// a ViewHost keeps the committed tree, runs appear and notification actions and dispatches input
// (view_host.h), and renderers turn a tree into JSON for the browser (json_renderer.h) or a text
// outline for tests and the command line (outline.h). Includes platform/ only.
//
// A screen is a state object with a body; the host calls it whenever it renders:
//
//   View HomeRow::body(const Environment&) {
//     return HStack({Spacer() | frame({.width = 17}),
//                    Text("Openers") | font(Font::system(14, FontWeight::bold)) |
//                        foreground(Color::white()) | padding(8) | background(Color::purple()) |
//                        clip(Shape::roundedRectangle(10, CornerStyle::continuous)) |
//                        scale(scaleOpeners_) | onTap([this] { openFeature(); })});
//   }
//   ViewHost host([&row](const Environment& e) { return row.body(e); });
//   host.tap(*host.tree().findAction("Openers"));  // what a click in the browser does
//
// Actions the host dispatches re-render by themselves; state changed from elsewhere calls
// host.invalidate(). Wrap a change in withAnimation(...) to have the next frame animated.

#include "ui/animation.h"
#include "ui/binding.h"
#include "ui/button_style.h"
#include "ui/color.h"
#include "ui/environment.h"
#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/json_renderer.h"
#include "ui/modifier.h"
#include "ui/node.h"
#include "ui/outline.h"
#include "ui/render_tree.h"
#include "ui/shape.h"
#include "ui/transaction.h"
#include "ui/view.h"
#include "ui/view_host.h"
#include "ui/views.h"
